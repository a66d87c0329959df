/*
 * The base-report plug-in opens its dialog and builds the report work tables from the
 * questionnaire. It copies their rows and the patient's derived values to the report server in
 * g_cptrReport, which then prints or previews them. Generate builds the report tables on its first
 * successful call only, rebuilds the analysis tables on every call and sends in a fixed order.
 * GenerateAndShow adds the show flags. Export fills a REPORT_EXPORT record for a given
 * questionnaire from the nutrient table, without the server.
 */
#include "Snbasereport.h"

#include <QApplication>
#include <QMainWindow>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "ISNBaseReport.h"
#include "SNAssert.h"
#include "SNModule.h"
#include "Snbrandel.h"
#include "Snimtevaluate.h"
#include "Snosnobmen.h"
#include "Snreport.h"
#include "TesmarModule.h"
#include "platform/core/Convert.h"
#include "platform/core/DateTime.h"
#include "platform/core/Utf16.h"
#include "platform/dbase/Database.h"
#include "platform/ui/MessageBox.h"
#include "ufmBaseForm.h"

namespace {

const char kDescription[] = "Базовый отчет";
const char kVersion[] = "2.0";
// The nutrient fields of the export record, in the order of the reported
// rows of the table Base (rows 1 to 25 of CHEMRPT).
constexpr int kExportNutrients = 25;

// A server text: UTF-16, held for the duration of the call.
std::u16string wide(const std::string& utf8)
{
    // Callers pass c_str() of the returned temporary; it stays valid until the end of the full
    // expression, that is, through the server call.
    return plat::utf8ToUtf16(utf8);
}

// The dates go to the server day, month and year ("dd/mm/yy" with the
// year in full, so that no century is lost): the server prints them and
// reads the birth date back whatever the settings' order.
std::string dateText(double value)
{
    return plat::dayMonthYearToStr(value);
}

// "select * from <table>" opened on the plug-in's connection.
std::unique_ptr<plat::DbQuery> openTable(const char* table)
{
    auto query = std::make_unique<plat::DbQuery>(g_pConnection);
    query->setSql(std::string("select * from ") + table);
    query->open();
    return query;
}

float floatField(plat::DbQuery& query, const char* name)
{
    // Narrowed to float for the server's float arguments.
    return static_cast<float>(query.fieldByName(name).asFloat());
}

} // namespace

QWidget* SNMainWindow(QApplication* application)
{
    if (!application)
        return nullptr;
    // The active window's top-level window is preferred. Otherwise the first visible main window
    // in topLevelWidgets order is used, else none.
    if (QWidget* active = QApplication::activeWindow())
        return active->window();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(widget) && widget->isVisible())
            return widget;
    return nullptr;
}

TSNBaseReport::TSNBaseReport() : TSNReportPlugin(kDescription, kVersion) {}

TSNBaseReport::~TSNBaseReport()
{
    // The host closes the dialog before freeing the instance. Should it
    // not have, the dialog must not outlive the code of this library.
    delete m_pBaseForm.data();
}

void* TSNBaseReport::FindInterface(const char* name)
{
    // Names are compared as C strings; any other name gives nullptr.
    if (std::strcmp(name, IID_ISNReportDialog) == 0)
        return static_cast<ISNReportDialog*>(this);
    if (std::strcmp(name, IID_ISNExport) == 0)
        return static_cast<ISNExport*>(this);
    return nullptr;
}

int32_t TSNBaseReport::Open(QApplication* application)
{
    // The dialog is created once and reused across Open calls until Close deletes it.
    if (!m_pBaseForm)
        m_pBaseForm = new TBaseForm(SNMainWindow(application), this, m_pAnkety);
    // exec is modal, so m_bDialogOpen is set only after the dialog has returned.
    m_pBaseForm->exec();
    m_bDialogOpen = true;
    return 0;
}

int32_t TSNBaseReport::Close()
{
    // Returns 1 when no dialog exists.
    if (!m_pBaseForm)
        return 1;
    m_pBaseForm->close();
    delete m_pBaseForm.data();
    m_pBaseForm = nullptr;
    m_bDialogOpen = false;
    return 0;
}

bool TSNBaseReport::isDialogOpen()
{
    return m_bDialogOpen;
}

bool TSNBaseReport::Generate()
{
    if (!m_pAnkety)
        return false;
    // Once m_bTablesBuilt is set, later calls reuse the tables of the first build.
    if (!m_bTablesBuilt) {
        TSNReport report;
        report.setStandard(m_strStandard);
        report.Build(m_pAnkety);
    }
    // Without a server the tables are built all the same; nothing is sent.
    ISNBaseReport* server = g_cptrReport.get();
    if (server) {
        SendPersonalValues(server);
        SendFoods(server);
        SendFrequencies(server);
        SendNutrients(server);
    }
    {
        // Unlike the report tables, the analysis tables are rebuilt on every call, before
        // SendAnalysis reads AnlsRpt.
        TSNBrandel analysis;
        analysis.Generate(m_pAnkety);
    }
    if (server)
        SendAnalysis(server);
    m_bTablesBuilt = true;
    return true;
}

void TSNBaseReport::SendPersonalValues(ISNBaseReport* server)
{
    ISNPersonalData* person = m_pAnkety->getPersonalData();
    ISNAntropometry* body = m_pAnkety->getAntropometry();

    server->setNum(person->getNum());
    server->setBirthDate(wide(dateText(person->getBirthDate())).c_str());
    server->setFIO(wide(person->getFIO()).c_str());
    server->setDateOpr(wide(dateText(person->getDateOpr())).c_str());
    server->setMale(person->getSex() == "М" ? 1 : 0);
    server->setHeight(body->getHeight());
    server->setWeight(body->getWeight());
    server->setBedro(body->getBedro());
    server->setTalia(body->getTalia());
    // The same index TSNPatientValues::getImt gives for this height and weight.
    server->setImt(TSNImtEvaluate(body->getHeight(), body->getWeight()).getImt());

    float coefficients[2] = {0.0f, 0.0f};
    m_pAnkety->getPhisicActivity()->CalcCoefficients(coefficients);
    server->setWorkCoef(coefficients[0]);
    server->setWeekendCoef(coefficients[1]);

    float down = 0.0f;
    float up = 0.0f;
    TSNOsnObmen(person->getBirthDate(), person->getSex(), body->getWeight()).getOsnObmen(down, up);
    // The fraction is dropped: a bound of 1626.9 is sent as 1626.
    server->setOsnObmenDown(plat::truncToInt32(down));
    server->setOsnObmenUp(plat::truncToInt32(up));

    // Each need is rounded to a float before it is truncated.
    auto need = [](float coefficient, float bound) {
        // With a coefficient of 1.4f (slightly below 1.4) and a bound of 1960, the exact product
        // is about 2743.99995. It rounds to the float 2744 and is sent as 2744, where Export's
        // unrounded truncation gives 2743.
        return plat::truncToInt32(static_cast<float>(static_cast<long double>(coefficient) * bound));
    };
    server->setEnergPotrWorkUp(need(coefficients[0], up));
    server->setEnergPotrWorkDown(need(coefficients[0], down));
    server->setEnergPotrWeekendUp(need(coefficients[1], up));
    server->setEnergPotrWeekendDown(need(coefficients[1], down));
}

void TSNBaseReport::SendFoods(ISNBaseReport* server)
{
    auto query = openTable("report");
    // The count goes before the rows; rows are numbered from 0 in query order.
    server->setProductCount(query->recordCount());
    int32_t row = 0;
    for (query->first(); !query->eof(); query->next(), ++row)
        server->setProduct(row, wide(query->fieldByName("R_PRODUCT").asString()).c_str(),
                           floatField(*query, "R_AVG"));
    // Without a standard, neither the title nor the R_STAND figures are sent.
    if (m_strStandard.empty())
        return;
    // The title of the standard the R_STAND figures were built from.
    server->setStandardTitle(wide(m_strStandard).c_str());
    // Restarting at row 0 keeps each standard figure on its product's row.
    row = 0;
    for (query->first(); !query->eof(); query->next(), ++row)
        server->setProductStandard(row, floatField(*query, "R_STAND"));
}

void TSNBaseReport::SendFrequencies(ISNBaseReport* server)
{
    auto query = openTable("brFreq");
    server->setFreqCount(query->recordCount());
    int32_t row = 0;
    for (query->first(); !query->eof(); query->next(), ++row)
        server->setFreq(row, wide(query->fieldByName("GROUP_NAME").asString()).c_str(),
                        floatField(*query, "FREQ"));
}

void TSNBaseReport::SendNutrients(ISNBaseReport* server)
{
    // Column GRk is sent as group index k - 1.
    static const char* const kGroupColumns[10] = {"GR1", "GR2", "GR3", "GR4", "GR5",
                                                  "GR6", "GR7", "GR8", "GR9", "GR10"};
    auto query = openTable("chemrpt");
    server->setChemCount(query->recordCount());
    int32_t row = 0;
    for (query->first(); !query->eof(); query->next(), ++row) {
        const std::string title = query->fieldByName("TITLE").asString();
        const float total = floatField(*query, "ALL_GR");
        float shares[10];
        // The ten shares are collected first and sent after the row's total and title.
        for (int group = 0; group < 10; ++group)
            shares[group] = floatField(*query, kGroupColumns[group]);
        server->setChem(row, total, wide(title).c_str());
        for (int32_t group = 0; group < 10; ++group)
            server->setChemGroup(row, group, shares[group]);
    }
}

void TSNBaseReport::SendAnalysis(ISNBaseReport* server)
{
    // Reads the analysis rows TSNBrandel has just written.
    auto query = openTable("AnlsRpt");
    server->setAnalysCount(query->recordCount());
    int32_t row = 0;
    for (query->first(); !query->eof(); query->next(), ++row)
        server->setAnalys(row, wide(query->fieldByName("R_TITLE").asString()).c_str(),
                          floatField(*query, "R_VALUE"));
}

int32_t TSNBaseReport::GenerateAndShow(bool print)
{
    // Generate's result is not checked: without a questionnaire nothing is built, yet the server
    // is still asked to show.
    Generate();
    // Without a server the assertion asks the operator first. Unless Yes throws, the call returns
    // 0 without showing anything.
    SN_ASSERTE(g_cptrReport);
    ISNBaseReport* server = g_cptrReport.get();
    if (!server)
        return 0;
    server->setShowAntropometry(m_bShowAntropometry);
    server->setShowEnergy(m_bShowEnergy);
    server->setShowFood(m_bShowFood);
    server->setShowFrequency(m_bShowFrequency);
    server->setShowChemistry(m_bShowChemistry);
    server->setShowAnalys(m_bShowAnalys);
    // The standard section is shown exactly when SendFoods sent the R_STAND figures.
    server->setShowStandard(m_strStandard.empty() ? 0 : 1);
    if (print)
        server->Print();
    else
        server->Preview();
    return 0;
}

int32_t TSNBaseReport::Export(const ISNAnkety* constAnkety, REPORT_EXPORT* record)
{
    REPORT_EXPORT local;
    // The questionnaire's getters are not const; Export only reads.
    ISNAnkety* ankety = const_cast<ISNAnkety*>(constAnkety);
    // A null questionnaire yields a default-constructed record.
    if (!ankety) {
        if (record)
            *record = local;
        return 0;
    }

    ISNPersonalData* person = ankety->getPersonalData();
    ISNAntropometry* body = ankety->getAntropometry();
    local.NUMBER = person->getNum();
    local.FIO = person->getFIO();
    local.BIRTHDATE = person->getBirthDate();
    local.SEX = person->getSex();
    local.HEIGHT = body->getHeight();
    local.WEIGHT = body->getWeight();
    local.TALIA = body->getTalia();
    local.BEDRO = body->getBedro();

    float coefficients[2] = {0.0f, 0.0f};
    ankety->getPhisicActivity()->CalcCoefficients(coefficients);
    float down = 0.0f;
    float up = 0.0f;
    TSNOsnObmen(local.BIRTHDATE, local.SEX, local.WEIGHT).getOsnObmen(down, up);
    // The exact product of the two floats, truncated with no rounding to
    // a float in between (the report rounds first, so the two may differ
    // by 1).
    auto need = [](float coefficient, float bound) {
        return plat::truncToInt32(static_cast<long double>(coefficient) * bound);
    };
    local.EnergPotrWorkDown = need(coefficients[0], down);
    local.EnergPotrWorkUp = need(coefficients[0], up);
    local.EnergPotrWeekendDown = need(coefficients[1], down);
    local.EnergPotrWeekendUp = need(coefficients[1], up);

    {
        // Only the nutrient table is built here, into chemrpt, the table SendNutrients also reads.
        TSNReport report;
        report.BuildChemTable(ankety);
    }
    auto query = openTable("chemrpt");
    query->first();
    const int count = query->recordCount();
    // Rows are matched to fields by position. Any other count shows a message and returns 0 with
    // the record untouched.
    if (count != kExportNutrients) {
        plat::showMessage("Ошибка при экспорте!!! " + std::to_string(count));
        return 0;
    }
    float* const nutrients[kExportNutrients] = {
        &local.CALORIES, &local.PROTEIN,  &local.FAT,      &local.SFA,      &local.PUFA,
        &local.N6_PUFA,  &local.N3_PUFA,  &local.CHOL,     &local.SUGAR,    &local.ADSUG,
        &local.STARCH,   &local.CARBOHYD, &local.CELLULOS, &local.SODIUM,   &local.POTASSM,
        &local.CALCIUM,  &local.MAGNESM,  &local.PHOSFATZ, &local.IRON,     &local.RETINOL,
        &local.VITAM_B1, &local.VITAM_B2, &local.NIACIN,   &local.VITAM_C,  &local.ETHANOL,
    };
    // Row k's ALL_GR fills the k-th field: row 1 CALORIES through row 25 ETHANOL.
    for (float* nutrient : nutrients) {
        *nutrient = floatField(*query, "ALL_GR");
        query->next();
    }
    query->close();
    if (record)
        *record = local;
    return 0;
}
