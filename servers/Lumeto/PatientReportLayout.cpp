#include "PatientReport.h"
#include "platform/print/ReportDocument.h"

namespace servers {

namespace {

// The food groups of the chart, in the plug-in's order.
const char* const kGroupNames[] = {
    "Хлеб", "Крупы и макароны", "Картофель", "Овощи", "Фрукты", "Молоко",
    "Мясо", "Рыба", "Яйца", "Жиры", "Сахар и конд. изд",
};

// The illnesses, in the order of their slots.
const char* const kIllnesses[PatientReportData::kRisks] = {
    "Ожирение",
    "Сахарный диабет II типа",
    "Сердечно-сосудистые заболевания",
    "Остеопороз",
    "Недостаточность витамина C",
    "Недостаточность витаминов группы B",
    "Полигиповитаминоз",
    "Недостаточность питания",
};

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
        {"Дата опроса:", QString::fromStdString(d.dateOpr)},
        {"Возраст, лет:", number(d.age)},
        {"Индекс массы тела, кг/м²:", number(d.imt, 1)},
        {"Средний коэффициент физической активности:", number(d.activityCoef, 2)},
    });
    if (d.filter == 1)
        doc.note("Внимание: по ответам анкеты потребление энергии ниже расчетных энерготрат. Питание может быть "
                 "недооценено или физическая активность переоценена; результаты следует оценивать с осторожностью.",
                 true);

    doc.heading("Отклонение потребления групп продуктов от стандарта, %");
    std::vector<plat::ReportDocument::Bar> bars;
    const auto& values = d.deviations.rows();
    for (size_t i = 0; i < values.size(); ++i) {
        const QString label = i < std::size(kGroupNames) ? QString(kGroupNames[i])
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
        rows.push_back({kIllnesses[i], levelText(d.risks[size_t(i)])});
    doc.table({{"Заболевание", 0, Qt::AlignLeft}, {"Риск", 30, Qt::AlignLeft}}, rows, 10);
}

} // namespace servers
