/*
 * TSNPatient is the patient report plug-in: Install and Uninstall run the registration tool for
 * the server library, and GenerateAndShow creates the ISNLumeto server, fills it through Prepare,
 * then prints or previews. Prepare ends with CalcGroups, CalcGraphic and CalcRisk in that order,
 * because the last two read the per-group vectors that CalcGroups fills. CalcGroups compares each
 * food group's daily grams with the standard diet row; CalcRisk turns those figures and the
 * questionnaire's nutrient values into eight risk levels, sent to the server and written to a
 * result file.
 */
#include "Sncorvina.h"

#include <cstring>
#include <string>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "Definitions.h"
#include "ISNLumeto.h"
#include "Lumetogroups.h"
#include "SNFoodAnswer.h"
#include "SNModule.h"
#include "Sndatamodule.h"
#include "Snchemistry2.h"
#include "Snfilter.h"
#include "Snillnessrisks.h"
#include "Snimtevaluate.h"
#include "Snresultfile.h"
#include "platform/core/DateTime.h"
#include "platform/core/Utf16.h"
#include "platform/ui/MessageBox.h"
#include "snPatientValues.h"
#include "ufmDietQuestion.h"

namespace {

// Used to average the week from five work days and two weekend days.
constexpr long double kOneSeventh = 1.0L / 7.0L;

const char* const kServerMissing =
    "Произошла ошибка при попытке обратиться к отчету.Возможно, библиотека отчета установлена не правильно. Для "
    "устранения этойошибки требуется переустановка библиотеки отчета пациента.";

const char* const kUnderestimated =
    "ВЫ НЕДООЦЕНИВАЕТЕ СВОЕ ПИТАНИЕ ИЛИ ПЕРЕОЦЕНИВАЕТЕ УРОВЕНЬ ФИЗИЧЕСКОЙ АКТИВНОСТИ!\r\nПРОВЕРЬТЕ РЕЗУЛЬТАТЫ "
    "ОТВЕТОВ В РАЗДЕЛАХ ФИЗИЧЕСКАЯ АКТИВНОСТЬ И ПОТРЕБЛЕНИЕ ПИЩИ.\r\n\r\nХОТИТЕ ПРОВЕРИТЬ?";

// The standard diet the chart compares with.
const char* const kStandardTitle = "Стандарт на 2100 ккал";

// Texts go to the server as zero-terminated UTF-16, alive during the call.
std::u16string serverText(const std::string& text)
{
    return plat::utf8ToUtf16(text);
}

} // namespace

// The root is g_szFolder up to its last "/": "/opt/app/plugins" gives "/opt/app", and a folder
// without "/" gives ".". The tool starts detached with the plug-in folder as its working
// directory; the result tells only whether it started.
bool SNStartRegSvr32(const std::vector<std::string>& arguments)
{
    // The tools sit in the installation's root, one level above the
    // plug-in folder.
    std::string root = g_szFolder.substr(0, g_szFolder.find_last_of('/') == std::string::npos
                                                ? 0
                                                : g_szFolder.find_last_of('/'));
    QString program = QString::fromStdString((root.empty() ? std::string(".") : root) + "/regsvr32");
    QStringList args;
    for (const std::string& a : arguments)
        args << QString::fromStdString(a);
    return QProcess::startDetached(program, args, QString::fromStdString(g_szFolder));
}

TSNPatient::TSNPatient()
    : TSNReportPlugin(g_PatientReportName, "1.0"), m_pDataModule(std::make_unique<TDataModule1>())
{
}

TSNPatient::~TSNPatient() = default;

void* TSNPatient::FindInterface(const char* name)
{
    // Only IID_ISNReportEx is answered; any other name gives null.
    return std::strcmp(name, IID_ISNReportEx) == 0 ? static_cast<ISNReportEx*>(this) : nullptr;
}

int32_t TSNPatient::Install()
{
    // The base installation runs first; the tool's start result is ignored and 0 is returned.
    TSNReportPlugin::Install();
    SNStartRegSvr32({"/s", g_LumetoLibrary});
    return 0;
}

int32_t TSNPatient::Uninstall()
{
    TSNReportPlugin::Uninstall();
    SNStartRegSvr32({"/u", "/s", g_LumetoLibrary});
    return 0;
}

int32_t TSNPatient::GenerateAndShow(bool print)
{
    plat::ComPtr<ISNLumeto> server;
    // A missing or unregistered server is reported to the user and ends with E_FAIL.
    if (plat::FAILED(server.createInstance(CLSID_Lumeto, IID_ISNLumeto, nullptr, plat::CLSCTX_ALL))) {
        plat::messageBox(nullptr, kServerMissing, g_PatientReportName, plat::MB_OK | plat::MB_ICONERROR);
        return E_FAIL;
    }
    // A failed Prepare returns E_FAIL without a message of its own.
    if (!Prepare(server.get()))
        return E_FAIL;
    if (print)
        server->Print();
    else
        server->Preview();
    return S_OK;
}

bool TSNPatient::Prepare(ISNLumeto* server)
{
    // Without a questionnaire there is no report to prepare.
    if (!m_pAnkety)
        return false;
    int filter = Filter();
    // -1 means the user chose to go back and check the answers.
    if (filter == -1)
        return false;
    server->setFilter(filter);

    ISNPersonalData* personal = m_pAnkety->getPersonalData();
    ISNAntropometry* antropometry = m_pAnkety->getAntropometry();
    ISNPhisicActivity* activity = m_pAnkety->getPhisicActivity();

    server->setNum(personal->getNum());
    // The UTF-16 copies are kept in locals so their buffers outlive the calls that receive them.
    std::u16string fio = serverText(personal->getFIO());
    server->setFIO(fio.c_str());
    std::u16string dateOpr = serverText(plat::fullDateToStr(personal->getDateOpr()));
    server->setDateOpr(dateOpr.c_str());
    // The age goes out as its lower 16 bits without sign (-1 is 65535).
    server->setAge(static_cast<int32_t>(static_cast<uint16_t>(CalcAge(personal->getBirthDate()))));
    float weight = antropometry->getWeight();
    server->setImt(TSNImtEvaluate(antropometry->getHeight(), weight).getImt());
    float coef[2] = {0.0f, 0.0f};
    activity->CalcCoefficients(coef);
    // Coefficients 1.4 for work days and 2.1 for the weekend give (1.4 × 5 + 2.1 × 2) / 7 = 1.6.
    server->setActivityCoef(
        static_cast<float>((static_cast<long double>(coef[0]) * 5 + static_cast<long double>(coef[1]) * 2) * kOneSeventh));

    CalcGroups();
    CalcGraphic(server);
    CalcRisk(server);
    return true;
}

// Returns 0 when the answers are not underestimated or the form's exec returns 1; otherwise asks
// the user: Yes gives -1 and No gives 1.
int TSNPatient::Filter()
{
    int result = 0;
    auto filter = std::make_unique<TSNFilter>(m_pAnkety, g_szFolder);
    if (filter->isUnderestimated()) {
        auto form = std::make_unique<TFilterFrm>();
        if (form->exec() != 1) {
            int answer = plat::messageBox(nullptr, kUnderestimated, "Sonaris", plat::MB_YESNO | plat::MB_ICONINFORMATION);
            result = answer == plat::IDYES ? -1 : 1;
        }
    }
    return result;
}

void TSNPatient::CalcGroups()
{
    // The data module's query is reused, so it is closed and reconnected to g_pConnection before
    // each new select.
    plat::DbQuery& query = m_pDataModule->ADOQuery1;
    query.close();
    query.setConnection(g_pConnection);
    query.clearSql();
    query.addSql(std::string("select * from standart where TITLE = '") + kStandardTitle + "'");
    query.open();
    // Standard grams come from the first row with that title.
    query.first();

    // The vectors are reset to one entry per group on every call.
    m_vStandard.assign(SN_LUMETO_GROUP_COUNT, 0.0f);
    m_vConsumed.assign(SN_LUMETO_GROUP_COUNT, 0.0f);
    m_vDeviation.assign(SN_LUMETO_GROUP_COUNT, 0);

    for (int group = 0; group < SN_LUMETO_GROUP_COUNT; ++group) {
        const int32_t* list = g_LumetoGroupLists[group];
        float consumed = 0.0f;
        float standard = 0.0f;
        // list[0] is the count; foods are numbered from 1, so answer indexes are food - 1.
        for (int32_t k = 1; k <= list[0]; ++k) {
            int32_t food = list[k];
            SNFoodAnswer answer = readFoodAnswer(m_pAnkety, food - 1);
            // A day's share of the yearly times first, then the portion,
            // each step rounded to a float.
            float perDay = static_cast<float>(answer.timesPerYear / 365.0L);
            // A food eaten 730 times a year is 2 times a day; with a 150 g portion that is 300 g.
            float grams = static_cast<float>(static_cast<long double>(answer.portion) * perDay);
            consumed = static_cast<float>(static_cast<long double>(consumed) + grams);
            // The standard for a food is the row's "Q<food>C" column, e.g. Q64C for food 64.
            float standardGrams = static_cast<float>(query.fieldByName("Q" + std::to_string(food) + "C").asFloat());
            standard = static_cast<float>(static_cast<long double>(standard) + standardGrams);
        }
        m_vStandard[group] = standard;
        m_vConsumed[group] = consumed;
        // Percent deviation from the standard: 300 g consumed against 400 g gives 300 × 100 / 400
        // - 100 = -25. A standard whose SNTrunc is 0 gives 0 instead of a division.
        m_vDeviation[group] =
            SNTrunc(standard) == 0 ? 0 : SNTrunc(static_cast<long double>(consumed) * 100 / standard - 100);
    }
    query.close();
}

void TSNPatient::CalcGraphic(ISNLumeto* server)
{
    server->setGraphicCount(SN_LUMETO_GROUP_COUNT);
    // at() throws when CalcGroups has not filled the vector.
    for (int group = 0; group < SN_LUMETO_GROUP_COUNT; ++group)
        server->setGraphicValue(group, m_vDeviation.at(group));
}

void TSNPatient::CalcRisk(ISNLumeto* server)
{
    TSNChemistry2 chem;
    chem.setFolder(g_szFolder);
    // Nutrient values come from the chemistry table in the plug-in folder for this questionnaire.
    chem.setTable(g_ChemBaseTable);
    chem.setAnkety(m_pAnkety);
    TSNPatientValues values(&chem, m_pAnkety);
    TSNIllnessRisks risks;

    ISNPersonalData* personal = m_pAnkety->getPersonalData();
    TSNResultFile file(m_pDataModule->XMLDocument);
    // The result file is begun before the first result is added.
    file.Begin(personal);

    // Bread, fats and confectionery are groups 0, 9 and 10 and enter as percent deviations.
    const int32_t bread = m_vDeviation.at(0);
    const int32_t fats = m_vDeviation.at(9);
    const int32_t confectionery = m_vDeviation.at(10);
    // Vegetables and fruit, groups 3 and 4, and milk, group 5, enter as grams consumed per day,
    // not as deviations.
    const int32_t vegetablesAndFruit =
        SNTrunc(static_cast<long double>(m_vConsumed.at(4)) + static_cast<long double>(m_vConsumed.at(3)));
    const int32_t milk = SNTrunc(m_vConsumed.at(5));

    SNRiskLevel level = risks.CalcObesityRisk(confectionery, fats, values.getCaloriesExcess(),
                                              values.getFatPercent(), values.getSfaPercent());
    server->setObesityRisk(level);
    file.AddResult(SN_ILLNESS_OBESITY, level);

    level = risks.CalcDiabetesRisk(confectionery, fats, values.getImt(), values.getCaloriesExcess(),
                                   values.getFatPercent(), values.getSfaPercent(), values.getAdsugPercent());
    server->setDiabetesRisk(level);
    file.AddResult(SN_ILLNESS_DIABETES, level);

    level = risks.CalcCardioRisk(vegetablesAndFruit, confectionery, fats, values.getImt(),
                                 values.getCaloriesExcess(), values.getFatPercent(), values.getSfaPercent(),
                                 values.getAdsugPercent(), values.getChol());
    server->setCardioRisk(level);
    file.AddResult(SN_ILLNESS_CARDIO, level);

    level = risks.CalcOsteoporosisRisk(vegetablesAndFruit, milk, values.getCalcium());
    server->setOsteoporosisRisk(level);
    file.AddResult(SN_ILLNESS_OSTEOPOROSIS, level);

    level = risks.CalcHypovitCRisk(vegetablesAndFruit, values.getVitamC());
    server->setHypovitCRisk(level);
    file.AddResult(SN_ILLNESS_HYPOVIT_C, level);

    level = risks.CalcHypovitBRisk(bread, values.getVitamB1(), values.getVitamB2(), values.getNiacin());
    server->setHypovitBRisk(level);
    file.AddResult(SN_ILLNESS_HYPOVIT_B, level);

    // Vitamin A is passed as a float.
    level = risks.CalcPolyhypovitRisk(values.getVitamC(), values.getVitamB1(), values.getVitamB2(),
                                      values.getNiacin(), static_cast<float>(values.getVitamA()));
    server->setPolyhypovitRisk(level);
    file.AddResult(SN_ILLNESS_POLYHYPOVIT, level);

    level = risks.CalcMalnutritionRisk(values.getImt());
    server->setMalnutritionRisk(level);
    file.AddResult(SN_ILLNESS_MALNUTRITION, level);

    // Saved after all eight results have been added.
    file.Save(personal);
}
