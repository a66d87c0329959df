/*
 * Tests TSNPhisicActivity, which keeps three groups of six hour figures (the working day, the rest
 * of that day, and the day off), each with its own set flag. CalcCoefficients reads all three
 * groups and writes a working-day and a day-off coefficient into a two-float array. The table test
 * compares those coefficients bit for bit. The other tests check that setters copy the hours, that
 * each clear resets only its own group, and that Clear goes through ClearWork, ClearOther and
 * ClearWeekend in that order. The last test checks that calls made by slot number through
 * ISNPhisicActivity reach the same operations.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

#include "Snphisicactivity.h"
#include "VtableSlots.h"

namespace {

using Hours = std::array<float, 6>;

// One named case: the three hour groups as passed to the setters, and the two coefficients
// expected back.
struct CoefficientCase {
    const char* name;
    Hours work;     // day length, very hard, hard, moderate, light, lunch and rest
    Hours other;    // travel, very hard, hard, moderate, light, rest with sleep
    Hours weekend;  // very hard, hard, moderate, light, daytime rest, sleep
    float workingDay;
    float dayOff;
};

// Expected coefficients are compared bit for bit as 32-bit values.
const CoefficientCase kCoefficientCases[] = {
    {"all hours zero", {}, {}, {}, 0.0f, 0.0f},
    {"light working day, travel, rest; day off of rest and sleep",
     {8, 0, 0, 0, 8, 0}, {1, 0, 0, 0, 0, 15}, {0, 0, 0, 0, 16, 8}, 1.29999995f, 1.20000005f},
    {"no working day: the work hours are ignored",
     {0, 0, 0, 0, 5, 0}, {}, {}, 0.0f, 0.0f},
    {"no working day: only the rest of the day counts",
     {0, 0, 0, 0, 5, 0}, {1, 0, 0, 0, 0, 23}, {0, 0, 0, 0, 0, 24}, 1.13333333f, 1.0f},
    {"working day of 24 hours: the other hours are ignored",
     {24, 0, 0, 0, 24, 0}, {1, 0, 0, 0, 0, 23}, {}, 1.60000002f, 0.0f},
    {"hours short of the day lower the coefficient",
     {8, 0, 0, 0, 4, 0}, {}, {0, 0, 0, 0, 0, 12}, 0.266666681f, 0.5f},
    {"every level of effort weighs in",
     {10, 1, 2, 3, 3, 1}, {2, 1, 1, 1, 1, 8}, {1, 1, 2, 4, 4, 12}, 1.6895833f, 1.35625005f},
    // Summed in 32-bit floats this would come out one unit higher (1.01875007).
    {"sums are wider than 32 bits",
     {}, {}, {0, 0, 0, 0, 1.5f, 22.5f}, 0.0f, 1.01874995f},
    // The exact value lies a hair below the midpoint of two floats; worked
    // out in double throughout it would land on the upper one (0.0372916684).
    {"one rounding to 32 bits at the end",
     {}, {}, {0, 0, 0, 0, 0.15f, 0.7f}, 0.0f, 0.0372916646f},
};

} // namespace

// Each case starts from a fresh object. Comparing the bit patterns catches a result that is off by
// one unit in the last place, which a float comparison near a tie could hide.
TEST(PhisicActivity, CoefficientsAreExactThirtyTwoBitValues)
{
    for (const CoefficientCase& c : kCoefficientCases) {
        SCOPED_TRACE(c.name);
        TSNPhisicActivity activity;
        activity.setWork(c.work.data());
        activity.setOther(c.other.data());
        activity.setWeekend(c.weekend.data());
        // Both outputs start at -1, so an output that CalcCoefficients never wrote fails even the
        // all-zero case.
        float coefficients[2] = {-1.0f, -1.0f};
        activity.CalcCoefficients(coefficients);
        EXPECT_EQ(std::bit_cast<uint32_t>(coefficients[0]), std::bit_cast<uint32_t>(c.workingDay))
            << coefficients[0] << " vs " << c.workingDay;
        EXPECT_EQ(std::bit_cast<uint32_t>(coefficients[1]), std::bit_cast<uint32_t>(c.dayOff))
            << coefficients[1] << " vs " << c.dayOff;
    }
}

// Only the work group is set here. After CalcCoefficients the work hours read back unchanged, and
// the other group is still unset.
TEST(PhisicActivity, CalcCoefficientsChangesNothing)
{
    TSNPhisicActivity activity;
    const Hours work = {8, 0, 1, 2, 4, 1};
    activity.setWork(work.data());
    float coefficients[2];
    activity.CalcCoefficients(coefficients);
    Hours back{};
    activity.getWork(back.data());
    EXPECT_EQ(back, work);
    EXPECT_TRUE(activity.isWorkSet());
    EXPECT_FALSE(activity.isOtherSet());
}

// All three flags start false and turn true only through the setters.
TEST(PhisicActivity, SettersCopyTheHoursAndMarkTheirGroupSet)
{
    TSNPhisicActivity activity;
    EXPECT_FALSE(activity.isWorkSet());
    EXPECT_FALSE(activity.isOtherSet());
    EXPECT_FALSE(activity.isWeekendSet());

    Hours work = {9.5f, 0.5f, 1, 2, 4, 2};
    const Hours other = {1, 0, 0.25f, 1, 2, 10.25f};
    const Hours weekend = {0, 1, 2, 3, 8, 10};
    activity.setWork(work.data());
    activity.setOther(other.data());
    activity.setWeekend(weekend.data());
    work[0] = 100;  // the object keeps its own copy

    Hours back{};
    activity.getWork(back.data());
    EXPECT_EQ(back, (Hours{9.5f, 0.5f, 1, 2, 4, 2}));
    activity.getOther(back.data());
    EXPECT_EQ(back, other);
    activity.getWeekend(back.data());
    EXPECT_EQ(back, weekend);
    EXPECT_TRUE(activity.isWorkSet());
    EXPECT_TRUE(activity.isOtherSet());
    EXPECT_TRUE(activity.isWeekendSet());
}

// ClearOther zeroes the other hours and drops their flag, while work and weekend keep their hours
// and flags. Clear then zeroes all three groups.
TEST(PhisicActivity, ClearsResetTheirOwnGroupOnly)
{
    const Hours hours = {8, 1, 1, 1, 4, 1};
    TSNPhisicActivity activity;
    activity.setWork(hours.data());
    activity.setOther(hours.data());
    activity.setWeekend(hours.data());

    activity.ClearOther();
    Hours back{};
    activity.getOther(back.data());
    EXPECT_EQ(back, Hours{});
    EXPECT_FALSE(activity.isOtherSet());
    activity.getWork(back.data());
    EXPECT_EQ(back, hours);
    EXPECT_TRUE(activity.isWorkSet());
    EXPECT_TRUE(activity.isWeekendSet());

    activity.Clear();
    // Member pointers let one loop read the three groups through their own getters.
    for (auto get : {&TSNPhisicActivity::getWork, &TSNPhisicActivity::getOther, &TSNPhisicActivity::getWeekend}) {
        // back is refilled with -1 before each read, so a getter that wrote nothing could not pass
        // on the zeros left by the previous one.
        back.fill(-1);
        (activity.*get)(back.data());
        EXPECT_EQ(back, Hours{});
    }
    EXPECT_FALSE(activity.isWorkSet());
    EXPECT_FALSE(activity.isOtherSet());
    EXPECT_FALSE(activity.isWeekendSet());
}

namespace {

// Records which clear operations Clear() reaches, and in which order.
class RecordingActivity : public TSNPhisicActivity {
public:
    // Gets one letter per clear reached, in call order: W for work, O for other, E for weekend.
    std::string calls;
    // Each override records its call and then forwards to the base, so the group is still cleared.
    void ClearWork() override { calls += "W"; TSNPhisicActivity::ClearWork(); }
    void ClearOther() override { calls += "O"; TSNPhisicActivity::ClearOther(); }
    void ClearWeekend() override { calls += "E"; TSNPhisicActivity::ClearWeekend(); }
};

} // namespace

// The overrides are reached from Clear, so Clear dispatches its three clears virtually, in the
// order work, other, weekend.
TEST(PhisicActivity, ClearGoesThroughTheThreeClearsInOrder)
{
    RecordingActivity activity;
    activity.Clear();
    EXPECT_EQ(activity.calls, "WOE");
}

TEST(PhisicActivity, SlotCallsReachTheirOperations)
{
    // A plug-in calls by slot: 0 setWork, 6 CalcCoefficients, 7 isWorkSet, 11 ClearWork.
    TSNPhisicActivity activity;
    // The call goes through the interface pointer a plug-in holds, so the slot numbers are those
    // of the ISNPhisicActivity table.
    ISNPhisicActivity* object = &activity;
    const Hours work = {8, 0, 0, 0, 8, 0};
    vtable::call<void>(object, 0, work.data());
    EXPECT_TRUE(vtable::call<bool>(object, 7));
    float coefficients[2] = {};
    vtable::call<void>(object, 6, coefficients);
    // 24 light hours give 1.6, so 8 give 8/24 of it, 0.533333361; this is also twice the
    // 0.266666681 for 4 light hours in the table.
    EXPECT_EQ(coefficients[0], 0.533333361f);
    // Slot 11 is ClearWork, which must drop the work flag.
    vtable::call<void>(object, 11);
    EXPECT_FALSE(activity.isWorkSet());
}
