/*
 * Defines the chart's eleven food groups as arrays whose first element is the count of the food
 * numbers after it, and points g_LumetoGroupLists at them in group order. g_LumetoGroupNames
 * copies the report's name table into strings in the same order.
 */
#include "Lumetogroups.h"

#include "SNPatientReportNames.h"

namespace {

// For example, 8 followed by foods 1 to 8; kEggs is one food, 64.
constexpr int32_t kBread[] = {8, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr int32_t kCereals[] = {3, 9, 10, 11};
constexpr int32_t kPotatoes[] = {2, 12, 13};
constexpr int32_t kVegetables[] = {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
constexpr int32_t kFruit[] = {7, 27, 28, 29, 30, 31, 32, 33};
constexpr int32_t kMilk[] = {8, 56, 57, 58, 59, 60, 62, 63, 11};
constexpr int32_t kMeat[] = {11, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53};
constexpr int32_t kFish[] = {2, 54, 55};
constexpr int32_t kEggs[] = {1, 64};
constexpr int32_t kFats[] = {6, 38, 39, 40, 41, 42, 61};
constexpr int32_t kSugar[] = {8, 34, 35, 36, 37, 65, 66, 67, 68};

} // namespace

// The order here is the group index used by the report's chart and risks.
const int32_t* const g_LumetoGroupLists[SN_LUMETO_GROUP_COUNT] = {
    kBread, kCereals, kPotatoes, kVegetables, kFruit, kMilk, kMeat, kFish, kEggs, kFats, kSugar,
};

const std::string g_LumetoGroupNames[SN_LUMETO_GROUP_COUNT] = {
    SN_LUMETO_GROUP_NAMES[0], SN_LUMETO_GROUP_NAMES[1], SN_LUMETO_GROUP_NAMES[2], SN_LUMETO_GROUP_NAMES[3],
    SN_LUMETO_GROUP_NAMES[4], SN_LUMETO_GROUP_NAMES[5], SN_LUMETO_GROUP_NAMES[6], SN_LUMETO_GROUP_NAMES[7],
    SN_LUMETO_GROUP_NAMES[8], SN_LUMETO_GROUP_NAMES[9], SN_LUMETO_GROUP_NAMES[10],
};
