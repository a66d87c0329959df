// The Excel export of a database of 10,000 questionnaires (SONARIS_BENCH_ROWS
// sets another number):
//   ExportFromTheMenu  the whole run from the main window's menu item (the
//                      list walked, every questionnaire loaded from the
//                      table, the base-report stand-in's Export, a row
//                      written, the workbook saved as .xlsx)
//   WriterAlone        the writer alone: rows inserted and written from
//                      generated records, the workbook saved
//   FloorXlsxwriter    libxlsxwriter in its constant-memory mode writing
//                      the same cells into a new workbook, flushed to disk
//                      as the program flushes its own (built only where the
//                      library is installed)
// Each reports the peak of the resident memory while it ran and how far
// that peak lay above what was resident before; the ratio of the writer to
// the floor is printed at the end. Everything happens in a temporary folder
// with a registry file of its own; the saved workbooks are removed after
// each run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <optional>

#include <QDir>
#include <QTemporaryDir>

#ifdef SONARIS_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

#include "BenchSupport.h"
#include "ISNExpansion.h"
#include "Main.h"
#include "SNExpansionList.h"
#include "Snexportchem.h"
#include "platform/core/Convert.h"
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

// Peak memory over the timed runs of a benchmark.
class MemoryWatch {
public:
    MemoryWatch() : m_before(ResidentMemoryMb()) { ResetPeakMemory(); }
    void report(benchmark::State& state) const
    {
        const double peak = PeakMemoryMb();
        state.counters["peak_MB"] = peak;
        state.counters["above_start_MB"] = peak - m_before;
    }

private:
    double m_before;
};

// The record of generated questionnaire i.
REPORT_EXPORT record(int i)
{
    const char* names[] = {"Иванов Иван Иванович", "Петрова Анна Сергеевна", "Сидоров Олег Павлович"};
    REPORT_EXPORT r;
    r.NUMBER = 1000 + i;
    r.FIO = names[i % 3];
    r.BIRTHDATE = plat::encodeDate(1940 + i % 60, 1 + i % 12, 1 + i % 28);
    r.SEX = i % 2 ? "М" : "Ж";
    r.HEIGHT = 150 + i % 40;
    r.WEIGHT = 50 + static_cast<float>(i % 80) * 0.25f;
    r.TALIA = 70 + i % 30;
    r.BEDRO = 90 + i % 30;
    r.EnergPotrWorkDown = 1800 + i % 100;
    r.EnergPotrWorkUp = 2200 + i % 100;
    r.EnergPotrWeekendDown = 1700 + i % 100;
    r.EnergPotrWeekendUp = 2100 + i % 100;
    float* nutrients = &r.CALORIES;
    for (int k = 0; k < 25; ++k)
        nutrients[k] = 123.456f * static_cast<float>(k + 1) + static_cast<float>(i % 97);
    return r;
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
    MemoryWatch memory;
    for (auto _ : state) {
        form.ChemExportMenuClick();
        state.PauseTiming();
        s.removeShown();
        state.ResumeTiming();
    }
    memory.report(state);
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
    MemoryWatch memory;
    for (auto _ : state) {
        TSNExportChem writer;
        writer.setBaseName(s.base + "anketa.dbf");
        writer.Open(s.base);
        for (int i = 0; i < questionnaires(); ++i)
            writer.AddRow(record(i));
        writer.Show();
        state.PauseTiming();
        s.removeShown();
        state.ResumeTiming();
    }
    memory.report(state);
    state.counters["rows"] = questionnaires();
}
BENCHMARK(BM_WriterAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef SONARIS_HAVE_XLSXWRITER
// The same cells as the writer writes, made the same way (the running
// number, numbers as numbers, weight, nutrients and birth date as texts of
// the system's format), in the rows from the fifth on of a new workbook.
void BM_FloorXlsxwriter(benchmark::State& state)
{
    Setup& s = setup();
    const std::string file = s.base + "floor.xlsx";
    std::string tmp = s.base + "floor-tmp";
    fs::create_directories(tmp);
    MemoryWatch memory;
    for (auto _ : state) {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmp.data();
        lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        worksheet_write_string(sheet, 1, 2, (s.base + "anketa.dbf").c_str(), nullptr);
        auto text = [&](lxw_row_t row, lxw_col_t column, const std::string& value) {
            worksheet_write_string(sheet, row, column, value.c_str(), nullptr);
        };
        auto number = [&](lxw_row_t row, lxw_col_t column, double value) {
            worksheet_write_number(sheet, row, column, value, nullptr);
        };
        for (int i = 0; i < questionnaires(); ++i) {
            const REPORT_EXPORT r = record(i);
            const lxw_row_t row = static_cast<lxw_row_t>(4 + i);
            number(row, 0, i + 1);
            number(row, 1, r.NUMBER);
            text(row, 2, r.FIO);
            text(row, 3, plat::formatDateTime("dd/mm/yyyy", r.BIRTHDATE));
            text(row, 4, r.SEX);
            number(row, 5, r.HEIGHT);
            text(row, 6, plat::floatToStr7(r.WEIGHT));
            number(row, 7, r.TALIA);
            number(row, 8, r.BEDRO);
            number(row, 9, r.EnergPotrWorkDown);
            number(row, 10, r.EnergPotrWorkUp);
            number(row, 11, r.EnergPotrWeekendDown);
            number(row, 12, r.EnergPotrWeekendUp);
            const float* nutrients = &r.CALORIES;
            for (int k = 0; k < 25; ++k)
                text(row, static_cast<lxw_col_t>(13 + k), plat::floatToStr7(nutrients[k]));
        }
        if (workbook_close(book) != LXW_NO_ERROR) {
            state.SkipWithError("libxlsxwriter did not write its workbook");
            break;
        }
        // Flushed to disk, as the program flushes the workbook it shows.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            state.SkipWithError("the floor's workbook could not be flushed");
            break;
        }
        ::close(fd);
        state.PauseTiming();
        fs::remove(file);
        state.ResumeTiming();
    }
    memory.report(state);
    state.counters["rows"] = questionnaires();
}
BENCHMARK(BM_FloorXlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

} // namespace

int main(int argc, char** argv)
{
    // A registry file of the benchmark's own, never the user's.
    QTemporaryDir registry;
    qputenv("SONARIS_REGISTRY", (registry.path() + "/HKEY_CURRENT_USER.reg").toUtf8());
    return RunQtBenchmarks(argc, argv, {{"export writer / libxlsxwriter", "BM_WriterAlone", "BM_FloorXlsxwriter"}});
}
