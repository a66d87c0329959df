#include "Snphisicactivity.h"

#include <algorithm>

namespace {

// Effort factors of each level (double constants).
constexpr double kVeryHard = 2.8;
constexpr double kHard = 2.35;
constexpr double kModerate = 1.9;
constexpr double kLight = 1.6;
constexpr double kTravel = 1.9;
constexpr double kWorkRest = 1.3;     // lunch and rest during work
constexpr double kOtherRest = 1.1;    // rest, night sleep included
constexpr double kDaytimeRest = 1.3;  // rest in the daytime of a day off
constexpr double kSleep = 1.0;
// 1/24 as a constant, multiplied rather than divided.
constexpr double kPerHour = 0.041666666666666664;

// Hours times factor, summed in extended precision.
long double weighted(float hours, double factor)
{
    return static_cast<long double>(hours) * static_cast<long double>(factor);
}

} // namespace

TSNPhisicActivity::TSNPhisicActivity()
{
    Clear();
}

void TSNPhisicActivity::setWork(const float values[6])
{
    std::copy_n(values, 6, m_Work);
    m_bWorkSet = true;
}

void TSNPhisicActivity::setOther(const float values[6])
{
    std::copy_n(values, 6, m_Other);
    m_bOtherSet = true;
}

void TSNPhisicActivity::setWeekend(const float values[6])
{
    std::copy_n(values, 6, m_Weekend);
    m_bWeekendSet = true;
}

void TSNPhisicActivity::getWork(float values[6])
{
    std::copy_n(m_Work, 6, values);
}

void TSNPhisicActivity::getOther(float values[6])
{
    std::copy_n(m_Other, 6, values);
}

void TSNPhisicActivity::getWeekend(float values[6])
{
    std::copy_n(m_Weekend, 6, values);
}

void TSNPhisicActivity::CalcCoefficients(float coefficients[2])
{
    // Inside the working day (m_Work[0] is its length and carries no factor).
    float work = 0.0f;
    if (m_Work[0] != 0.0f) {
        const long double sum = weighted(m_Work[1], kVeryHard) + weighted(m_Work[2], kHard)
            + weighted(m_Work[3], kModerate) + weighted(m_Work[4], kLight)
            + weighted(m_Work[5], kWorkRest);
        work = static_cast<float>(sum * static_cast<long double>(kPerHour));
    }
    // The rest of the working day.
    float other = 0.0f;
    if (24.0L - static_cast<long double>(m_Work[0]) != 0.0L) {
        const long double sum = weighted(m_Other[0], kTravel) + weighted(m_Other[1], kVeryHard)
            + weighted(m_Other[2], kHard) + weighted(m_Other[3], kModerate)
            + weighted(m_Other[4], kLight) + weighted(m_Other[5], kOtherRest);
        other = static_cast<float>(sum * static_cast<long double>(kPerHour));
    }
    coefficients[0] = static_cast<float>(static_cast<long double>(work) + static_cast<long double>(other));

    // A day off always runs over its 24 hours.
    const long double weekend = weighted(m_Weekend[0], kVeryHard) + weighted(m_Weekend[1], kHard)
        + weighted(m_Weekend[2], kModerate) + weighted(m_Weekend[3], kLight)
        + weighted(m_Weekend[4], kDaytimeRest) + weighted(m_Weekend[5], kSleep);
    coefficients[1] = static_cast<float>(weekend * static_cast<long double>(kPerHour));
}

bool TSNPhisicActivity::isWorkSet()
{
    return m_bWorkSet;
}

bool TSNPhisicActivity::isOtherSet()
{
    return m_bOtherSet;
}

bool TSNPhisicActivity::isWeekendSet()
{
    return m_bWeekendSet;
}

void TSNPhisicActivity::Clear()
{
    ISNPhisicActivity& self = *this;
    self.ClearWork();
    self.ClearOther();
    self.ClearWeekend();
}

void TSNPhisicActivity::ClearWork()
{
    std::fill_n(m_Work, 6, 0.0f);
    m_bWorkSet = false;
}

void TSNPhisicActivity::ClearOther()
{
    std::fill_n(m_Other, 6, 0.0f);
    m_bOtherSet = false;
}

void TSNPhisicActivity::ClearWeekend()
{
    std::fill_n(m_Weekend, 6, 0.0f);
    m_bWeekendSet = false;
}
