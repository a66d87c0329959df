#pragma once
// The names of the patient report: its eleven food groups and its eight
// illnesses. One table for the plug-in (its group table, the XML result
// file) and the patient report server (the chart's labels, the risk table),
// which are built apart: the server's interface carries levels and values
// only, so both sides read the names from here.
#include <cstdint>

#include "ISNLumeto.h" // SN_LUMETO_GROUP_COUNT

// The food groups, in the order of the chart's points (setGraphicValue's
// index).
inline constexpr const char* SN_LUMETO_GROUP_NAMES[SN_LUMETO_GROUP_COUNT] = {
    "Хлеб", "Крупы и макароны", "Картофель", "Овощи", "Фрукты", "Молоко",
    "Мясо", "Рыба", "Яйца", "Жиры", "Сахар и конд. изд",
};

// Illnesses whose risk the patient report grades.
inline constexpr int32_t SN_LUMETO_ILLNESS_COUNT = 8;

struct SNIllnessNames {
    const char* code;        // the conclusion type's code in the result file
    const char* resultName;  // its name there, as the health-record system lists it
    const char* reportName;  // the illness as the printed report names it
};

// In the order of the risk operations, setObesityRisk to
// setMalnutritionRisk. In the result file's names "II" is written in Latin
// letters and the last letters of the vitamin C and B names are Cyrillic.
inline constexpr SNIllnessNames SN_LUMETO_ILLNESSES[SN_LUMETO_ILLNESS_COUNT] = {
    {"0040201", "Ожирение", "Ожирение"},
    {"0040202", "Диабета II типа", "Сахарный диабет II типа"},
    {"0040203", "Сердечно-сосудистые", "Сердечно-сосудистые заболевания"},
    {"0040204", "Остеопороз", "Остеопороз"},
    {"0040205", "Гиповитаминоза С", "Недостаточность витамина C"},
    {"0040206", "Гиповитаминозов В", "Недостаточность витаминов группы B"},
    {"0040207", "Полигиповитаминозов", "Полигиповитаминоз"},
    {"0040208", "Недостаточности питания", "Недостаточность питания"},
};
