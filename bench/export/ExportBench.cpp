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
//   ExportWithBaseReport  the whole run from the menu item with the base
//                      report plug-in itself (Tesmar.so of the stage and its
//                      tables), in turns with its floor: one pass over the
//                      table file with a row read by pread into a reused
//                      buffer, its fields decoded, the 25 daily totals
//                      summed from the nutrient table held in memory and
//                      the same rows written by the same writer. Rounds of
//                      both alternate (SONARIS_BENCH_ROUNDS, 3 by default);
//                      the medians and their ratio are printed.
// Each reports the peak of the resident memory while it ran and how far
// that peak lay above what was resident before; the ratio of the writer to
// the floor is printed at the end. Everything happens in a temporary folder
// with a registry file of its own; the saved workbooks are removed after
// each run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <memory>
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
#include "Snankety.h"
#include "Snexportchem.h"
#include "Snosnobmen.h"
#include "platform/core/Convert.h"
#include "platform/core/DateTime.h"
#include "platform/com/RegSvr32.h"
#include "platform/core/TextEncoding.h"
#include "platform/dbase/Database.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/Spreadsheet.h"
#include "ufmAnketySelect.h"

namespace fs = std::filesystem;

namespace {

int questionnaires()
{
    return BenchSetting("SONARIS_BENCH_ROWS", 10000);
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
        fs::create_directories(base + "Tesmar");
        for (const auto& entry : fs::directory_iterator(fs::path(STAGE_DIR) / "Tesmar"))
            fs::copy_file(entry.path(), fs::path(base + "Tesmar") / entry.path().filename());
        // The base report makes its report server when it is created.
        plat::runRegSvr32({"/s", std::string(STAGE_DIR) + "/SNBaseReport/SNBaseReport.so"});

        plat::setSpreadsheetStarter([this] {
            return std::make_unique<plat::SpreadsheetApplication>(plat::SpreadsheetDesktop{
                shown, [this](const std::string&) {
                    ++opened;
                    return true;
                }});
        });
        plat::setMessageBoxResponder([](QWidget*, const std::string&, const std::string&, int) { return 1; });
    }

    // A main window in the base folder with the database opened through
    // its menu, as an operator opens it; none unless every questionnaire
    // is listed.
    std::unique_ptr<TMainForm> openInWindow() const
    {
        QDir::setCurrent(QString::fromStdString(base));
        auto form = std::make_unique<TMainForm>();
        form->FormCreate();
        plat::setFileDialogResponder(
            [this](QWidget*, const plat::FileDialogRequest&) { return std::optional<std::string>(base + "anketa.dbf"); });
        form->MenuOpenClick();
        plat::setFileDialogResponder({});
        if (!form->m_pAnketySelect || form->m_pAnketySelect->itemCount() != questionnaires())
            return nullptr;
        return form;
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
    const std::unique_ptr<TMainForm> window = s.openInWindow();
    if (!window) {
        state.SkipWithError("the database did not open with every questionnaire listed");
        return;
    }
    TMainForm& form = *window;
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

double numberOf(std::string_view raw)
{
    raw = TrimmedField(raw);
    double value = 0;
    std::from_chars(raw.data(), raw.data() + raw.size(), value);
    return value;
}

// What the floor needs of the plug-in folder: the nutrient content of the
// 72 foods for the 25 reported nutrients, with each one's factor.
struct NutrientTable {
    std::vector<std::array<long double, 72>> content;
    std::vector<float> factor;

    explicit NutrientTable(const std::string& folder)
    {
        plat::DbConnection connection("Data Source=" + folder);
        plat::DbQuery base(&connection), chem(&connection);
        base.setSql("select * from Base");
        base.open();
        chem.setSql("select * from ChemBase.dbf");
        chem.open();
        std::vector<std::array<long double, 72>> all;
        for (base.first(); !base.eof(); base.next()) {
            if (base.fieldByName("BASE_R").asInteger() == 0)
                continue;
            const std::string field = base.fieldByName("FIELD_NAME").asString();
            factor.push_back(static_cast<float>(base.fieldByName("FACTOR").asFloat()));
            std::array<long double, 72> column {};
            chem.first();
            for (int food = 0; food < 72; ++food, chem.next())
                column[size_t(food)] = chem.fieldByName(field).asFloat();
            content.push_back(column);
        }
    }
};

// The floor's row of one questionnaire: the record worked out straight
// from the bytes of its row.
REPORT_EXPORT floorRecord(const char* row, const TableColumns& c, const NutrientTable& table)
{
    auto field = [&](const char* name) { return c.of(row, name); };
    auto whole = [&](const char* name) { return static_cast<int32_t>(numberOf(field(name))); };
    REPORT_EXPORT r;
    r.NUMBER = whole("NUM");
    r.FIO = plat::TextEncoding::windows1251().decode(TrimmedField(field("FIO")));
    const std::string_view day = field("BIRTHDATE");
    r.BIRTHDATE = plat::encodeDate(std::atoi(std::string(day.substr(0, 4)).c_str()),
                                   std::atoi(std::string(day.substr(4, 2)).c_str()),
                                   std::atoi(std::string(day.substr(6, 2)).c_str()));
    r.SEX = plat::TextEncoding::windows1251().decode(TrimmedField(field("SEX")));
    r.HEIGHT = whole("HEIGHT");
    r.WEIGHT = static_cast<float>(numberOf(field("WEIGHT")));
    r.TALIA = whole("TALIA");
    r.BEDRO = whole("BEDRO");
    TSNAnkety activity;
    static const char* const hours[3][6] = {
        {"WORKDAY", "WORKVHARD", "WORKHARD", "WORKNORMAL", "WORKEASY", "WORKREST"},
        {"OTHERPATH", "OTHERVHARD", "OTHERHARD", "OTHERNORM", "OTHEREASY", "OTHERREST"},
        {"WENDVHARD", "WENDHARD", "WENDNORMAL", "WENDEASY", "WENDREST", "WENDSLEEP"}};
    float values[3][6];
    for (int part = 0; part < 3; ++part)
        for (int k = 0; k < 6; ++k)
            values[part][k] = static_cast<float>(numberOf(field(hours[part][k])));
    activity.getPhisicActivity()->setWork(values[0]);
    activity.getPhisicActivity()->setOther(values[1]);
    activity.getPhisicActivity()->setWeekend(values[2]);
    float coefficients[2] = {0, 0};
    activity.getPhisicActivity()->CalcCoefficients(coefficients);
    float down = 0, up = 0;
    TSNOsnObmen(r.BIRTHDATE, r.SEX, r.WEIGHT).getOsnObmen(down, up);
    r.EnergPotrWorkDown = static_cast<int32_t>(static_cast<long double>(coefficients[0]) * down);
    r.EnergPotrWorkUp = static_cast<int32_t>(static_cast<long double>(coefficients[0]) * up);
    r.EnergPotrWeekendDown = static_cast<int32_t>(static_cast<long double>(coefficients[1]) * down);
    r.EnergPotrWeekendUp = static_cast<int32_t>(static_cast<long double>(coefficients[1]) * up);

    static constexpr long double kTimesPerYear[8] = {0, 18, 42, 130, 260, 547, 1277, 2555};
    long double portion[72], perDay[72];
    for (int food = 0; food < 72; ++food) {
        const std::string n = std::to_string(food + 1);
        portion[food] = whole(("Q" + n + "C").c_str()) * 0.01L;
        perDay[food] = kTimesPerYear[std::clamp(whole(("Q" + n + "F").c_str()), 0, 7)] * (1.0L / 365.0L);
    }
    float* nutrients = &r.CALORIES;
    for (size_t k = 0; k < table.content.size() && k < 25; ++k) {
        float sum = 0.0f;
        for (int food = 0; food < 72; ++food)
            sum = static_cast<float>(sum + (portion[food] * table.content[k][size_t(food)]) * perDay[food]);
        if (table.factor[k] != 1.0f)
            sum = static_cast<float>(static_cast<long double>(table.factor[k]) * sum);
        // Two decimals, read back as the plug-in reads its work table.
        std::string text = plat::fixed7(sum, 2, '.');
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        nutrients[k] = static_cast<float>(back);
    }
    return r;
}

// The floor: every row of the table read by pread into one buffer and
// written by the same writer.
void floorExport(const std::string& folder, const NutrientTable& table)
{
    const int fd = ::open((folder + "anketa.dbf").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("the table does not open");
    const TableColumns columns(fd);
    std::vector<char> row(columns.recordLength);
    TSNExportChem writer;
    writer.setBaseName(folder + "anketa.dbf");
    writer.Open(folder);
    for (uint32_t i = 0; i < columns.rows; ++i) {
        const off_t at = off_t(columns.headerLength) + off_t(i) * columns.recordLength;
        if (::pread(fd, row.data(), row.size(), at) != static_cast<ssize_t>(row.size()))
            throw std::runtime_error("short row");
        if (row[0] == '*')
            continue;
        writer.AddRow(floorRecord(row.data(), columns, table));
    }
    writer.Show();
    ::close(fd);
}

int rounds()
{
    return BenchSetting("SONARIS_BENCH_ROUNDS", 3);
}

void BM_ExportWithBaseReport(benchmark::State& state)
{
    Setup& s = setup();
    RegisterExpansion("Базовый отчет", s.base + "Tesmar/Tesmar.so");
    const NutrientTable table(s.base + "Tesmar/");
    const std::unique_ptr<TMainForm> window = s.openInWindow();
    if (!window) {
        state.SkipWithError("the database did not open with every questionnaire listed");
        return;
    }
    TMainForm& form = *window;
    std::vector<double> project, floor;
    double peakProject = 0, peakFloor = 0;
    s.opened = 0;
    for (auto _ : state) {
        for (int round = 0; round < rounds(); ++round) {
            ResetPeakMemory();
            project.push_back(SecondsOf([&] { form.ChemExportMenuClick(); }));
            peakProject = std::max(peakProject, PeakMemoryMb());
            s.removeShown();
            ResetPeakMemory();
            floor.push_back(SecondsOf([&] { floorExport(s.base, table); }));
            peakFloor = std::max(peakFloor, PeakMemoryMb());
            s.removeShown();
        }
    }
    RegisterExpansion("Базовый отчет", TEST_EXPORT_PLUGIN);
    if (s.opened != 2 * rounds() * static_cast<int>(state.iterations()))
        state.SkipWithError("not every run showed its workbook");
    state.counters["questionnaires"] = questionnaires();
    state.counters["median_s"] = Median(project);
    state.counters["floor_median_s"] = Median(floor);
    state.counters["peak_MB"] = peakProject;
    state.counters["floor_peak_MB"] = peakFloor;
    std::printf("export from the menu with the base report, %d questionnaires, %d rounds in turns: "
                "median %.2f s (%.3f ms a questionnaire, peak %.0f MB) against the floor's %.2f s "
                "(peak %.0f MB), %.2fx the floor\n",
                questionnaires(), static_cast<int>(project.size()), Median(project),
                Median(project) * 1e3 / questionnaires(), peakProject, Median(floor), peakFloor,
                Median(project) / Median(floor));
}
BENCHMARK(BM_ExportWithBaseReport)->Unit(benchmark::kSecond)->Iterations(1);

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
