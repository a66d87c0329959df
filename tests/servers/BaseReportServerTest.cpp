// The base report server: registered through regsvr32, created through
// COM, fed a report in the base report plug-in's order, and laid out as a
// PDF in the SONARIS_REPORT_PDF folder.
#include <gtest/gtest.h>

#include "ISNBaseReport.h"
#include "PdfText.h"
#include <fstream>
#include "ScriptedMessageBoxes.h"
#include "ServerTestSupport.h"
#include "platform/com/Com.h"
#include "platform/core/Utf16.h"
#include "platform/ui/MessageBox.h"
#include "platform/registry/Registry.h"

using namespace plat;
using namespace servertest;
using testsupport::collapseBlanks;
using testsupport::pdfText;

namespace {

// One food row: the average goes to setProduct and the standard to setProductStandard.
struct Product {
    std::string name;
    float avg;
    float standard;
};
// A nutrient row: its total, and ten group shares sent to setChemGroup with indexes 0 to 9.
struct Chem {
    std::string title;
    float total;
    float groups[10];
};
struct Named {
    std::string name;
    float value;
};

// One questionnaire's report as the plug-in sends it.
struct Report {
    // The defaults make a complete report with every section filled in; the tests change single
    // fields from here.
    int32_t num = 1234;
    std::string fio = "Петрова Анна Сергеевна";
    std::string birthDate = "15.06.80";
    std::string dateOpr = "17.06.10";
    bool male = false;
    int32_t height = 165, bedro = 102, talia = 78;
    // imt is printed to one decimal, as 26,6.
    float weight = 72.5f, imt = 26.629936f, workCoef = 1.5f, weekendCoef = 1.2f;
    int32_t osnDown = 1400, osnUp = 1600;
    int32_t workUp = 2400, workDown = 2100, weekendUp = 1920, weekendDown = 1680;
    std::vector<Product> products = {{"Хлеб ржаной", 224.79f, 150}, {"Каша овсяная", 59.84f, 0}, {"Морковь", 7.12f, 40}};
    std::string standard = "Стандарт на 2100 ккал";
    std::vector<Named> freqs = {{"Хлебобулочные изделия, каши, макароны", 2.5f}, {"Алкоголь", 0}};
    std::vector<Chem> chems = {{"Энергия, ккал", 2045.37f, {31.4f, 5.2f, 3.3f, 4.0f, 12.9f, 10.1f, 18.6f, 2.2f, 11.0f, 0}},
                               {"Белки, г", 78.2f, {20.0f, 3.1f, 2.4f, 1.0f, 2.0f, 0.1f, 41.5f, 9.0f, 20.9f, 0}}};
    // A negative analysis value is printed with a typographic minus, as −64.
    std::vector<Named> analyses = {{"Витамин C", -64}, {"Натрий", 138}};
    bool showAntropometry = true, showEnergy = true, showFood = true, showFrequency = true, showChemistry = true,
         showAnalys = true, showStandard = true;
};

// Sends the report in the plug-in's order, then Preview (or Print).
HRESULT send(ISNBaseReport* s, const Report& r, bool print = false)
{
    // Each string is converted to UTF-16 and passed by c_str; the temporary lives until the end of
    // the full call expression, so the pointer stays valid for that call.
    auto t = [](const std::string& text) { return utf8ToUtf16(text); };
    s->setNum(r.num);
    s->setBirthDate(t(r.birthDate).c_str());
    s->setFIO(t(r.fio).c_str());
    s->setDateOpr(t(r.dateOpr).c_str());
    s->setMale(r.male);
    s->setHeight(r.height);
    s->setWeight(r.weight);
    s->setBedro(r.bedro);
    s->setTalia(r.talia);
    s->setImt(r.imt);
    s->setWorkCoef(r.workCoef);
    s->setWeekendCoef(r.weekendCoef);
    s->setOsnObmenDown(r.osnDown);
    s->setOsnObmenUp(r.osnUp);
    s->setEnergPotrWorkUp(r.workUp);
    s->setEnergPotrWorkDown(r.workDown);
    s->setEnergPotrWeekendUp(r.weekendUp);
    s->setEnergPotrWeekendDown(r.weekendDown);
    // Each count is sent before its rows, because the server refuses row indexes at or beyond the
    // count it holds.
    s->setProductCount(int32_t(r.products.size()));
    for (size_t i = 0; i < r.products.size(); ++i)
        s->setProduct(int32_t(i), t(r.products[i].name).c_str(), r.products[i].avg);
    // The standard title and per-food standards are sent only when the standard is shown, as the
    // section-flag test relies on.
    if (r.showStandard) {
        s->setStandardTitle(t(r.standard).c_str());
        for (size_t i = 0; i < r.products.size(); ++i)
            s->setProductStandard(int32_t(i), r.products[i].standard);
    }
    s->setFreqCount(int32_t(r.freqs.size()));
    for (size_t i = 0; i < r.freqs.size(); ++i)
        s->setFreq(int32_t(i), t(r.freqs[i].name).c_str(), r.freqs[i].value);
    s->setChemCount(int32_t(r.chems.size()));
    for (size_t i = 0; i < r.chems.size(); ++i) {
        // setChem takes the total before the title.
        s->setChem(int32_t(i), r.chems[i].total, t(r.chems[i].title).c_str());
        for (int g = 0; g < 10; ++g)
            s->setChemGroup(int32_t(i), g, r.chems[i].groups[g]);
    }
    s->setAnalysCount(int32_t(r.analyses.size()));
    for (size_t i = 0; i < r.analyses.size(); ++i)
        s->setAnalys(int32_t(i), t(r.analyses[i].name).c_str(), r.analyses[i].value);
    s->setShowAntropometry(r.showAntropometry);
    s->setShowEnergy(r.showEnergy);
    s->setShowFood(r.showFood);
    s->setShowFrequency(r.showFrequency);
    s->setShowChemistry(r.showChemistry);
    s->setShowAnalys(r.showAnalys);
    s->setShowStandard(r.showStandard);
    // Both Print and Preview end by writing a PDF, which next() then reads.
    return print ? s->Print() : s->Preview();
}

class BaseReportServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration runs in every SetUp; the fixture asserts success before any instance is
        // created.
        ASSERT_EQ(regsvr32("SNBaseReport", "SNBaseReport.so"), 0);
        ASSERT_EQ(server.createInstance(CLSID_SNBaseReport, IID_ISNBaseReport), S_OK);
    }
    // Returns the text of the next PDF that SNBaseReport writes in the scope's folder.
    std::string next() { return scope.nextPdfText("SNBaseReport"); }

    // The scope is declared before the server, so the server pointer is released first when the
    // fixture is destroyed.
    ServerScope scope;
    ComPtr<ISNBaseReport> server;
};

bool has(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

} // namespace

TEST_F(BaseReportServer, RegistrationWritesTheClassKeyWithTheLibrarysFullName)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey("\\Software\\Classes\\CLSID\\{2B4444BC-4241-4EF3-9673-27EA9DE4E4E1}\\InprocServer32", false))
        << scope.registry.text();
    // The InprocServer32 default value holds the library's full staged path, not just its file
    // name.
    EXPECT_EQ(reg.readString(""), stage() + "/SNBaseReport/SNBaseReport.so");
}

TEST_F(BaseReportServer, PreviewWritesTheWholeReportWithEveryPushedValue)
{
    ASSERT_EQ(send(server.get(), Report()), S_OK);
    const std::string text = next();
    // Averages and standards print with two decimals, group shares with one, and the energy ranges
    // with an en dash.
    for (const char* expected : {
             "Базовый отчет", "Номер истории болезни: 1234", "Фамилия, имя, отчество: Петрова Анна Сергеевна",
             "Дата рождения: 15.06.80", "Пол: женский", "Дата опроса: 17.06.10",
             "Антропометрия", "Рост, см: 165", "Вес, кг: 72,5", "Окружность талии, см: 78", "Обхват бедер, см: 102",
             "Индекс массы тела, кг/м²: 26,6",
             "Энергетические потребности", "Основной обмен, ккал/сут: 1400 – 1600",
             "рабочий день: 1,50", "выходной день: 1,20", "2100 – 2400", "1680 – 1920",
             "Потребление продуктов", "Стандарт на 2100", "ккал, г/сут", "1 Хлеб ржаной 224,79 150,00",
             "2 Каша овсяная 59,84 0,00", "3 Морковь 7,12 40,00",
             "Частота потребления групп продуктов", "Хлебобулочные изделия, каши, макароны 2,50", "Алкоголь 0,00",
             "Нутриентный состав рациона", "1 — Хлебобулочные изделия, каши, макароны; 2 — Картофель; 3 — Овощи",
             "10 — Алкоголь.", "Энергия, ккал 2045,37 31,4 5,2 3,3 4,0 12,9 10,1 18,6 2,2 11,0 0,0",
             "Белки, г 78,20 20,0 3,1 2,4 1,0 2,0 0,1 41,5 9,0 20,9 0,0",
             "Анализ рациона", "Витамин C −64", "Натрий 138", "−64 %", "138 %", "Страница 1 из"})
        EXPECT_TRUE(has(text, expected)) << expected << "\n" << text;
}

TEST_F(BaseReportServer, ValuesThatMeanNothingWasEnteredPrintAsADash)
{
    // Each case changes the default report and names text that must and must not appear on the
    // first page.
    struct Case {
        const char* what;
        void (*change)(Report&);
        std::vector<std::string> printed;
        std::vector<std::string> notPrinted;
    };
    const Case cases[] = {
        {"a woman", [](Report&) {}, {"Пол: женский"}, {"Пол: —"}},
        {"a man", [](Report& r) { r.male = true; }, {"Пол: мужской"}, {"Пол: —"}},
        // Neither "М" nor "Ж": the plug-in says "not a man" and no basal
        // metabolism can be worked out.
        {"no sex",
         [](Report& r) {
             // Zero metabolism and energy figures print as a dash instead of a "0 – 0" range.
             r.osnDown = r.osnUp = 0;
             r.workDown = r.workUp = r.weekendDown = r.weekendUp = 0;
         },
         {"Пол: —", "Основной обмен, ккал/сут: —", "рабочий день, ккал/сут: —", "выходной день, ккал/сут: —"},
         {"женский", "0 – 0"}},
        {"no dates",
         [](Report& r) {
             r.birthDate = "";
             // This date is treated the same as an empty birth date: a dash, with no year shown.
             r.dateOpr = "30.12.1899";
         },
         {"Дата рождения: —", "Дата опроса: —"},
         {"1899"}},
        {"no measurements",
         [](Report& r) {
             r.height = r.talia = r.bedro = 0;
             r.weight = r.imt = 0;
         },
         {"Рост, см: —", "Вес, кг: —", "Окружность талии, см: —", "Обхват бедер, см: —", "кг/м²: —"},
         {"Рост, см: 0", "Вес, кг: 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Report r;
        c.change(r);
        ASSERT_EQ(send(server.get(), r), S_OK);
        const std::string file = scope.nextPdf("SNBaseReport");
        ASSERT_FALSE(file.empty());
        // Only page 1 is read, with runs of blanks collapsed so that the phrases match.
        const std::string first = testsupport::collapseBlanks(pdfText(file, 1, 1));
        for (const std::string& expected : c.printed)
            EXPECT_TRUE(has(first, expected)) << expected << "\n" << first;
        for (const std::string& unexpected : c.notPrinted)
            EXPECT_FALSE(has(first, unexpected)) << unexpected << "\n" << first;
        // In every case the history number is still printed, so the rest of the header does not
        // depend on these values.
        EXPECT_TRUE(has(first, "Номер истории болезни: 1234")) << first;
    }
}

TEST_F(BaseReportServer, EachSectionFlagLeavesOutItsSectionOnly)
{
    struct Case {
        // A pointer to a Report member, so each case turns off exactly one flag on a fresh report.
        bool Report::*flag;
        std::vector<std::string> gone;
    };
    const std::string headings[] = {"Антропометрия", "Энергетические потребности", "Потребление продуктов",
                                    "Частота потребления", "Нутриентный состав", "Анализ рациона"};
    const Case cases[] = {
        {&Report::showAntropometry, {"Антропометрия", "Рост, см", "Индекс массы тела"}},
        {&Report::showEnergy, {"Энергетические потребности", "Основной обмен", "1400 – 1600"}},
        {&Report::showFood, {"Потребление продуктов", "Хлеб ржаной", "Морковь"}},
        {&Report::showFrequency, {"Частота потребления", "Алкоголь 0,00"}},
        {&Report::showChemistry, {"Нутриентный состав", "Белки, г"}},
        {&Report::showAnalys, {"Анализ рациона", "Витамин C", "138 %"}},
        {&Report::showStandard, {"Стандарт на 2100 ккал", "224,79 150,00"}},
    };
    size_t n = 0;
    std::string text;
    // text keeps the last case's PDF for the check that follows the loop.
    for (const Case& c : cases) {
        Report r;
        r.*(c.flag) = false;
        ASSERT_EQ(send(server.get(), r), S_OK);
        ++n;
        text = next();
        for (const std::string& g : c.gone)
            EXPECT_FALSE(has(text, g)) << g << " in case " << n;
        for (const std::string& h : headings) {
            // The showStandard case's first entry is not a heading, so in that case all six
            // headings must stay.
            if (c.gone.front() != h) { // the other sections stay
                EXPECT_TRUE(has(text, h)) << h << " missing in case " << n;
            }
        }
        EXPECT_TRUE(has(text, "Петрова Анна Сергеевна")) << n;
    }
    // Without a standard (the last case) the foods keep their own figures.
    EXPECT_TRUE(has(text, "1 Хлеб ржаной 224,79 2 Каша")) << text;
}

TEST_F(BaseReportServer, ANewReportReplacesThePreviousValuesAndPrintWritesAPdfToo)
{
    Report first;
    // A fourth product added to the defaults is printed as row 4.
    first.products.push_back({"Сметана", 12.5f, 5});
    ASSERT_EQ(send(server.get(), first), S_OK);
    EXPECT_TRUE(has(next(), "4 Сметана 12,50 5,00"));
    Report second;
    second.num = 77;
    second.fio = "Сидоров Олег";
    second.male = true;
    second.products = {{"Творог", 31.25f, 20}};
    // The second report has no analyses, so none of the first report's analysis lines may remain.
    second.analyses.clear();
    // The second report is sent with Print, which also writes a PDF.
    ASSERT_EQ(send(server.get(), second, true), S_OK);
    const std::string text = next();
    EXPECT_TRUE(has(text, "Номер истории болезни: 77")) << text;
    EXPECT_TRUE(has(text, "Сидоров Олег"));
    EXPECT_TRUE(has(text, "Пол: мужской"));
    EXPECT_TRUE(has(text, "1 Творог 31,25 20,00"));
    for (const char* gone : {"Петрова", "Хлеб ржаной", "Сметана", "Витамин C"})
        EXPECT_FALSE(has(text, gone)) << gone;
}

TEST_F(BaseReportServer, CallsOutsideTheTablesAreRefusedAndChangeNothing)
{
    // Counts and rows are set directly, without send, so the refused calls below are the only
    // others made before Preview.
    ASSERT_EQ(server->setProductCount(2), S_OK);
    ASSERT_EQ(server->setProduct(0, u"Яйца", 50), S_OK);
    ASSERT_EQ(server->setChemCount(1), S_OK);
    ASSERT_EQ(server->setChem(0, 10, u"Жиры, г"), S_OK);
    struct Case {
        const char* what;
        HRESULT got;
        HRESULT expected;
    };
    // All calls run while the array is being built, in order, before the loop checks their
    // results.
    const Case cases[] = {
        {"row = count", server->setProduct(2, u"Лишний", 1), E_INVALIDARG},
        {"negative row", server->setProductStandard(-1, 1), E_INVALIDARG},
        {"negative count", server->setProductCount(-1), E_INVALIDARG},
        {"huge count", server->setFreqCount(2000000000), E_INVALIDARG},
        {"row of an empty table", server->setAnalys(0, u"x", 1), E_INVALIDARG},
        {"group 10", server->setChemGroup(0, 10, 1), E_INVALIDARG},
        {"group -1", server->setChemGroup(0, -1, 1), E_INVALIDARG},
        {"null name", server->setProduct(1, nullptr, 1), E_POINTER},
        {"null full name", server->setFIO(nullptr), E_POINTER},
        {"slot 24", server->Reserved24(), E_NOTIMPL},
        {"slot 47", server->Reserved47(), E_NOTIMPL},
        {"last group", server->setChemGroup(0, 9, 42.5f), S_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;

    ASSERT_EQ(server->Preview(), S_OK);
    const std::string text = next();
    // Product row 1 was counted but never named, and the refused call put nothing in it.
    EXPECT_TRUE(has(text, "1 Яйца 50,00")) << text;
    EXPECT_FALSE(has(text, "Лишний"));
    // The only group value set is group 10's 42.5; the other groups print 0,0.
    EXPECT_TRUE(has(text, "Жиры, г 10,00 0,0 0,0 0,0 0,0 0,0 0,0 0,0 0,0 0,0 42,5")) << text;
}

TEST_F(BaseReportServer, ALongReportGoesOnOverPages)
{
    Report r;
    r.products.clear();
    // Standards are half the averages, so every product row carries both figures.
    for (int i = 1; i <= 72; ++i)
        r.products.push_back({"Продукт номер " + std::to_string(i), float(i), float(i) / 2});
    ASSERT_EQ(send(server.get(), r), S_OK);
    const std::string file = scope.nextPdf("SNBaseReport");
    ASSERT_FALSE(file.empty());
    const int pages = testsupport::pdfPageCount(file);
    // 72 products need more than one page.
    ASSERT_GE(pages, 2);
    const std::string all = collapseBlanks(pdfText(file));
    for (int i = 1; i <= 72; ++i)
        EXPECT_TRUE(has(all, std::to_string(i) + " Продукт номер " + std::to_string(i) + " ")) << i;
    const std::string last = collapseBlanks(pdfText(file, pages, pages));
    // The last page's footer names its own page number and the total page count.
    EXPECT_TRUE(has(last, "Страница " + std::to_string(pages) + " из " + std::to_string(pages))) << last;
}

TEST_F(BaseReportServer, TheAnalysisHeadingStaysWithItsChartAndEachPageHoldsItsOwnText)
{
    // Reports of growing length move the analysis section across a page's
    // foot: its heading is always on the page of its chart, and every
    // product and analysis line is on exactly one page.
    int moved = 0;
    // Ten reports, from 30 to 66 products in steps of 4, so the analysis section moves towards and
    // past a page break.
    for (int products = 30; products <= 66; products += 4) {
        SCOPED_TRACE(std::to_string(products) + " products");
        Report r;
        r.products.clear();
        for (int i = 1; i <= products; ++i)
            r.products.push_back({"Продукт номер " + std::to_string(i), float(i), float(i) / 2});
        r.analyses.clear();
        for (int i = 1; i <= 16; ++i)
            r.analyses.push_back({"Показатель " + std::to_string(i), float(i * 10 - 80)});
        ASSERT_EQ(send(server.get(), r), S_OK);
        const std::string file = scope.nextPdf("SNBaseReport");
        ASSERT_FALSE(file.empty());
        std::vector<std::string> pages;
        for (int p = 1; p <= testsupport::pdfPageCount(file); ++p)
            pages.push_back(collapseBlanks(pdfText(file, p, p)));
        // Returns a page number for each occurrence, so text printed twice on one page, or on two
        // pages, shows up as more than one entry.
        auto pagesWith = [&](const std::string& text) {
            std::vector<size_t> found;
            for (size_t p = 0; p < pages.size(); ++p)
                for (size_t at = pages[p].find(text); at != std::string::npos; at = pages[p].find(text, at + 1))
                    found.push_back(p + 1);
            return found;
        };
        const std::vector<size_t> heading = pagesWith("Анализ рациона");
        // The heading appears exactly once in the whole document.
        ASSERT_EQ(heading.size(), 1u);
        // The chart's first bar (its label with the value at the bar's end).
        EXPECT_EQ(pagesWith("Показатель 1 −70 %"), heading);
        for (int i = 1; i <= products; ++i)
            EXPECT_EQ(pagesWith(std::to_string(i) + " Продукт номер " + std::to_string(i) + " ").size(), 1u) << i;
        // The heading opens its page where the section went on to the next.
        moved += pages[heading.front() - 1].rfind("Анализ рациона", 0) == 0 ? 1 : 0;
    }
    // The range covers the page break.
    EXPECT_GT(moved, 0);
    // Strictly between 0 and 10 means some runs keep the heading mid-page and others move it to a
    // new page.
    EXPECT_LT(moved, 10);
}

TEST_F(BaseReportServer, AReportThatCannotBeWrittenIsToldToTheUser)
{
    // Message boxes are captured instead of shown, so the test can read them.
    testsupport::ScriptedMessageBoxes boxes;
    std::ofstream(scope.pdf.file("plain")) << "x";
    // The PDF folder is set below a plain file, so it cannot be created and writing the report
    // fails.
    testsupport::ScopedEnv bad("SONARIS_REPORT_PDF", scope.pdf.file("plain/sub"));
    EXPECT_EQ(server->Preview(), E_FAIL);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "Базовый отчет");
    EXPECT_TRUE(has(boxes.boxes()[0].text, scope.pdf.file("plain/sub"))) << boxes.boxes()[0].text;
    // Exactly one error box appears, with the report's caption and the path that failed.
    EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONERROR);
}

TEST_F(BaseReportServer, ReferenceCountingAndInterfaces)
{
    // The fixture's pointer already holds one reference, so AddRef returns 2.
    EXPECT_EQ(server->AddRef(), 2u);
    EXPECT_EQ(server->Release(), 1u);
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(server.queryInterface(IID_IUnknown, unknown), S_OK);
    // Asking for IUnknown returns the same object pointer.
    EXPECT_EQ(unknown.get(), static_cast<IUnknown*>(server.get()));
    EXPECT_EQ(server->AddRef(), 3u); // the server pointer, the IUnknown one, this one
    server->Release();
    ComPtr<IUnknown> other;
    EXPECT_EQ(server.queryInterface(IID_IClassFactory, other), E_NOINTERFACE);
    // A refused interface leaves the output pointer empty.
    EXPECT_FALSE(other);

    // Two instances keep their own values.
    ComPtr<ISNBaseReport> second;
    ASSERT_EQ(second.createInstance(CLSID_SNBaseReport, IID_ISNBaseReport), S_OK);
    server->setNum(1);
    second->setNum(2);
    ASSERT_EQ(server->Preview(), S_OK);
    // The trailing space keeps number 1 from matching a longer number such as 1234.
    EXPECT_TRUE(has(next(), "Номер истории болезни: 1 "));
    ASSERT_EQ(second->Preview(), S_OK);
    EXPECT_TRUE(has(next(), "Номер истории болезни: 2 "));
}

TEST_F(BaseReportServer, UnregistrationRemovesTheClass)
{
    // The instance is released before unregistration, so no object of the class is still alive.
    server.reset();
    ASSERT_EQ(regsvr32("SNBaseReport", "SNBaseReport.so", true), 0);
    EXPECT_EQ(scope.registry.text().find("2B4444BC"), std::string::npos) << scope.registry.text();
    ComPtr<ISNBaseReport> none;
    // After unregistration the class can no longer be created.
    EXPECT_EQ(none.createInstance(CLSID_SNBaseReport, IID_ISNBaseReport), REGDB_E_CLASSNOTREG);
    // The wrong interface of a registered server.
    ASSERT_EQ(regsvr32("SNBaseReport", "SNBaseReport.so"), 0);
    ComPtr<ISNBaseReport> wrong;
    // A registered server asked for an interface it does not implement returns E_NOINTERFACE.
    EXPECT_EQ(wrong.createInstance(CLSID_SNBaseReport, IID_IClassFactory), E_NOINTERFACE);
}
