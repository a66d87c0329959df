#include "PatientReport.h"
#include "SNPatientReportNames.h"
#include "Snosnobmen.h"
#include "platform/print/ReportDocument.h"

namespace servers {

namespace {

// Whether an age is one a patient has. A birth date left empty is day 0
// of the calendar (30 December 1899), which gives the greatest age the
// age rule can give today (126 in 2026); a birth date of today or later
// arrives as 65535 (-1 in 16 bits) or near it. So only ages below that of
// day 0 are real.
bool isAgeEntered(int32_t age)
{
    return age >= 0 && age < SNAgeInYears(0);
}

QString levelText(const std::optional<uint8_t>& level)
{
    if (!level)
        return QStringLiteral("—");
    switch (*level) {
    case 0: return QStringLiteral("низкий");
    case 1: return QStringLiteral("средний");
    case 2: return QStringLiteral("высокий");
    case 3: return QStringLiteral("не определен");
    default: return QStringLiteral("— (код %1)").arg(*level);
    }
}

} // namespace

void layOutPatientReport(const PatientReportData& d, plat::ReportDocument& doc)
{
    doc.title(kPatientReportTitle);
    doc.fields({
        {"Номер истории болезни:", number(d.num)},
        {"Фамилия, имя, отчество:", QString::fromStdString(d.fio)},
        {"Дата опроса:", enteredDate(d.dateOpr)},
        {"Возраст, лет:", entered(isAgeEntered(d.age), number(d.age))},
        {"Индекс массы тела, кг/м²:", entered(d.imt > 0, number(d.imt, 1))},
        {"Средний коэффициент физической активности:", enteredCoefficient(d.activityCoef)},
    });
    if (d.filter == 1)
        doc.note("Внимание: по ответам анкеты потребление энергии ниже расчетных энерготрат. Питание может быть "
                 "недооценено или физическая активность переоценена; результаты следует оценивать с осторожностью.",
                 true);

    doc.heading("Отклонение потребления групп продуктов от стандарта, %");
    std::vector<plat::ReportDocument::Bar> bars;
    const auto& values = d.deviations.rows();
    for (size_t i = 0; i < values.size(); ++i) {
        const QString label = i < std::size(SN_LUMETO_GROUP_NAMES) ? QString(SN_LUMETO_GROUP_NAMES[i])
                                                                   : QStringLiteral("Группа %1").arg(i + 1);
        bars.push_back({label, double(values[i]), number(values[i]) + QStringLiteral(" %")});
    }
    if (!bars.empty())
        doc.barChart(bars);
    else
        doc.note("Нет данных.");

    doc.heading("Риск заболеваний, связанных с питанием");
    std::vector<std::vector<QString>> rows;
    for (int i = 0; i < PatientReportData::kRisks; ++i)
        rows.push_back({SN_LUMETO_ILLNESSES[i].reportName, levelText(d.risks[size_t(i)])});
    doc.table({{"Заболевание", 0, Qt::AlignLeft}, {"Риск", 30, Qt::AlignLeft}}, rows, 10);
}

} // namespace servers
