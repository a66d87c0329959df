#pragma once
// One food's answer as the report computations read it: the portion in
// grams and how many times a year the food is eaten (g_FreqPerYear of its
// frequency class). The daily amount of the food is
// portion x times a year / 365; each computation keeps its own order of
// operations and rounding around that rule.
#include <cstdint>

class ISNAnkety;

struct SNFoodAnswer {
    int32_t portion = 0;       // grams
    int32_t timesPerYear = 0;  // g_FreqPerYear[frequency class]
};

// The answer for food index `food` (food number - 1, 0 to 71). A
// questionnaire without an answer for that index, or with a frequency
// class outside 0 to 7 (a damaged record), raises plat::Error naming the
// food, so that no report is computed from garbage.
SNFoodAnswer readFoodAnswer(ISNAnkety* ankety, int32_t food);
