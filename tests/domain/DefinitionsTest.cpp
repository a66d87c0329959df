// Facts of the questionnaire vocabulary that its readers rely on.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Definitions.h"

namespace {

// Each g_ReportGroupLists entry is length-prefixed: element 0 holds the count and the food numbers
// follow, so list[0] entries are copied starting at list + 1. Group numbers are 1-based, so group
// 1 reads index 0.
std::vector<int> reportGroup(int group)  // 1-based group number
{
    const int32_t* list = g_ReportGroupLists[group - 1];
    return std::vector<int>(list + 1, list + 1 + list[0]);
}

// g_PictureLists holds no length, so the count comes from the parallel g_PictureCounts. A null
// pointer marks a food with no pictures and gives an empty vector.
std::vector<int> pictures(int food)  // 1-based food number
{
    const int32_t* list = g_PictureLists[food - 1];
    if (!list)
        return {};
    return std::vector<int>(list, list + g_PictureCounts[food - 1]);
}

// The picture table as the album catalogue lists it: "food: pictures; ...".
const char* const kPictureCatalogue =
    "1: 6; 2: 9; 3: 10; 4: 7; 5: 7, 8; 6: 2, 3, 4; 8: 1; 9: 12, 13, 14, 15; 10: 16, 17, 18; "
    "12: 42, 44; 13: 43; 14: 52; 15: 48, 49; 16: 46; 17: 46; 19: 47; 20: 45; 21: 45; 22: 55; "
    "23: 50, 51; 24: 54; 27: 58; 28: 63; 30: 59; 37: 21; 42: 30; 44: 27; 45: 26; 46: 33; "
    "47: 33; 49: 33; 50: 34, 35; 51: 33; 52: 31; 54: 41; 55: 38; 63: 23; 65: 64; 66: 64";

// Splits the text at ';' into entries, then each entry at ':' into a food number and a comma list;
// std::stoi skips the spaces left by the splits. For example, " 5: 7, 8" gives result[5] = {7, 8}.
std::map<int, std::vector<int>> parseCatalogue(const std::string& text)
{
    std::map<int, std::vector<int>> result;
    std::istringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        const auto colon = entry.find(':');
        // operator[] creates the list the first time a food number is seen, so a food listed twice
        // would collect both lists in one vector.
        std::vector<int>& list = result[std::stoi(entry.substr(0, colon))];
        std::istringstream numbers(entry.substr(colon + 1));
        std::string number;
        while (std::getline(numbers, number, ','))
            list.push_back(std::stoi(number));
    }
    return result;
}

} // namespace

// Class 0 means never and counts 0 a year. Each later class must count strictly more per year than
// the one before it and must have a non-empty name.
TEST(Vocabulary, FrequencyClassesGrowFromNeverToSeveralTimesADay)
{
    EXPECT_EQ(g_FreqNames[0], "Не употреблял(а)");
    EXPECT_EQ(g_FreqNames[7], "5 и более раз в день");
    EXPECT_EQ(g_FreqPerYear[0], 0);
    for (int c = 1; c < g_FreqCount; ++c) {
        SCOPED_TRACE(c);
        EXPECT_GT(g_FreqPerYear[c], g_FreqPerYear[c - 1]);
        EXPECT_FALSE(g_FreqNames[c].empty());
    }
    // Once or twice a day is about one and a half times a day.
    EXPECT_EQ(g_FreqPerYear[5], 547);
    // The top class is valued at seven a day: 7 x 365 = 2555. The 547 above is 1.5 x 365 = 547.5
    // with the half dropped.
    EXPECT_EQ(g_FreqPerYear[7], 7 * 365);
}

// next starts at food 1 and moves past each group, so every group must begin exactly where the
// previous one ended. The run must finish at g_ProductCount + 1, which leaves no gap, overlap or
// empty group.
TEST(Vocabulary, QuestionnaireGroupsCutTheFoodsIntoConsecutiveRuns)
{
    int next = 1;
    for (int g = 0; g < g_GroupCount; ++g) {
        SCOPED_TRACE(g_GroupNames[g]);
        EXPECT_EQ(g_GroupFirst[g], next);
        EXPECT_GT(g_GroupSizes[g], 0);
        next += g_GroupSizes[g];
    }
    EXPECT_EQ(next, g_ProductCount + 1);
    // Eggs close the dairy tab; drinks start with coffee.
    EXPECT_EQ(g_ProductNames[g_GroupFirst[8] + g_GroupSizes[8] - 2], "Яйца вареные, омлет, яичница");
    // g_GroupFirst holds 1-based food numbers and g_ProductNames is 0-based, so first - 1 indexes
    // a group's first name. In the same way, first + size - 2 in the line above indexes the last
    // name of group 8.
    EXPECT_EQ(g_ProductNames[g_GroupFirst[9] - 1], "Кофе");
}

// The set drops duplicates, so a size of 72 proves all 72 names distinct, and count("") rules out
// an empty name.
TEST(Vocabulary, SeventyTwoDistinctFoodsInQuestionOrder)
{
    std::set<std::string> names(std::begin(g_ProductNames), std::end(g_ProductNames));
    EXPECT_EQ(names.size(), 72u);
    EXPECT_EQ(names.count(""), 0u);
    EXPECT_EQ(g_ProductNames[0], "Булка сдобная");
    EXPECT_EQ(g_ProductNames[6], "Хлеб пшеничный с отрубями");
    EXPECT_EQ(g_ProductNames[56], "Кисломолочные продукты с жиром до 1,5%");
    EXPECT_EQ(g_ProductNames[71], "Водка, коньяк и другие крепкие напитки");
}

// emplace fails for a food that already has a group, which catches a food in two groups. A total
// of 71 with food 64 absent means that every other food from 1 to 72 is in exactly one group.
TEST(Vocabulary, ReportGroupsHoldSeventyOneFoodsLeavingOutEggs)
{
    std::map<int, int> groupOf;
    int total = 0;
    for (int g = 1; g <= g_ReportGroupCount; ++g) {
        SCOPED_TRACE(g_ReportGroupNames[g - 1]);
        const std::vector<int> foods = reportGroup(g);
        EXPECT_FALSE(foods.empty());
        for (int food : foods) {
            EXPECT_GE(food, 1);
            EXPECT_LE(food, 72);
            EXPECT_TRUE(groupOf.emplace(food, g).second) << "food " << food << " in two groups";
        }
        total += static_cast<int>(foods.size());
    }
    EXPECT_EQ(total, 71);
    EXPECT_EQ(groupOf.count(64), 0u);
    for (int food = 65; food <= 68; ++food)
        EXPECT_EQ(groupOf[food], 5) << "food " << food;
    EXPECT_EQ(reportGroup(5), (std::vector<int>{34, 35, 36, 37, 65, 66, 67, 68}));
    EXPECT_EQ(reportGroup(2), (std::vector<int>{12, 13}));
    EXPECT_EQ(reportGroup(10), (std::vector<int>{69, 70, 71, 72}));
    EXPECT_EQ(g_ReportGroupNames[9], "Алкоголь");
}

// The catalogue text lists 39 foods and 51 pictures in all, and food 9 has the most, four. A food
// absent from the catalogue must have no pictures, and a count of 0 must go with a null list.
TEST(Vocabulary, PictureTablesMatchTheAlbumCatalogue)
{
    const std::map<int, std::vector<int>> catalogue = parseCatalogue(kPictureCatalogue);
    int foodsWithPictures = 0;
    int pictureCount = 0;
    for (int food = 1; food <= g_ProductCount; ++food) {
        SCOPED_TRACE(food);
        const int count = g_PictureCounts[food - 1];
        EXPECT_GE(count, 0);
        EXPECT_LE(count, 4);
        EXPECT_EQ(count == 0, g_PictureLists[food - 1] == nullptr);
        const auto it = catalogue.find(food);
        EXPECT_EQ(pictures(food), it == catalogue.end() ? std::vector<int>{} : it->second);
        for (int picture : pictures(food)) {
            EXPECT_GE(picture, 1);
            EXPECT_LE(picture, 64);
        }
        // The bool adds 1 only for foods that have at least one picture.
        foodsWithPictures += count > 0;
        pictureCount += count;
    }
    EXPECT_EQ(foodsWithPictures, 39);
    EXPECT_EQ(pictureCount, 51);
}

TEST(Vocabulary, OddPictureCases)
{
    // White bread with bran has no picture.
    EXPECT_EQ(g_PictureCounts[6], 0);
    // Index 6 is food 7, because the raw tables are 0-based while pictures() takes 1-based
    // numbers.
    EXPECT_EQ(g_PictureLists[6], nullptr);
    // Fresh and sauerkraut cabbage share one picture, and so do four meats.
    EXPECT_EQ(pictures(16), std::vector<int>{46});
    EXPECT_EQ(pictures(17), std::vector<int>{46});
    // Foods 46, 47, 49 and 51 each map to the single picture 33.
    for (int food : {46, 47, 49, 51})
        EXPECT_EQ(pictures(food), std::vector<int>{33}) << "food " << food;
}

// rfind with position 0 can only match at the start, so this line is a prefix test on the help
// path.
TEST(Vocabulary, SharedFolderNamesEndInTheirSeparator)
{
    EXPECT_EQ(g_AlbumDir, "Album/");
    EXPECT_EQ(g_DatabaseDir, "Database/");
    EXPECT_EQ(g_HelpFile.rfind("Help/", 0), 0u);
    EXPECT_EQ(g_ChemBaseTable, "ChemBase.dbf");
    EXPECT_EQ(g_AppTitle, "Сонарис");
}
