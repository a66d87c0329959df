#pragma once
// The fixed vocabulary of the food-frequency questionnaire, shared by the
// program and every plug-in: frequency classes, questionnaire groups, the
// 72 foods in question order, report groups, food pictures, shared folder
// and file names and the program's fixed messages.
//
// Foods (1..72) and groups (1..10) are 1-based wherever they are data
// (group tables, report-group lists, INI keys, column names); the tables
// below are indexed from 0 by number - 1.
//
// Start-up order: the numeric tables and picture lists are constant data;
// the texts are inline variables of this header, so each is built before
// any global of a file that includes this header and is destroyed after it.
// Nothing writes them after start-up. Texts are UTF-8.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

// Sizes of the tables.
inline constexpr int g_FreqCount = 8;          // frequency classes 0..7
inline constexpr int g_GroupCount = 10;        // questionnaire groups
inline constexpr int g_ProductCount = 72;      // foods
inline constexpr int g_ReportGroupCount = 10;  // report groups

// ---- Fixed texts of the program ----

inline const std::string g_AppTitle = "Сонарис";
inline const std::string g_MsgAnketyChanged = "Данные в текущей анкете были изменены. Сохранить?";
inline const std::string g_MsgNewAnkety = "Данные в текущей анкете будут потерены. Создать новую анкету?";
inline const std::string g_MsgNoPortion = "Должен быть указан размер порции!";
inline const std::string g_MsgConstantsDamaged = "Файл констант поврежден! Приложение будет закрыто.";
// The help of the program, relative to the program's base folder. The help
// is HTML here: its pages live under "Help/", and the help window shows
// their start page wherever this name is asked for.
inline const std::string g_HelpFile = "Help/Sonaris.chm";

// ---- Folder and file names ----

inline const std::string g_AlbumDir = "Album/";          // food pictures, under the base folder
inline const std::string g_DatabaseDir = "Database/";    // where the open and create dialogs start
inline const std::string g_ChemBaseTable = "ChemBase.dbf"; // nutrient composition of the foods

// ---- Frequency classes, indexed by the class 0..7 an answer holds ----

inline const std::string g_FreqNames[g_FreqCount] = {
    "Не употреблял(а)",
    "1-2 раза в месяц",
    "3-4 раза в месяц",
    "2-3 раза в неделю",
    "4-6 раз в неделю",
    "1-2 раза в день",
    "3-4 раза в день",
    "5 и более раз в день",
};

// Times a year of each class. A food's daily amount is its portion in
// grams x times a year / 365.
inline constexpr int32_t g_FreqPerYear[g_FreqCount] = {0, 18, 42, 130, 260, 547, 1277, 2555};

// ---- Questionnaire groups: the tabs of the food-frequency page ----

inline const std::string g_GroupNames[g_GroupCount] = {
    "Хлебобулочные изделия",
    "Каши, макароны",
    "Овощи",
    "Фрукты",
    "Кондитерские изделия",
    "Масла, жиры",
    "Мясо и мясные продукты",
    "Рыба и морепродукты",
    "Молоко и молочные продукты",
    "Напитки",
};
// Number of each group's first food, and the foods in each group; the
// groups cut the 72 foods into ten consecutive runs.
inline constexpr uint8_t g_GroupFirst[g_GroupCount] = {1, 9, 12, 27, 34, 38, 43, 54, 56, 65};
inline constexpr uint8_t g_GroupSizes[g_GroupCount] = {8, 3, 15, 7, 4, 5, 11, 2, 9, 8};

// ---- Foods in question order: food n is g_ProductNames[n - 1] ----

inline const std::string g_ProductNames[g_ProductCount] = {
    "Булка сдобная",                                   // 1
    "Блины",
    "Пирожки с любой начинкой",
    "Сушки, баранки",
    "Печенье, пряники",
    "Хлеб белый",
    "Хлеб пшеничный с отрубями",
    "Хлеб черный",
    "Макароны отварные (гарнир, блюда)",
    "Крупы (каши без молока, гарнир)",                 // 10
    "Каши или супы из круп молочные",
    "Картофель отварной или пюре",
    "Картофель жареный",
    "Лук репчатый",
    "Огурцы свежие",
    "Капуста свежая (сырая, готовая)",
    "Капуста квашенная",
    "Борщи, щи, овощные супы",
    "Морковь",
    "Свекла, винегрет",                                // 20
    "Редька, репа, редис",
    "Кабачки, патиссоны, тыква",
    "Помидоры свежие",
    "Петрушка, укроп, салат, другая зелень",
    "Бобовые в любом виде (фасоль, горох, соя)",
    "Соленые и маринованные овощи",
    "Яблоки, груша",
    "Ягоды (смородина, земляника, черника)",
    "Вишня, черешня, слива, абрикос",
    "Апельсины, мандарины, грейпфруты",                // 30
    "Компоты домашние консервированные",
    "Соки натуральные фруктовые",
    "Орехи (любые)",
    "Варенье, повидло, джем, мед",
    "Конфеты карамель",
    "Шоколад, конфеты шоколадные",
    "Пирожные, торты",
    "Масло растительное",
    "Майонез",
    "Маргарин",                                        // 40
    "Масло сливочное",
    "Сало свиное",
    "Сосиски, сардельки",
    "Колбаса копченая, в/к, окорок, ветчина",
    "Колбаса вареная",
    "Говядина в любом виде",
    "Свинина в любом виде",
    "Консервы мясные (тушенка)",
    "Печень животных в любом виде",
    "Мясо птицы (курица, утка, гусь и др.)",           // 50
    "Баранина в любом виде",
    "Котлеты и др. блюда из рубленного мяса",
    "Пельмени из мяса",
    "Рыба жаренная или вареная",
    "Рыба копченая, вяленая, соленая в т.ч. сельдь",
    "Кефир, простокваша, ряженка",
    "Кисломолочные продукты с жиром до 1,5%",
    "Молоко, сливки",
    "Молоко с содержанием жира менее 1%",
    "Молоко сгущеное с сахаром",                       // 60
    "Сметана",
    "Творог и блюда из творога",
    "Сыр твердый, плавленый",
    "Яйца вареные, омлет, яичница",
    "Кофе",
    "Чай",
    "Сахар",
    "Сладкие б/а напитки",
    "Пиво",
    "Сухое вино, шампанское",                          // 70
    "Крепленое вино",
    "Водка, коньяк и другие крепкие напитки",
};

// ---- Report groups: the foods regrouped for the report computations ----

inline const std::string g_ReportGroupNames[g_ReportGroupCount] = {
    "Хлебобулочные изделия, каши, макароны",
    "Картофель",
    "Овощи",
    "Фрукты",
    "Кондитерские изделия",
    "Жиры",
    "Мясо",
    "Рыба",
    "Молочные продукты",
    "Алкоголь",
};

// Each list is its count followed by that many 1-based food numbers.
// Food 64 belongs to no report group; foods 65 to 68 belong to group 5.
namespace sonaris_definitions_detail {
inline constexpr int32_t ReportGroup1[] = {11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
inline constexpr int32_t ReportGroup2[] = {2, 12, 13};
inline constexpr int32_t ReportGroup3[] = {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
inline constexpr int32_t ReportGroup4[] = {7, 27, 28, 29, 30, 31, 32, 33};
inline constexpr int32_t ReportGroup5[] = {8, 34, 35, 36, 37, 65, 66, 67, 68};
inline constexpr int32_t ReportGroup6[] = {5, 38, 39, 40, 41, 42};
inline constexpr int32_t ReportGroup7[] = {11, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53};
inline constexpr int32_t ReportGroup8[] = {2, 54, 55};
inline constexpr int32_t ReportGroup9[] = {8, 56, 57, 58, 59, 60, 61, 62, 63};
inline constexpr int32_t ReportGroup10[] = {4, 69, 70, 71, 72};
} // namespace sonaris_definitions_detail

inline constexpr const int32_t* g_ReportGroupLists[g_ReportGroupCount] = {
    sonaris_definitions_detail::ReportGroup1, sonaris_definitions_detail::ReportGroup2,
    sonaris_definitions_detail::ReportGroup3, sonaris_definitions_detail::ReportGroup4,
    sonaris_definitions_detail::ReportGroup5, sonaris_definitions_detail::ReportGroup6,
    sonaris_definitions_detail::ReportGroup7, sonaris_definitions_detail::ReportGroup8,
    sonaris_definitions_detail::ReportGroup9, sonaris_definitions_detail::ReportGroup10,
};

// ---- Food pictures ----
// Picture number n is the file "p" + n + ".jpg" in g_AlbumDir under the
// base folder. g_PictureCounts[n - 1] pictures for food n (0 to 4), listed
// by g_PictureLists[n - 1] (null for a food without pictures). Several
// foods share a picture.

namespace sonaris_definitions_detail {
inline constexpr int32_t Pictures1[] = {6};
inline constexpr int32_t Pictures2[] = {9};
inline constexpr int32_t Pictures3[] = {10};
inline constexpr int32_t Pictures4[] = {7};
inline constexpr int32_t Pictures5[] = {7, 8};
inline constexpr int32_t Pictures6[] = {2, 3, 4};
inline constexpr int32_t Pictures8[] = {1};
inline constexpr int32_t Pictures9[] = {12, 13, 14, 15};
inline constexpr int32_t Pictures10[] = {16, 17, 18};
inline constexpr int32_t Pictures12[] = {42, 44};
inline constexpr int32_t Pictures13[] = {43};
inline constexpr int32_t Pictures14[] = {52};
inline constexpr int32_t Pictures15[] = {48, 49};
inline constexpr int32_t Pictures16[] = {46};
inline constexpr int32_t Pictures17[] = {46};
inline constexpr int32_t Pictures19[] = {47};
inline constexpr int32_t Pictures20[] = {45};
inline constexpr int32_t Pictures21[] = {45};
inline constexpr int32_t Pictures22[] = {55};
inline constexpr int32_t Pictures23[] = {50, 51};
inline constexpr int32_t Pictures24[] = {54};
inline constexpr int32_t Pictures27[] = {58};
inline constexpr int32_t Pictures28[] = {63};
inline constexpr int32_t Pictures30[] = {59};
inline constexpr int32_t Pictures37[] = {21};
inline constexpr int32_t Pictures42[] = {30};
inline constexpr int32_t Pictures44[] = {27};
inline constexpr int32_t Pictures45[] = {26};
inline constexpr int32_t Pictures46[] = {33};
inline constexpr int32_t Pictures47[] = {33};
inline constexpr int32_t Pictures49[] = {33};
inline constexpr int32_t Pictures50[] = {34, 35};
inline constexpr int32_t Pictures51[] = {33};
inline constexpr int32_t Pictures52[] = {31};
inline constexpr int32_t Pictures54[] = {41};
inline constexpr int32_t Pictures55[] = {38};
inline constexpr int32_t Pictures63[] = {23};
inline constexpr int32_t Pictures65[] = {64};
inline constexpr int32_t Pictures66[] = {64};
} // namespace sonaris_definitions_detail

inline constexpr int32_t g_PictureCounts[g_ProductCount] = {
    1, 1, 1, 1, 2, 3, 0, 1, 4, 3,  //  1-10
    0, 2, 1, 1, 2, 1, 1, 0, 1, 1,  // 11-20
    1, 1, 2, 1, 0, 0, 1, 1, 0, 1,  // 21-30
    0, 0, 0, 0, 0, 0, 1, 0, 0, 0,  // 31-40
    0, 1, 0, 1, 1, 1, 1, 0, 1, 2,  // 41-50
    1, 1, 0, 1, 1, 0, 0, 0, 0, 0,  // 51-60
    0, 0, 1, 0, 1, 1, 0, 0, 0, 0,  // 61-70
    0, 0,                          // 71-72
};

inline constexpr const int32_t* g_PictureLists[g_ProductCount] = {
    sonaris_definitions_detail::Pictures1,    // 1
    sonaris_definitions_detail::Pictures2,    // 2
    sonaris_definitions_detail::Pictures3,    // 3
    sonaris_definitions_detail::Pictures4,    // 4
    sonaris_definitions_detail::Pictures5,    // 5
    sonaris_definitions_detail::Pictures6,    // 6
    nullptr,                                  // 7
    sonaris_definitions_detail::Pictures8,    // 8
    sonaris_definitions_detail::Pictures9,    // 9
    sonaris_definitions_detail::Pictures10,   // 10
    nullptr,                                  // 11
    sonaris_definitions_detail::Pictures12,   // 12
    sonaris_definitions_detail::Pictures13,   // 13
    sonaris_definitions_detail::Pictures14,   // 14
    sonaris_definitions_detail::Pictures15,   // 15
    sonaris_definitions_detail::Pictures16,   // 16
    sonaris_definitions_detail::Pictures17,   // 17
    nullptr,                                  // 18
    sonaris_definitions_detail::Pictures19,   // 19
    sonaris_definitions_detail::Pictures20,   // 20
    sonaris_definitions_detail::Pictures21,   // 21
    sonaris_definitions_detail::Pictures22,   // 22
    sonaris_definitions_detail::Pictures23,   // 23
    sonaris_definitions_detail::Pictures24,   // 24
    nullptr,                                  // 25
    nullptr,                                  // 26
    sonaris_definitions_detail::Pictures27,   // 27
    sonaris_definitions_detail::Pictures28,   // 28
    nullptr,                                  // 29
    sonaris_definitions_detail::Pictures30,   // 30
    nullptr,                                  // 31
    nullptr,                                  // 32
    nullptr,                                  // 33
    nullptr,                                  // 34
    nullptr,                                  // 35
    nullptr,                                  // 36
    sonaris_definitions_detail::Pictures37,   // 37
    nullptr,                                  // 38
    nullptr,                                  // 39
    nullptr,                                  // 40
    nullptr,                                  // 41
    sonaris_definitions_detail::Pictures42,   // 42
    nullptr,                                  // 43
    sonaris_definitions_detail::Pictures44,   // 44
    sonaris_definitions_detail::Pictures45,   // 45
    sonaris_definitions_detail::Pictures46,   // 46
    sonaris_definitions_detail::Pictures47,   // 47
    nullptr,                                  // 48
    sonaris_definitions_detail::Pictures49,   // 49
    sonaris_definitions_detail::Pictures50,   // 50
    sonaris_definitions_detail::Pictures51,   // 51
    sonaris_definitions_detail::Pictures52,   // 52
    nullptr,                                  // 53
    sonaris_definitions_detail::Pictures54,   // 54
    sonaris_definitions_detail::Pictures55,   // 55
    nullptr,                                  // 56
    nullptr,                                  // 57
    nullptr,                                  // 58
    nullptr,                                  // 59
    nullptr,                                  // 60
    nullptr,                                  // 61
    nullptr,                                  // 62
    sonaris_definitions_detail::Pictures63,   // 63
    nullptr,                                  // 64
    sonaris_definitions_detail::Pictures65,   // 65
    sonaris_definitions_detail::Pictures66,   // 66
    nullptr,                                  // 67
    nullptr,                                  // 68
    nullptr,                                  // 69
    nullptr,                                  // 70
    nullptr,                                  // 71
    nullptr,                                  // 72
};

// ---- Portion hints (program only) ----

// Hint of food n in element n - 1. Created and filled by LoadConstants,
// read by the hint panel of the food-frequency page, freed by the main
// window when it closes (reset()).
using TWeightHints = std::array<std::string, g_ProductCount>;
extern std::unique_ptr<TWeightHints> g_WeightHints;

// Loads the portion hints from "WeightHints.ini" in the folder current at
// the moment of the call: section "WeightHints", keys WH1..WH72 (decimal,
// no leading zeros), the empty text for what is missing. A missing file,
// section or key still succeeds. False when reading fails; the hints read
// so far stay.
bool LoadConstants();
bool LoadWeightHints();
