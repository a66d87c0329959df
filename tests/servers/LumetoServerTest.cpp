// The patient report server: registered through regsvr32 from the patient
// report plug-in's folder, created for one report, fed in the plug-in's
// order and laid out as a PDF in the SONARIS_REPORT_PDF folder.
#include <gtest/gtest.h>

#include <array>

#include "ISNLumeto.h"
#include "PdfText.h"
#include "ServerTestSupport.h"
#include "platform/com/Com.h"
#include "platform/core/Utf16.h"
#include "platform/registry/Registry.h"

using namespace plat;
using namespace servertest;
using testsupport::collapseBlanks;
using testsupport::pdfText;

namespace {

// Each default value here shows up in the report that
// PreviewWritesTheReportWithTheChartAndTheRisks expects. The other tests change only the field
// they are about, so every other line of the header stays as it is in that report.
struct Patient {
    int32_t filter = 0;
    int32_t num = 4321;
    std::string fio = "Кузнецов Иван Ильич";
    std::string dateOpr = "17.06.2010";
    int32_t age = 29;
    // The test expects the body mass index to print with one decimal and a comma ("23,4") and the
    // coefficient with two ("1,31").
    float imt = 23.4375f;
    float coef = 1.3142858f;
    // Each entry is printed with its sign and a per-cent sign in the chart row of the same index:
    // index 0 is "Хлеб" and index 10, the last of the eleven, is "Сахар и конд. изд".
    std::vector<int32_t> deviations = {-18, 5, 0, -100, 49, 12, 300, -40, 7, 25, 180};
    // One code per disease, in the order send() passes them. The test expects 0 to print "низкий",
    // 1 "средний", 2 "высокий" and 3 "не определен".
    std::array<uint8_t, 8> risks = {2, 1, 0, 3, 0, 1, 3, 0};
};

// The plug-in's order: filter, personal values, the chart, the risks, then
// Preview or Print.
HRESULT send(ISNLumeto* s, const Patient& p, bool print = false)
{
    s->setFilter(p.filter);
    s->setNum(p.num);
    // The UTF-16 temporary lives until the end of the full expression, so the pointer stays valid
    // for the whole call.
    s->setFIO(utf8ToUtf16(p.fio).c_str());
    s->setDateOpr(utf8ToUtf16(p.dateOpr).c_str());
    s->setAge(p.age);
    s->setImt(p.imt);
    s->setActivityCoef(p.coef);
    // The count goes before the values. CallsOutsideTheChartAreRefused shows that an index at or
    // past the count gets E_INVALIDARG.
    s->setGraphicCount(int32_t(p.deviations.size()));
    for (size_t i = 0; i < p.deviations.size(); ++i)
        s->setGraphicValue(int32_t(i), p.deviations[i]);
    s->setObesityRisk(p.risks[0]);
    s->setDiabetesRisk(p.risks[1]);
    s->setCardioRisk(p.risks[2]);
    s->setOsteoporosisRisk(p.risks[3]);
    s->setHypovitCRisk(p.risks[4]);
    s->setHypovitBRisk(p.risks[5]);
    s->setPolyhypovitRisk(p.risks[6]);
    s->setMalnutritionRisk(p.risks[7]);
    // Preview is the default. Both calls are expected to return S_OK and to leave exactly one new
    // PDF.
    return print ? s->Print() : s->Preview();
}

// pdftotext may or may not see the narrow blank before a per-cent sign.
std::string percentsJoined(std::string text)
{
    // Erases the blank of one " %" at a time and searches again from the start, so "−18 %" and
    // "−18%" end up the same.
    for (size_t at; (at = text.find(" %")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

bool has(const std::string& text, const std::string& what)
{
    // Both sides are normalised the same way, so the expected strings can keep their blanks before
    // "%".
    return percentsJoined(text).find(percentsJoined(what)) != std::string::npos;
}

class LumetoServer : public ::testing::Test {
protected:
    // The fixture builds scope before SetUp runs, so the registration goes into the temporary
    // registry. A non-zero exit code stops the test before any instance is created.
    void SetUp() override { ASSERT_EQ(regsvr32("Corvina", "Lumeto.so"), 0); }
    // Returns the text of the one Lumeto-*.pdf written since the previous call. When there is no
    // such file, the result is empty and the test fails.
    std::string next() { return scope.nextPdfText("Lumeto"); }
    ServerScope scope;
};

} // namespace

TEST_F(LumetoServer, RegistrationWritesTheClassKeyWithTheLibrarysFullName)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey("\\Software\\Classes\\CLSID\\{BAF5FE5F-4B08-4CC2-8B6F-460A43B79C71}\\InprocServer32", false))
        << scope.registry.text();
    // regsvr32 was given only the bare library name, run from its folder, yet the default value
    // must hold the absolute path under stage().
    EXPECT_EQ(reg.readString(""), stage() + "/Corvina/Lumeto.so");
}

TEST_F(LumetoServer, PreviewWritesTheReportWithTheChartAndTheRisks)
{
    {
        ComPtr<ISNLumeto> server;
        ASSERT_EQ(server.createInstance(CLSID_Lumeto, IID_ISNLumeto), S_OK);
        ASSERT_EQ(send(server.get(), Patient()), S_OK);
    } // released when the report is done, as the plug-in does
    // The PDF is looked up only after the instance has been released at the end of the block
    // above.
    const std::string text = next();
    for (const char* expected : {
             "Отчет пациента", "Номер истории болезни: 4321", "Фамилия, имя, отчество: Кузнецов Иван Ильич",
             "Дата опроса: 17.06.2010", "Возраст, лет: 29", "Индекс массы тела, кг/м²: 23,4",
             "Средний коэффициент физической активности: 1,31",
             "Отклонение потребления групп продуктов от стандарта, %",
             "Хлеб −18 %", "Крупы и макароны 5 %", "Картофель 0 %", "Овощи −100 %", "Фрукты 49 %", "Молоко 12 %",
             "Мясо 300 %", "Рыба −40 %", "Яйца 7 %", "Жиры 25 %", "Сахар и конд. изд 180 %",
             "Риск заболеваний, связанных с питанием", "Ожирение высокий", "Сахарный диабет II типа средний",
             "Сердечно-сосудистые заболевания низкий", "Остеопороз не определен",
             "Недостаточность витамина C низкий", "Недостаточность витаминов группы B средний",
             "Полигиповитаминоз не определен", "Недостаточность питания низкий", "Страница 1 из 1"})
        EXPECT_TRUE(has(text, expected)) << expected << "\n" << text;
    // With filter 0 the report must carry no warning; the next test shows that filter 1 adds one.
    EXPECT_FALSE(has(text, "Внимание")) << text;
}

TEST_F(LumetoServer, TheUnderReportingResultAddsAWarningAndPrintWritesAPdfToo)
{
    struct Case {
        int32_t filter;
        bool print;
        bool warned;
    };
    // Covers both filter values with both Preview and Print, in mixed order. Each case uses a
    // fresh instance and must leave exactly one new PDF, so Print writes a file just as Preview
    // does.
    const Case cases[] = {{0, false, false}, {1, false, true}, {1, true, true}, {0, true, false}};
    int n = 0;
    for (const Case& c : cases) {
        ComPtr<ISNLumeto> server;
        ASSERT_EQ(server.createInstance(CLSID_Lumeto, IID_ISNLumeto), S_OK);
        Patient p;
        p.filter = c.filter;
        ASSERT_EQ(send(server.get(), p, c.print), S_OK);
        // n numbers the cases, from 1, for the failure messages.
        ++n;
        const std::string text = next();
        EXPECT_EQ(has(text, "Внимание: по ответам анкеты потребление энергии ниже расчетных энерготрат."), c.warned)
            << n << "\n" << text;
        EXPECT_TRUE(has(text, "Кузнецов Иван Ильич")) << n;
    }
}

TEST_F(LumetoServer, ValuesLeftUnsentAndOddLevelsAreShownAsSuch)
{
    ComPtr<ISNLumeto> server;
    ASSERT_EQ(server.createInstance(CLSID_Lumeto, IID_ISNLumeto), S_OK);
    // Only the name, which is empty, and one risk code are sent. The test expects an empty name to
    // print "Нет данных." and the unsent obesity risk to print a dash.
    server->setFIO(u"");
    server->setCardioRisk(7);
    ASSERT_EQ(server->Preview(), S_OK);
    const std::string text = next();
    EXPECT_TRUE(has(text, "Нет данных.")) << text;
    EXPECT_TRUE(has(text, "Ожирение —")) << text;
    // Code 7 lies outside the 0–3 range of the risk codes, so it is expected as a dash followed by
    // the raw code.
    EXPECT_TRUE(has(text, "Сердечно-сосудистые заболевания — (код 7)")) << text;
}

TEST_F(LumetoServer, ValuesThatMeanNothingWasEnteredPrintAsADash)
{
    struct Case {
        const char* what;
        Patient patient;
        const char* printed;
        const char* notPrinted;
    };
    // Starts from the default Patient and applies one change, so each case differs from the full
    // report in one field only.
    auto with = [](auto change) {
        Patient p;
        change(p);
        return p;
    };
    const Case cases[] = {
        // A birth date of today reaches the server as 65535 (-1 in 16 bits).
        {"born today", with([](Patient& p) { p.age = 65535; }), "Возраст, лет: —", "65535"},
        {"born in the future", with([](Patient& p) { p.age = 65000; }), "Возраст, лет: —", "65000"},
        {"a baby", with([](Patient& p) { p.age = 0; }), "Возраст, лет: 0", "Возраст, лет: —"},
        {"no survey date", with([](Patient& p) { p.dateOpr = "30.12.1899"; }), "Дата опроса: —", "1899"},
        {"empty survey date", with([](Patient& p) { p.dateOpr = ""; }), "Дата опроса: —", "Дата опроса: Возраст"},
        {"no height", with([](Patient& p) { p.imt = 0; }), "Индекс массы тела, кг/м²: —", "кг/м²: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<ISNLumeto> server;
        ASSERT_EQ(server.createInstance(CLSID_Lumeto, IID_ISNLumeto), S_OK);
        ASSERT_EQ(send(server.get(), c.patient), S_OK);
        const std::string file = scope.nextPdf("Lumeto");
        // nextPdf gives only the path, so this reads page 1 and collapses its blanks here.
        const std::string first = testsupport::collapseBlanks(pdfText(file, 1, 1));
        EXPECT_TRUE(has(first, c.printed)) << first;
        EXPECT_FALSE(has(first, c.notPrinted)) << first;
        // The other header values stay as sent.
        EXPECT_TRUE(has(first, "Номер истории болезни: 4321")) << first;
    }
}

TEST_F(LumetoServer, CallsOutsideTheChartAreRefused)
{
    ComPtr<ISNLumeto> server;
    ASSERT_EQ(server.createInstance(CLSID_Lumeto, IID_ISNLumeto), S_OK);
    // Count 11 makes indices 0–10 valid.
    ASSERT_EQ(server->setGraphicCount(11), S_OK);
    struct Case {
        const char* what;
        HRESULT got;
        HRESULT expected;
    };
    // The braced list evaluates its calls in the order written, so all of them run before any
    // check. Index 10 is the only value accepted, so the refused calls are expected to change
    // nothing: row 0 prints 0 and row 10 prints 180.
    const Case cases[] = {
        {"index 11", server->setGraphicValue(11, 5), E_INVALIDARG},
        {"index -1", server->setGraphicValue(-1, 5), E_INVALIDARG},
        {"negative count", server->setGraphicCount(-1), E_INVALIDARG},
        {"null text", server->setDateOpr(nullptr), E_POINTER},
        {"slot 5", server->Reserved5(), E_NOTIMPL},
        {"slot 37", server->Reserved37(), E_NOTIMPL},
        {"index 10", server->setGraphicValue(10, 180), S_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    ASSERT_EQ(server->Preview(), S_OK);
    const std::string text = next();
    EXPECT_TRUE(has(text, "Хлеб 0 %")) << text;
    EXPECT_TRUE(has(text, "Сахар и конд. изд 180 %")) << text;
}

TEST_F(LumetoServer, ReferenceCountingAndUnregistration)
{
    {
        ComPtr<ISNLumeto> server;
        ASSERT_EQ(server.createInstance(CLSID_Lumeto, IID_ISNLumeto), S_OK);
        // The test expects exact counts: 1 held by server, 2 after AddRef, then 1 again.
        EXPECT_EQ(server->AddRef(), 2u);
        EXPECT_EQ(server->Release(), 1u);
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(server.queryInterface(IID_IUnknown, unknown), S_OK);
        // The IUnknown returned must be the very same pointer as the interface cast to IUnknown.
        EXPECT_EQ(unknown.get(), static_cast<IUnknown*>(server.get()));
        ComPtr<IUnknown> base;
        EXPECT_EQ(server.queryInterface(IID_IClassFactory, base), E_NOINTERFACE);
    }
    // Unregistering happens after the instance above is gone. After it, no key contains the CLSID
    // and creation fails as not registered.
    ASSERT_EQ(regsvr32("Corvina", "Lumeto.so", true), 0);
    EXPECT_EQ(scope.registry.text().find("BAF5FE5F"), std::string::npos) << scope.registry.text();
    ComPtr<ISNLumeto> none;
    EXPECT_EQ(none.createInstance(CLSID_Lumeto, IID_ISNLumeto), REGDB_E_CLASSNOTREG);
}
