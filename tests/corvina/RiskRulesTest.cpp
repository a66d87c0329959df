// The eight illness-risk rules, each at the boundaries of its bands.
#include <gtest/gtest.h>

#include <cmath>

#include "Snillnessrisks.h"

namespace {

// Levels written as letters in the tables: Low, Medium, High, Undetermined.
char letter(SNRiskLevel level)
{
    // Each of the four levels maps to its table letter; any other value leaves the switch and
    // gives '?', which matches no expected letter, so the row fails with its arguments shown.
    switch (level) {
    case SN_RISK_LOW: return 'L';
    case SN_RISK_MEDIUM: return 'M';
    case SN_RISK_HIGH: return 'H';
    case SN_RISK_UNDETERMINED: return 'U';
    }
    return '?';
}

// The float just above / below a value.
float up(float x)
{
    // nextafter towards infinity gives the smallest float greater than x, so up(29.0f) is the
    // first index past the 29 border; the diabetes table expects High there and Undetermined at
    // 29.0f itself, which pins that comparison as strict.
    return std::nextafter(x, INFINITY);
}
// The largest float below x; down(1.2f) is expected in the high band of the vitamin B rules while
// 1.2f itself is medium.
float down(float x)
{
    return std::nextafter(x, -INFINITY);
}

} // namespace

// The rows pin these bands: confectionery below 10 is medium and above 10 high; fats below 10
// medium; excess 6 to 10 low, 11 to 15 medium, 16 and up high; fat 29 low, 31 to 35 medium, 36
// high; saturated fat 9 low, 11 to 13 medium, 14 high. A row that meets no band gives
// Undetermined.
TEST(ObesityRisk, FromHighDown)
{
    struct Case {
        int confectionery, fats, excess, fat, sfa;
        char level;
    };
    // Every row but the last two changes one argument of the border row, so the value where the
    // level first changes marks the edge of a band.
    const Case cases[] = {
        {10, 10, 3, 30, 10, 'U'},   // every value on a border between bands
        {9, 10, 3, 30, 10, 'M'},
        {11, 10, 3, 30, 10, 'H'},
        {-40, 10, 3, 30, 10, 'M'},  // far below the standard counts as medium
        {10, 9, 3, 30, 10, 'M'},
        {10, 11, 3, 30, 10, 'U'},   // fats above the standard are no criterion here
        {10, 10, 5, 30, 10, 'U'},
        {10, 10, 6, 30, 10, 'L'},
        {10, 10, 10, 30, 10, 'L'},
        {10, 10, 11, 30, 10, 'M'},
        {10, 10, 15, 30, 10, 'M'},
        {10, 10, 16, 30, 10, 'H'},
        {10, 10, 3, 29, 10, 'L'},
        {10, 10, 3, 31, 10, 'M'},
        {10, 10, 3, 35, 10, 'M'},
        {10, 10, 3, 36, 10, 'H'},
        {10, 10, 3, 30, 9, 'L'},
        {10, 10, 3, 30, 11, 'M'},
        {10, 10, 3, 30, 13, 'M'},
        {10, 10, 3, 30, 14, 'H'},
        {11, 9, 3, 29, 9, 'H'},     // high wins over the lower bands
        {10, 9, 3, 29, 9, 'M'},     // medium wins over low
    };
    // A fresh TSNIllnessRisks is built for every row, so no row can depend on an earlier call; on
    // failure the streamed arguments name the row.
    for (const Case& c : cases)
        EXPECT_EQ(letter(TSNIllnessRisks().CalcObesityRisk(c.confectionery, c.fats, c.excess, c.fat, c.sfa)), c.level)
            << c.confectionery << " " << c.fats << " " << c.excess << " " << c.fat << " " << c.sfa;
}

// Unlike the obesity rule, confectionery 9 here is low and fats 11 high. The index gives low below
// 25, medium from just above 25 to 28, nothing between 28 and 29, and high only above 29. Added
// sugar 11 and 12 are low, 13 to 15 medium, 16 high, while 10 meets no band.
TEST(DiabetesRisk, FromHighDown)
{
    struct Case {
        int confectionery, fats;
        // A float, so that up() can place the index one step past a border.
        float imt;
        int excess, fat, sfa, adsug;
        char level;
    };
    const Case cases[] = {
        {10, 10, 25.0f, 0, 30, 10, 10, 'U'},
        {10, 10, 24.9f, 0, 30, 10, 10, 'L'},
        {10, 10, 28.5f, 0, 30, 10, 10, 'U'},   // 28 < index <= 29 is in no band
        {10, 10, 29.0f, 0, 30, 10, 10, 'U'},
        {10, 10, up(29.0f), 0, 30, 10, 10, 'H'},
        {10, 10, 28.0f, 0, 30, 10, 10, 'M'},
        {10, 10, up(25.0f), 0, 30, 10, 10, 'M'},
        {9, 10, 25.0f, 0, 30, 10, 10, 'L'},
        {11, 10, 25.0f, 0, 30, 10, 10, 'M'},
        {15, 10, 25.0f, 0, 30, 10, 10, 'M'},
        {16, 10, 25.0f, 0, 30, 10, 10, 'H'},
        {10, 9, 25.0f, 0, 30, 10, 10, 'M'},
        {10, 11, 25.0f, 0, 30, 10, 10, 'H'},
        {10, 10, 25.0f, 5, 30, 10, 10, 'U'},
        {10, 10, 25.0f, 6, 30, 10, 10, 'L'},
        {10, 10, 25.0f, 10, 30, 10, 10, 'L'},
        {10, 10, 25.0f, 11, 30, 10, 10, 'M'},
        {10, 10, 25.0f, 16, 30, 10, 10, 'H'},
        {10, 10, 25.0f, 0, 29, 10, 10, 'L'},
        {10, 10, 25.0f, 0, 35, 10, 10, 'M'},
        {10, 10, 25.0f, 0, 36, 10, 10, 'H'},
        {10, 10, 25.0f, 0, 30, 9, 10, 'L'},
        {10, 10, 25.0f, 0, 30, 13, 10, 'M'},
        {10, 10, 25.0f, 0, 30, 14, 10, 'H'},
        {10, 10, 25.0f, 0, 30, 10, 11, 'L'},
        {10, 10, 25.0f, 0, 30, 10, 12, 'L'},
        {10, 10, 25.0f, 0, 30, 10, 13, 'M'},
        {10, 10, 25.0f, 0, 30, 10, 15, 'M'},
        {10, 10, 25.0f, 0, 30, 10, 16, 'H'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(letter(TSNIllnessRisks().CalcDiabetesRisk(c.confectionery, c.fats, c.imt, c.excess, c.fat, c.sfa,
                                                            c.adsug)),
                  c.level)
            << c.confectionery << " " << c.fats << " " << c.imt << " " << c.excess << " " << c.fat << " " << c.sfa
            << " " << c.adsug;
}

// Vegetables and fruit of 300 g or less give High whatever else is passed, 301 to 400 g Medium,
// above 400 g Low; with 450 g any other argument in a high or medium band raises the level, and
// with none in a band the result is Low. Cholesterol is medium up to 350 and high just above it.
TEST(CardioRisk, FromHighDownNeverUndetermined)
{
    struct Case {
        int vegetables, confectionery, fats;
        float imt;
        int excess, fat, sfa, adsug;
        float chol;
        char level;
    };
    const Case cases[] = {
        {450, 10, 10, 25.0f, 0, 30, 10, 10, 300.0f, 'L'},  // no criterion of any band but vegetables
        {300, 0, 0, 20.0f, 0, 20, 5, 5, 100.0f, 'H'},      // 300 g of vegetables and fruit: high whatever else
        {301, 10, 10, 25.0f, 0, 30, 10, 10, 300.0f, 'M'},
        {400, 10, 10, 25.0f, 0, 30, 10, 10, 300.0f, 'M'},
        {401, 10, 10, 25.0f, 0, 30, 10, 10, 300.0f, 'L'},
        {450, 10, 5, 25.0f, 0, 30, 10, 10, 300.0f, 'M'},
        {450, 16, 10, 25.0f, 0, 30, 10, 10, 300.0f, 'H'},
        {450, 15, 10, 25.0f, 0, 30, 10, 10, 300.0f, 'M'},
        {450, 10, 11, 25.0f, 0, 30, 10, 10, 300.0f, 'H'},
        {450, 10, 10, up(29.0f), 0, 30, 10, 10, 300.0f, 'H'},
        {450, 10, 10, 28.5f, 0, 30, 10, 10, 300.0f, 'L'},
        {450, 10, 10, 28.0f, 0, 30, 10, 10, 300.0f, 'M'},
        {450, 10, 10, 25.0f, 16, 30, 10, 10, 300.0f, 'H'},
        {450, 10, 10, 25.0f, 15, 30, 10, 10, 300.0f, 'M'},
        {450, 10, 10, 25.0f, 0, 36, 10, 10, 300.0f, 'H'},
        {450, 10, 10, 25.0f, 0, 31, 10, 10, 300.0f, 'M'},
        {450, 10, 10, 25.0f, 0, 30, 14, 10, 300.0f, 'H'},
        {450, 10, 10, 25.0f, 0, 30, 11, 10, 300.0f, 'M'},
        {450, 10, 10, 25.0f, 0, 30, 10, 16, 300.0f, 'H'},
        {450, 10, 10, 25.0f, 0, 30, 10, 13, 300.0f, 'M'},
        {450, 10, 10, 25.0f, 0, 30, 10, 12, 300.0f, 'L'},
        {450, 10, 10, 25.0f, 0, 30, 10, 10, 350.0f, 'M'},
        {450, 10, 10, 25.0f, 0, 30, 10, 10, up(350.0f), 'H'},
        {450, 10, 10, 25.0f, 0, 30, 10, 10, up(300.0f), 'M'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(letter(TSNIllnessRisks().CalcCardioRisk(c.vegetables, c.confectionery, c.fats, c.imt, c.excess,
                                                          c.fat, c.sfa, c.adsug, c.chol)),
                  c.level)
            << c.vegetables << " " << c.confectionery << " " << c.fats << " " << c.imt << " " << c.excess << " "
            << c.fat << " " << c.sfa << " " << c.adsug << " " << c.chol;
}

// Low is decided first: calcium from just above 700 up to 900 gives Low even with 250 g of
// vegetables and of milk, and at calcium 1000 a medium vegetable amount beats high milk.
// Vegetables above 400 and milk above 500 are low, 301 to 400 and 301 to 500 medium, 300 and below
// high; calcium 600 and below is high.
TEST(OsteoporosisRisk, FromLowUp)
{
    struct Case {
        int vegetables, milk;
        float calcium;
        char level;
    };
    const Case cases[] = {
        {350, 200, 1000.0f, 'M'},   // calcium above 900 does not count towards low
        {250, 250, 1000.0f, 'H'},
        {250, 250, 800.0f, 'L'},
        {401, 0, 0.0f, 'L'},
        {400, 0, 0.0f, 'M'},
        {301, 0, 0.0f, 'M'},
        {300, 0, 0.0f, 'H'},
        {0, 501, 0.0f, 'L'},
        {0, 500, 0.0f, 'M'},
        {0, 301, 0.0f, 'M'},
        {0, 300, 0.0f, 'H'},
        {0, 0, 900.0f, 'L'},
        {0, 0, up(900.0f), 'H'},
        {0, 0, up(700.0f), 'L'},
        {0, 0, 700.0f, 'M'},
        {0, 0, up(600.0f), 'M'},
        {0, 0, 600.0f, 'H'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(letter(TSNIllnessRisks().CalcOsteoporosisRisk(c.vegetables, c.milk, c.calcium)), c.level)
            << c.vegetables << " " << c.milk << " " << c.calcium;
}

// As with osteoporosis, Low is decided first: more than 400 g of vegetables gives Low even with no
// vitamin C. Vitamin C above 70 is low, above 40 up to 70 medium, 40 and below high; the last row
// shows medium vitamin C beating the high band of 300 g.
TEST(HypovitCRisk, FromLowUp)
{
    struct Case {
        int vegetables;
        float vitamC;
        char level;
    };
    const Case cases[] = {
        {401, 0.0f, 'L'},   // whatever the vitamin C
        {400, 0.0f, 'M'},
        {301, 0.0f, 'M'},
        {300, 0.0f, 'H'},
        {0, up(70.0f), 'L'},
        {0, 70.0f, 'M'},
        {0, up(40.0f), 'M'},
        {0, 40.0f, 'H'},
        {300, 70.0f, 'M'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(letter(TSNIllnessRisks().CalcHypovitCRisk(c.vegetables, c.vitamC)), c.level)
            << c.vegetables << " " << c.vitamC;
}

TEST(HypovitBRisk, FromLowUpWithThresholdsHeldAsDoubles)
{
    struct Case {
        int bread;
        float b1, b2, niacin;
        char level;
    };
    const Case cases[] = {
        {-10, 1.0f, 1.0f, 10.0f, 'M'},
        {-9, 1.0f, 1.0f, 10.0f, 'L'},
        {-10, 0.5f, 1.0f, 10.0f, 'H'},
        {-10, 1.5f, 0.5f, 10.0f, 'M'},
        {-10, up(1.5f), 0.5f, 10.0f, 'L'},
        {-10, 0.9f, 0.5f, 10.0f, 'H'},        // the float 0.9 lies below the double 0.9
        {-10, up(0.9f), 0.5f, 10.0f, 'M'},
        {-10, 0.5f, 1.2f, 10.0f, 'M'},        // the float 1.2 lies above the double 1.2
        {-10, 0.5f, down(1.2f), 10.0f, 'H'},
        {-10, 0.5f, 1.8f, 10.0f, 'M'},        // the float 1.8 lies below the double 1.8
        {-10, 0.5f, up(1.8f), 10.0f, 'L'},
        {-10, 0.5f, 0.5f, 20.0f, 'M'},
        {-10, 0.5f, 0.5f, up(20.0f), 'L'},
        {-10, 0.5f, 0.5f, 13.2f, 'H'},        // the float 13.2 lies below the double 13.2
        {-10, 0.5f, 0.5f, up(13.2f), 'M'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(letter(TSNIllnessRisks().CalcHypovitBRisk(c.bread, c.b1, c.b2, c.niacin)), c.level)
            << c.bread << " " << c.b1 << " " << c.b2 << " " << c.niacin;
}

// Low needs all five above their upper borders (70, 1.5, 1.8, 20, 1000), medium all five inside
// the middle band and high all five at or below its lower border; any mix, or vitamin A at exactly
// 1000 with the rest low, gives Undetermined.
TEST(PolyhypovitRisk, AllFiveMustAgree)
{
    struct Case {
        float c, b1, b2, niacin, a;
        char level;
    };
    const Case cases[] = {
        {80.0f, 1.6f, 1.9f, 21.0f, 1100.0f, 'L'},
        {50.0f, 1.0f, 1.5f, 15.0f, 800.0f, 'M'},
        {30.0f, 0.5f, 1.0f, 10.0f, 500.0f, 'H'},
        {80.0f, 1.0f, 1.5f, 15.0f, 800.0f, 'U'},          // vitamin C low, the others medium
        {80.0f, 1.6f, 1.9f, 21.0f, 1000.0f, 'U'},         // vitamin A not above 1000
        {70.0f, 1.5f, 1.8f, 20.0f, 1000.0f, 'M'},         // upper edges of the middle band
        {up(40.0f), up(0.9f), 1.2f, up(13.2f), up(600.0f), 'M'}, // lower edges of the middle band
        {40.0f, 0.9f, down(1.2f), 13.2f, 600.0f, 'H'},
        {40.0f, 0.9f, 1.2f, 13.2f, 600.0f, 'U'},          // the float 1.2 is in the middle band
        {up(70.0f), up(1.5f), up(1.8f), up(20.0f), up(1000.0f), 'L'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(letter(TSNIllnessRisks().CalcPolyhypovitRisk(c.c, c.b1, c.b2, c.niacin, c.a)), c.level)
            << c.c << " " << c.b1 << " " << c.b2 << " " << c.niacin << " " << c.a;
}

// Above 21 is Low, from just above 18.5 up to 21 Medium, 18.5 and below High; zero and negative
// indexes are expected to give High, not Undetermined.
TEST(MalnutritionRisk, ByBodyMassIndex)
{
    struct Case {
        float imt;
        char level;
    };
    const Case cases[] = {
        {21.0f, 'M'}, {21.01f, 'L'}, {up(18.5f), 'M'}, {18.5f, 'H'}, {0.0f, 'H'}, {-3.0f, 'H'}, {40.0f, 'L'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(letter(TSNIllnessRisks().CalcMalnutritionRisk(c.imt)), c.level) << c.imt;
}
