#include "Snanalys.h"

#include <QPrinter>
#include <QStackedBarSeries>
#include <cmath>
#include <exception>

#include "SNModule.h"
#include "SNWorkTable.h"
#include "Snbrandel.h"
#include "platform/com/Com.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/dbase/Database.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/print/ReportOutput.h"
#include "ufmAnalys.h"

namespace {

const char* const kDescription = "Анализ результатов";
const char* const kVersion = "1.1";

// Every row of a work table as a bar: X = 1, 2, ... in row order, Y = the
// deviation read as a number, the title as the bar's label.
void loadSeries(plat::DbQuery& query, const char* table, QStackedBarSeries* series)
{
    query.close();
    query.setConnection(g_pConnection);
    query.clearSql();
    query.addSql(std::string("select * from ") + table);
    query.open();
    query.first();
    for (int i = 1; !query.eof(); query.next(), ++i)
        SNAddBar(series, i, query.fieldByName("R_VALUE").asFloat(),
                 QString::fromStdString(query.fieldByName("R_TITLE").asString()));
}

// A header date day, month and year ("dd/mm/yy" with the year in full);
// "—" for day 0 of the calendar (30 December 1899), the value of a date
// that was not entered.
QString headerDate(double date)
{
    if (std::trunc(date) == 0)
        return QStringLiteral("—");
    return QString::fromStdString(plat::dayMonthYearToStr(date));
}

} // namespace

TSNAnalys::TSNAnalys() : TSNReportPlugin(kDescription, kVersion) {}

int32_t TSNAnalys::GenerateAndShow(bool print)
{
    if (!m_pAnkety)
        return 0;
    auto brandel = std::make_unique<TSNBrandel>();
    brandel->Generate(m_pAnkety);
    std::unique_ptr<TAnalysForm> form = LoadForm();
    SNShowAnalysReport(form.get(), print);
    return 0;
}

std::unique_ptr<TAnalysForm> TSNAnalys::LoadForm()
{
    auto form = std::make_unique<TAnalysForm>();
    loadSeries(form->ADOQuery1, "AnlsRpt", form->Series1);
    loadSeries(form->ADOQuery2, "AnlsRptG", form->BarSeries1);
    SetupMainFactor(form.get());
    SetupGroups(form.get());
    if (m_pAnkety) {
        ISNPersonalData* person = m_pAnkety->getPersonalData();
        form->QRNumber->setCaption(QString::number(person->getNum()));
        form->QRFIO->setCaption(QString::fromStdString(person->getFIO()));
        form->QRBirthdate->setCaption(headerDate(person->getBirthDate()));
        form->QRDate->setCaption(headerDate(person->getDateOpr()));
        form->QRTime->setCaption(QString::fromStdString(person->getTimeOpr()));
    }
    return form;
}

void TSNAnalys::SetupMainFactor(TAnalysForm* form)
{
    SNSetSymmetricRange(form->QRDBChart1, form->Series1);
}

void TSNAnalys::SetupGroups(TAnalysForm* form)
{
    SNSetSymmetricRange(form->QRDBChart2, form->BarSeries1);
}

void SNShowAnalysReport(TAnalysForm* form, bool print)
{
    plat::outputReport(print ? plat::ReportAction::Print : plat::ReportAction::Preview, kDescription, "Brandel",
                       [form](QPrinter& printer) { form->QRReport->print(printer); });
}

// ---------------------------------------------------------------------------
// Exports

SONARIS_EXPORT void _CreateInstance(ISNUnknown** out)
{
    if (!out)
        return;
    plat::CoInitialize(nullptr);
    *out = static_cast<ISNUnknown*>(new TSNAnalys);
    SNOpenModule(SNModuleFolder());
}

SONARIS_EXPORT void _FreeInstance(ISNUnknown* object)
{
    // The connection, COM and the object are released also when a drop
    // fails; the error goes on to the program afterwards.
    const std::exception_ptr failure =
        SNDropWorkTables({{"AnlsRpt.dbf", "ANLSRPT"}, {"AnlsRptG.dbf", "ANLSRPTG"}});
    SNCloseModule();
    plat::CoUninitialize();
    delete static_cast<TSNAnalys*>(object);
    if (failure)
        std::rethrow_exception(failure);
}
