// The delivered reference tables (data/plugin-tables): the rows and columns
// the reports read, the order the export relies on, the limits in the order
// the analysis expects, and figures that hang together.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>

#include "Definitions.h"
#include "TableText.h"

using tabletext::Table;

namespace {

std::filesystem::path sourceFolder()
{
    // Falls back to the current folder when SONARIS_SOURCE is unset. For example, with root /src
    // the tables are read from /src/data/plugin-tables.
    const char* root = std::getenv("SONARIS_SOURCE");
    return std::filesystem::path(root ? root : ".") / "data" / "plugin-tables";
}

// The nutrients of the export record, in its order: the reported lines of Base.

std::vector<std::string> exportNutrients()
{
    // The order matters: the list is compared element by element with the reported rows of Base.
    return {"CALORIES", "PROTEIN", "FAT", "SFA", "PUFA", "N6_PUFA", "N3_PUFA", "CHOL", "SUGAR",
            "ADSUG", "STARCH", "CARBOHYD", "CELLULOS", "SODIUM", "POTASSM", "CALCIUM", "MAGNESM",
            "PHOSFATZ", "IRON", "RETINOL", "VITAM_B1", "VITAM_B2", "NIACIN", "VITAM_C", "ETHANOL"};
}

class ReferenceTables : public ::testing::Test {
protected:
    // The tables are read once per suite and shared by all tests through raw pointers, which
    // TearDownTestSuite deletes.
    static void SetUpTestSuite()
    {
        chem = new Table(tabletext::readTable(sourceFolder() / "ChemBase.csv"));
        standart = new Table(tabletext::readTable(sourceFolder() / "standart.csv"));
        base = new Table(tabletext::readTable(sourceFolder() / "Base.csv"));
        analys = new Table(tabletext::readTable(sourceFolder() / "Analys.csv"));
    }
    static void TearDownTestSuite()
    {
        delete chem;
        delete standart;
        delete base;
        delete analys;
    }
    static bool isChemColumn(const std::string& name)
    {
        // A negative index means no such column. Only existing, non-text columns count as nutrient
        // columns.
        int i = chem->columnIndex(name);
        return i >= 0 && !chem->columns[static_cast<std::size_t>(i)].isText;
    }
    // kcal of a day of the standard in the given row.
    static double standardEnergy(std::size_t row)
    {
        // Sums grams ÷ 100 × kcal per 100 g over the 72 foods. Column Q{k}C pairs with ChemBase
        // row k − 1. For example, 200 g of a food with 50 kcal gives 100 kcal.
        double kcal = 0;
        for (int food = 1; food <= 72; ++food)
            kcal += standart->number(row, "Q" + std::to_string(food) + "C") / 100.0 * chem->number(static_cast<std::size_t>(food - 1), "CALORIES");
        return kcal;
    }

    static Table* chem;
    static Table* standart;
    static Table* base;
    static Table* analys;
};

Table* ReferenceTables::chem = nullptr;
Table* ReferenceTables::standart = nullptr;
Table* ReferenceTables::base = nullptr;
Table* ReferenceTables::analys = nullptr;

} // namespace

TEST_F(ReferenceTables, ChemBaseHoldsTheSeventyTwoFoodsInQuestionOrderWithTheirSources)
{
    ASSERT_EQ(chem->rows.size(), 72u);
    // ChemBase has one note column, #SOURCE, whose text each food must fill with at least ten
    // characters.
    ASSERT_EQ(chem->noteNames, std::vector<std::string>{"#SOURCE"});
    for (std::size_t row = 0; row < 72; ++row) {
        EXPECT_EQ(chem->number(row, "FOOD_NO"), static_cast<double>(row + 1));
        // The row names must match g_ProductNames at the same index.
        EXPECT_EQ(chem->cell(row, "NAME"), g_ProductNames[row]) << "food " << row + 1;
        EXPECT_GE(chem->notes[row][0].size(), 10u) << "food " << row + 1 << " has no source";
    }
}

TEST_F(ReferenceTables, ChemBaseHasEveryNutrientColumnTheReportsRead)
{
    std::vector<std::string> named = {"CALORIES", "FAT", "SFA", "ADSUG", "VITAM_A", "BETACARO", "VITAM_B1",
                                      "VITAM_B2", "VITAM_C", "NIACIN", "CALCIUM", "CHOL"};
    // Overlaps between the two lists are harmless, since each name is only checked.
    for (const auto& n : exportNutrients())
        named.push_back(n);
    for (const auto& n : named)
        EXPECT_TRUE(isChemColumn(n)) << n;
}

TEST_F(ReferenceTables, BaseReportsExactlyTheExportNutrientsInOrder)
{
    std::vector<std::string> reported;
    for (std::size_t row = 0; row < base->rows.size(); ++row) {
        double flag = base->number(row, "BASE_R");
        // BASE_R must be whole. A nonzero value marks the line as reported.
        EXPECT_EQ(flag, std::nearbyint(flag)) << "BASE_R is read as a whole number";
        const std::string& field = base->cell(row, "FIELD_NAME");
        EXPECT_TRUE(isChemColumn(field)) << field;
        EXPECT_GT(base->number(row, "FACTOR"), 0.0) << field;
        EXPECT_FALSE(base->cell(row, "TITLE").empty()) << field;
        if (std::nearbyint(flag) != 0)
            reported.push_back(field);
    }
    EXPECT_EQ(reported, exportNutrients());
    // The TITLE column must have width 40.
    EXPECT_EQ(base->columns[base->columnIndex("TITLE")].width, 40);
}

TEST_F(ReferenceTables, AnalysLimitsAreOrderedAndEveryLineCanShowItsDeviation)
{
    int analysed = 0;
    for (std::size_t row = 0; row < analys->rows.size(); ++row) {
        // Rows whose ANALYS_R rounds to 0 are not analysed.
        if (std::nearbyint(analys->number(row, "ANALYS_R")) == 0)
            continue;
        ++analysed;
        const std::string& field = analys->cell(row, "FIELD_NAME");
        SCOPED_TRACE(field);
        EXPECT_TRUE(isChemColumn(field));
        EXPECT_FALSE(analys->cell(row, "TITLE").empty());
        EXPECT_GT(analys->number(row, "FACTOR"), 0.0);
        double proizv = analys->number(row, "PROIZV");
        EXPECT_TRUE(proizv == 0 || proizv == 4 || proizv == 7 || proizv == 9) << "kcal per gram: " << proizv;
        double opt = analys->number(row, "OPT");
        // An optimum of 0 divides by zero; one from 100 up to 101 switches
        // the deviation off.
        EXPECT_GT(opt, 0.0);
        // trunc excludes every optimum from 100 up to below 101. For example, 100.5 truncates to
        // 100 and fails, while 101 passes.
        EXPECT_NE(std::trunc(opt), 100.0);
        double r98 = analys->number(row, "RNED_98");
        double r50 = analys->number(row, "RNED_50");
        double r3 = analys->number(row, "RNED_3");
        double izb = analys->number(row, "RIZB_50");
        // -1 marks a missing limit. Either all three deficiency limits are missing, or they rise
        // strictly from above zero and r3 does not exceed the optimum.
        if (r98 == -1 || r3 == -1) {
            EXPECT_TRUE(r98 == -1 && r50 == -1 && r3 == -1) << "a partial deficiency assessment";
        } else {
            EXPECT_LT(0.0, r98);
            EXPECT_LT(r98, r50);
            EXPECT_LT(r50, r3);
            EXPECT_LE(r3, opt) << "the optimum lies in the range of no deficiency";
        }
        // When present, the excess limit is at least the optimum and, if r3 is given, above r3.
        if (izb != -1) {
            EXPECT_GE(izb, opt);
            if (r3 != -1) {
                EXPECT_GT(izb, r3);
            }
        }
    }
    EXPECT_GT(analysed, 0);
    // At most 99 analysed lines.
    EXPECT_LE(analysed, 99) << "R_INDEX holds two digits";
}

TEST_F(ReferenceTables, ChemBaseFiguresHangTogether)
{
    for (std::size_t row = 0; row < 72; ++row) {
        SCOPED_TRACE("food " + std::to_string(row + 1) + " " + chem->cell(row, "NAME"));
        auto v = [&](const char* c) { return chem->number(row, c); };
        for (const auto& column : chem->columns) {
            if (!column.isText) {
                EXPECT_GE(chem->number(row, column.name), 0.0) << column.name;
            }
        }
        double carb = v("CARBOHYD");
        // The 0.011 tolerance allows for rounding of the stored figures.
        EXPECT_NEAR(carb, v("SUGAR") + v("STARCH"), 0.011) << "available carbohydrate = sugars + starch";
        EXPECT_LE(v("ADSUG"), v("SUGAR"));
        EXPECT_LE(v("SFA") + v("PUFA"), v("FAT") + 1e-9);
        EXPECT_LE(v("N6_PUFA") + v("N3_PUFA"), v("PUFA") + 1e-9);
        EXPECT_LE(v("PROTEIN") + v("FAT") + carb + v("CELLULOS") + v("ETHANOL"), 100.0) << "more than 100 g of matter";
        // Uses 4, 9, 4 and 7 kcal per gram. For example, 10 g protein, 5 g fat and 20 g
        // carbohydrate give 40 + 45 + 80 = 165 kcal, and CALORIES must lie within 0.51 of that.
        double atwater = 4 * v("PROTEIN") + 9 * v("FAT") + 4 * carb + 7 * v("ETHANOL");
        EXPECT_NEAR(v("CALORIES"), atwater, 0.51);
        // Retinol equals vitamin A plus beta-carotene ÷ 6. For example, 0.1 + 0.6 ÷ 6 = 0.2.
        EXPECT_NEAR(v("RETINOL"), v("VITAM_A") + v("BETACARO") / 6, 0.00051) << "retinol equivalent";
        EXPECT_LE(v("CALORIES"), 900.0);
        // Food numbers 69 to 72, and only those, must contain ethanol.
        EXPECT_EQ(v("ETHANOL") > 0, row + 1 >= 69) << "alcohol only in the four alcoholic drinks";
    }
}

TEST_F(ReferenceTables, StandartHasATitleAndOneColumnPerFood)
{
    // The 73 columns are TITLE plus Q1C to Q72C, in that order.
    ASSERT_EQ(standart->columns.size(), 73u);
    EXPECT_EQ(standart->columns[0].name, "TITLE");
    EXPECT_TRUE(standart->columns[0].isText);
    for (int food = 1; food <= 72; ++food) {
        const auto& column = standart->columns[static_cast<std::size_t>(food)];
        EXPECT_EQ(column.name, "Q" + std::to_string(food) + "C");
        EXPECT_FALSE(column.isText);
    }
    std::set<std::string> titles;
    for (std::size_t row = 0; row < standart->rows.size(); ++row)
        EXPECT_TRUE(titles.insert(standart->cell(row, "TITLE")).second) << "a title twice: only the first row would be used";
    EXPECT_TRUE(titles.count("Стандарт на 2100 ккал"));
    EXPECT_GE(titles.size(), 3u);
}

TEST_F(ReferenceTables, EachStandardGivesTheEnergyOfItsTitle)
{
    // The capture group takes the kcal figure. For "Стандарт на 2100 ккал" the target is 2100, and
    // the computed energy may differ by 5%, that is 105 kcal.
    const std::regex title("Стандарт на ([0-9]+) ккал");
    for (std::size_t row = 0; row < standart->rows.size(); ++row) {
        const std::string& name = standart->cell(row, "TITLE");
        SCOPED_TRACE(name);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(name, m, title));
        double target = std::stod(m[1].str());
        EXPECT_NEAR(standardEnergy(row), target, 0.05 * target);
        for (int food = 1; food <= 72; ++food) {
            double grams = standart->number(row, "Q" + std::to_string(food) + "C");
            EXPECT_GE(grams, 0.0);
            EXPECT_EQ(grams, std::nearbyint(grams)) << "the report reads whole grams; food " << food;
        }
        double vegetablesAndFruit = 0;
        for (int group : {2, 3}) {  // report groups "Овощи" and "Фрукты"
            // Element 0 of each list holds the count; elements 1 to count hold food numbers.
            const int32_t* list = g_ReportGroupLists[group];
            for (int32_t k = 1; k <= list[0]; ++k)
                vegetablesAndFruit += standart->number(row, "Q" + std::to_string(list[k]) + "C");
        }
        // Groups 2 and 3 together must give at least 400 g a day.
        EXPECT_GE(vegetablesAndFruit, 400.0) << "below the analysis norm for fruit and vegetables";
        // List 9 holds the alcohol foods, which every standard must leave at zero grams.
        const int32_t* alcohol = g_ReportGroupLists[9];
        for (int32_t k = 1; k <= alcohol[0]; ++k)
            EXPECT_EQ(standart->number(row, "Q" + std::to_string(alcohol[k]) + "C"), 0.0) << "alcohol in a standard";
    }
}
