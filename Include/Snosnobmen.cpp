/*
 * Derives a basal-metabolism band from a linear formula of weight, chosen by sex letter and age
 * band. The constructor stores the band and getOsnObmen hands it back.
 */
#include "Snosnobmen.h"

#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"

int SNAgeInYears(double birthDate)
{
    int year = 0, month = 0, day = 0;
    plat::decodeDate(plat::today() - birthDate, year, month, day);
    return year - 1900;
}

TSNOsnObmen::TSNOsnObmen(double birthDate, std::string sex, float weight)
{
    CalcOsnObmen(birthDate, std::move(sex), weight, m_fDown, m_fUp);
}

void TSNOsnObmen::CalcOsnObmen(double birthDate, std::string sex, float weight, float& down, float& up)
{
    // Per sex and age band: centre = slope x weight + intercept, +- half-width.
    struct Band {
        float slope, intercept, halfWidth;
    };
    static constexpr Band kMaleYoung{15.1f, 692.0f, 156.0f};
    static constexpr Band kMaleOlder{11.5f, 873.0f, 167.0f};
    static constexpr Band kFemaleYoung{14.8f, 487.0f, 120.0f};
    static constexpr Band kFemaleOlder{8.3f, 846.0f, 112.0f};

    // Zeroed first, so ages under 18 and any other sex letter return 0 and 0.
    down = 0.0f;
    up = 0.0f;
    int age = SNAgeInYears(birthDate);
    const Band* band = nullptr;
    // Age 30 is the first of the older band. Below 18 no band is chosen.
    if (sex == "М")
        band = age >= 30 ? &kMaleOlder : age >= 18 ? &kMaleYoung : nullptr;
    else if (sex == "Ж")
        band = age >= 30 ? &kFemaleOlder : age >= 18 ? &kFemaleYoung : nullptr;
    if (!band)
        return;
    // A man of 40 weighing 80 kg: 11.5 x 80 + 873 = 1793, giving a band of 1626 to 1960.
    float centre = static_cast<float>(static_cast<long double>(band->slope) * weight + band->intercept);
    down = static_cast<float>(static_cast<long double>(centre) - band->halfWidth);
    up = static_cast<float>(static_cast<long double>(centre) + band->halfWidth);
}

void TSNOsnObmen::getOsnObmen(float& down, float& up)
{
    down = m_fDown;
    up = m_fUp;
}
