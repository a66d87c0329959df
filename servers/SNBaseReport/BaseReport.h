#pragma once
// What the base report server keeps of one report, and its layout.
#include <array>
#include <cstdint>
#include <string>

#include "ServerSupport.h"

namespace plat {
class ReportDocument;
}

namespace servers {

struct BaseReportData {
    int32_t num = 0;
    bool male = false;
    std::string fio;
    std::string birthDate;
    std::string dateOpr;

    int32_t height = 0;
    float weight = 0;
    int32_t talia = 0;
    int32_t bedro = 0;
    float imt = 0;

    float workCoef = 0;
    float weekendCoef = 0;
    int32_t osnObmenDown = 0;
    int32_t osnObmenUp = 0;
    int32_t energPotrWorkDown = 0;
    int32_t energPotrWorkUp = 0;
    int32_t energPotrWeekendDown = 0;
    int32_t energPotrWeekendUp = 0;

    struct Product {
        std::string name;
        float avg = 0;       // grams a day
        float standard = 0;  // the standard's grams a day
    };
    RowTable<Product> products;
    std::string standardTitle;

    struct Freq {
        std::string name;
        float freq = 0;      // times a day
    };
    RowTable<Freq> freqs;

    static constexpr int kGroups = 10;
    struct Chem {
        std::string title;
        float total = 0;
        std::array<float, kGroups> groups {}; // per cent of the total
    };
    RowTable<Chem> chems;

    struct Analys {
        std::string title;
        float value = 0;     // deviation from the optimum, per cent
    };
    RowTable<Analys> analyses;

    // Sections; the comparison with a standard is off until asked for.
    bool showAntropometry = true;
    bool showEnergy = true;
    bool showFood = true;
    bool showFrequency = true;
    bool showChemistry = true;
    bool showAnalys = true;
    bool showStandard = false;
};

// Title of the report: the preview window's caption and each page's foot.
inline const QString kBaseReportTitle = QStringLiteral("Базовый отчет");

void layOutBaseReport(const BaseReportData& data, plat::ReportDocument& doc);

} // namespace servers
