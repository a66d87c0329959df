#include <QStringList>

#include "BaseReport.h"
#include "Definitions.h"
#include "platform/print/ReportDocument.h"

namespace servers {

namespace {

QString q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// A band of kilocalories; 0 – 0 when the birth date, sex or weight needed
// for it was not entered.
QString range(int32_t down, int32_t up)
{
    return entered(down != 0 || up != 0, number(down) + QStringLiteral(" – ") + number(up));
}

// The sex: the report is told only whether the patient is a man. A basal
// metabolism of 0 – 0 for someone who is not says that the sex (or the
// age or weight it rests on) was not entered, so no sex is printed then.
QString sexText(const BaseReportData& d)
{
    if (d.male)
        return QStringLiteral("мужской");
    return entered(d.osnObmenDown != 0 || d.osnObmenUp != 0, QStringLiteral("женский"));
}

} // namespace

void layOutBaseReport(const BaseReportData& d, plat::ReportDocument& doc)
{
    using Column = plat::ReportDocument::Column;

    doc.title(kBaseReportTitle);
    doc.fields({
        {"Номер истории болезни:", number(d.num)},
        {"Фамилия, имя, отчество:", q(d.fio)},
        {"Дата рождения:", enteredDate(d.birthDate)},
        {"Пол:", sexText(d)},
        {"Дата опроса:", enteredDate(d.dateOpr)},
    });

    if (d.showAntropometry) {
        doc.heading("Антропометрия");
        doc.fields({
            {"Рост, см:", entered(d.height > 0, number(d.height))},
            {"Вес, кг:", entered(d.weight > 0, generalNumber(d.weight))},
            {"Окружность талии, см:", entered(d.talia > 0, number(d.talia))},
            {"Обхват бедер, см:", entered(d.bedro > 0, number(d.bedro))},
            {"Индекс массы тела, кг/м²:", entered(d.imt > 0, number(d.imt, 1))},
        });
    }

    if (d.showEnergy) {
        doc.heading("Энергетические потребности");
        doc.fields({
            {"Основной обмен, ккал/сут:", range(d.osnObmenDown, d.osnObmenUp)},
            {"Коэффициент физической активности в рабочий день:", number(d.workCoef, 2)},
            {"Коэффициент физической активности в выходной день:", number(d.weekendCoef, 2)},
            {"Энергетические потребности в рабочий день, ккал/сут:", range(d.energPotrWorkDown, d.energPotrWorkUp)},
            {"Энергетические потребности в выходной день, ккал/сут:",
             range(d.energPotrWeekendDown, d.energPotrWeekendUp)},
        });
    }

    if (d.showFood) {
        doc.heading("Потребление продуктов");
        std::vector<Column> columns = {{"№", 6, Qt::AlignRight}, {"Продукт", 0, Qt::AlignLeft},
                                       {"Среднее потребление, г/сут", 20, Qt::AlignRight}};
        if (d.showStandard)
            columns.push_back({(d.standardTitle.empty() ? QStringLiteral("Стандарт") : q(d.standardTitle))
                                   + QStringLiteral(", г/сут"),
                               20, Qt::AlignRight});
        std::vector<std::vector<QString>> rows;
        int n = 0;
        for (const auto& p : d.products.rows()) {
            rows.push_back({number(++n), q(p.name), number(p.avg, 2)});
            if (d.showStandard)
                rows.back().push_back(number(p.standard, 2));
        }
        doc.table(columns, rows);
    }

    if (d.showFrequency) {
        doc.heading("Частота потребления групп продуктов");
        std::vector<std::vector<QString>> rows;
        for (const auto& f : d.freqs.rows())
            rows.push_back({q(f.name), number(f.freq, 2)});
        doc.table({{"Группа продуктов", 0, Qt::AlignLeft}, {"Раз в сутки", 20, Qt::AlignRight}}, rows);
    }

    if (d.showChemistry) {
        doc.heading("Нутриентный состав рациона");
        QStringList legend;
        int k = 0;
        for (const std::string& group : g_ReportGroupNames)
            legend << QStringLiteral("%1 — %2").arg(++k).arg(q(group));
        doc.note(QStringLiteral("Потребление за сутки и вклад групп продуктов в него, %: ") + legend.join("; ")
                 + '.');
        std::vector<Column> columns = {{"Нутриент", 0, Qt::AlignLeft}, {"Всего за сутки", 11, Qt::AlignRight}};
        for (int g = 1; g <= BaseReportData::kGroups; ++g)
            columns.push_back({QString::number(g), 6, Qt::AlignRight});
        std::vector<std::vector<QString>> rows;
        for (const auto& c : d.chems.rows()) {
            rows.push_back({q(c.title), number(c.total, 2)});
            for (float share : c.groups)
                rows.back().push_back(number(share, 1));
        }
        doc.table(columns, rows, 8);
    }

    if (d.showAnalys) {
        doc.heading("Анализ рациона");
        doc.note("Отклонение потребления от оптимального, %.");
        std::vector<plat::ReportDocument::Bar> bars;
        std::vector<std::vector<QString>> rows;
        for (const auto& a : d.analyses.rows()) {
            bars.push_back({q(a.title), a.value, number(a.value, 0) + QStringLiteral(" %")});
            rows.push_back({q(a.title), number(a.value, 0)});
        }
        if (!bars.empty())
            doc.barChart(bars);
        doc.table({{"Показатель", 0, Qt::AlignLeft}, {"Отклонение от оптимума, %", 25, Qt::AlignRight}}, rows);
    }
}

} // namespace servers
