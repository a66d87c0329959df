#include <QStringList>

#include "BaseReport.h"
#include "Definitions.h"
#include "Snosnobmen.h"
#include "platform/core/DateTime.h"
#include "platform/print/ReportDocument.h"

namespace servers {

namespace {

QString q(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// What the figures of the energy section rest on. The report is told only
// whether the patient is a man, the basal-metabolism band and the dates
// and measurements it was worked out from; a figure worked out from a
// value that was not entered is no figure of the patient.
struct EnergyBasis {
    bool birthDateEntered = false;
    // The birth date read day-month-year, as the plug-in writes it.
    bool birthDateRead = false;
    int age = 0;  // whole years as the band's table counts them
    bool bandEntered = false;

    explicit EnergyBasis(const BaseReportData& d)
    {
        birthDateEntered = isDateEntered(d.birthDate);
        plat::TDateTime birth = 0;
        birthDateRead = birthDateEntered && plat::tryStrToDate(d.birthDate, plat::DateOrder::DMY, birth);
        if (birthDateRead)
            age = SNAgeInYears(birth);
        // A band exists for "М" and "Ж" from 18 on; worked out from a weight
        // of 0 or a birth date of day 0 it is a band of nobody.
        bandEntered = (d.osnObmenDown != 0 || d.osnObmenUp != 0) && d.weight > 0 && birthDateEntered;
    }
};

// A band of kilocalories, or kNotEntered.
QString range(bool isEntered, int32_t down, int32_t up)
{
    return entered(isEntered && (down != 0 || up != 0), number(down) + QStringLiteral(" – ") + number(up));
}

// The sex. The plug-in says whether the patient is a man; a woman has a
// basal-metabolism band from 18 on, and no one has one under 18. So
// someone who is not a man is a woman when there is a band, or when the
// birth date makes her younger than 18; with no band at 18 and over (or
// with no birth date to tell) no sex was entered.
QString sexText(const BaseReportData& d, const EnergyBasis& basis)
{
    if (d.male)
        return QStringLiteral("мужской");
    const bool band = d.osnObmenDown != 0 || d.osnObmenUp != 0;
    const bool underAge = basis.birthDateRead && basis.age < 18;
    return entered(band || underAge, QStringLiteral("женский"));
}

} // namespace

void layOutBaseReport(const BaseReportData& d, plat::ReportDocument& doc)
{
    using Column = plat::ReportDocument::Column;

    const EnergyBasis basis(d);
    doc.title(kBaseReportTitle);
    doc.fields({
        {"Номер истории болезни:", number(d.num)},
        {"Фамилия, имя, отчество:", q(d.fio)},
        {"Дата рождения:", enteredDate(d.birthDate)},
        {"Пол:", sexText(d, basis)},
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
            {"Основной обмен, ккал/сут:", range(basis.bandEntered, d.osnObmenDown, d.osnObmenUp)},
            {"Коэффициент физической активности в рабочий день:", enteredCoefficient(d.workCoef)},
            {"Коэффициент физической активности в выходной день:", enteredCoefficient(d.weekendCoef)},
            {"Энергетические потребности в рабочий день, ккал/сут:",
             range(basis.bandEntered && d.workCoef > 0, d.energPotrWorkDown, d.energPotrWorkUp)},
            {"Энергетические потребности в выходной день, ккал/сут:",
             range(basis.bandEntered && d.weekendCoef > 0, d.energPotrWeekendDown, d.energPotrWeekendUp)},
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
