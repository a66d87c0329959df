#pragma once
// What the patient report server keeps of one report, and its layout.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SNPatientReportNames.h"
#include "ServerSupport.h"

namespace plat {
class ReportDocument;
}

namespace servers {

struct PatientReportData {
    int32_t filter = 0;   // 1: the answers look under-reported
    int32_t num = 0;
    std::string fio;
    std::string dateOpr;
    int32_t age = 0;
    float imt = 0;
    float activityCoef = 0;

    // Deviation of each food group from the standard, per cent.
    RowTable<int32_t> deviations;

    // The eight illnesses in slot order; empty until set.
    static constexpr int kRisks = SN_LUMETO_ILLNESS_COUNT;
    std::array<std::optional<uint8_t>, kRisks> risks;
};

inline const QString kPatientReportTitle = QStringLiteral("Отчет пациента");

void layOutPatientReport(const PatientReportData& data, plat::ReportDocument& doc);

} // namespace servers
