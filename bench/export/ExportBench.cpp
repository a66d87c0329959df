// The Excel export of a database of 10,000 questionnaires (SONARIS_BENCH_ROWS
// sets another number): the whole run from the main window's menu item
// (the list walked, every questionnaire loaded from the table, the
// base-report stand-in's Export, a row written, the workbook saved as
// .xlsx), and the writer alone (rows inserted and written, the workbook
// saved). Everything happens in a temporary folder with a registry file of
// its own; the saved workbooks are removed after each run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <QDir>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "ISNExpansion.h"
#include "Main.h"
#include "SNExpansionList.h"
#include "Snexportchem.h"
#include "platform/core/DateTime.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/Spreadsheet.h"
#include "ufmAnketySelect.h"

namespace fs = std::filesystem;

namespace {

int questionnaires()
{
    const char* rows = std::getenv("SONARIS_BENCH_ROWS");
    return rows && std::atoi(rows) > 0 ? std::atoi(rows) : 10000;
}

// The base folder: the template, a database of generated questionnaires
// and the folder shown workbooks are saved in.
struct Setup {
    QTemporaryDir dir;
    std::string base;
    std::string shown;
    int opened = 0;

    Setup()
    {
        base = dir.path().toStdString() + "/";
        shown = base + "shown";
        fs::create_directories(base + "Expansions");
        fs::copy_file(STAGED_TEMPLATE, base + "Expansions/CmnRpt.xltx");
        RegisterExpansion("Базовый отчет", TEST_EXPORT_PLUGIN);

        FillQuestionnaireTable(base, "anketa", questionnaires());

        plat::setSpreadsheetStarter([this] {
            return std::make_unique<plat::SpreadsheetApplication>(plat::SpreadsheetDesktop{
                shown, [this](const std::string&) {
                    ++opened;
                    return true;
                }});
        });
        plat::setMessageBoxResponder([](QWidget*, const std::string&, const std::string&, int) { return 1; });
    }

    void removeShown()
    {
        std::error_code ec;
        fs::remove_all(shown, ec);
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

void BM_ExportFromTheMenu(benchmark::State& state)
{
    Setup& s = setup();
    QDir::setCurrent(QString::fromStdString(s.base));
    TMainForm form;
    form.FormCreate();
    plat::setFileDialogResponder(
        [&](QWidget*, const plat::FileDialogRequest&) { return std::optional<std::string>(s.base + "anketa.dbf"); });
    form.MenuOpenClick();
    plat::setFileDialogResponder({});
    if (!form.m_pAnketySelect || form.m_pAnketySelect->itemCount() != questionnaires()) {
        state.SkipWithError("the database did not open with every questionnaire listed");
        return;
    }
    s.opened = 0;
    for (auto _ : state) {
        form.ChemExportMenuClick();
        state.PauseTiming();
        s.removeShown();
        state.ResumeTiming();
    }
    if (s.opened != static_cast<int>(state.iterations()))
        state.SkipWithError("not every run showed its workbook");
    state.counters["questionnaires"] = questionnaires();
    state.counters["per_questionnaire_us"] = benchmark::Counter(
        static_cast<double>(questionnaires()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExportFromTheMenu)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriterAlone(benchmark::State& state)
{
    Setup& s = setup();
    REPORT_EXPORT record;
    record.NUMBER = 1234;
    record.FIO = "Иванов Иван Иванович";
    record.BIRTHDATE = plat::encodeDate(1970, 5, 31);
    record.SEX = "М";
    record.HEIGHT = 176;
    record.WEIGHT = 72.5f;
    record.EnergPotrWorkDown = 1890;
    float* nutrients = &record.CALORIES;
    for (int k = 0; k < 25; ++k)
        nutrients[k] = 123.456f * static_cast<float>(k + 1);
    for (auto _ : state) {
        TSNExportChem writer;
        writer.setBaseName(s.base + "anketa.dbf");
        writer.Open(s.base);
        for (int i = 0; i < questionnaires(); ++i)
            writer.AddRow(record);
        writer.Show();
        state.PauseTiming();
        s.removeShown();
        state.ResumeTiming();
    }
    state.counters["rows"] = questionnaires();
}
BENCHMARK(BM_WriterAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // A registry file of the benchmark's own, never the user's.
    QTemporaryDir registry;
    qputenv("SONARIS_REGISTRY", (registry.path() + "/HKEY_CURRENT_USER.reg").toUtf8());
    return RunQtBenchmarks(argc, argv);
}
