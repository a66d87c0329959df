/*
 * Helpers shared by the benchmarks: generated questionnaires written straight into a dBase table
 * or into a questionnaire object, a benchmark main that wraps Google Benchmark in an offscreen
 * QApplication, memory readings from Linux's /proc, and direct readers of a dBase file's header
 * and field bytes. RunQtBenchmarks creates the BenchApplication before benchmark::Initialize, runs
 * the selected benchmarks through RecordingReporter, then looks up each BenchRatio's two names
 * among the recorded mean times. BenchDatabase times FillQuestionnaireTable on a fresh temporary
 * folder before opening the table in its store. TableColumns supplies the offsets and widths that
 * FieldNumber and Cp1251Text are given.
 */
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <fstream>
#include <map>

#include <QApplication>

#include "Snankety.h"
#include "Snanketybase.h"
#include "platform/core/Codepage.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/dbase/Database.h"

void FillQuestionnaireTable(const std::string& folder, const std::string& table, int count)
{
    TSNAnketyBase base;
    base.setFolder(folder);
    // The store creates the empty table first; the rows then go in through a plain select query on
    // the same folder.
    base.CreateTable(table);
    plat::DbConnection connection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder +
                                  ";Extended Properties=dBASE 5.0");
    plat::DbQuery query(&connection);
    query.setSql("select * from " + table);
    query.open();
    // Names cycle with i % 3, so rows 0, 3, 6 and so on share the first name.
    const char* names[] = {"Иванов Иван Иванович", "Петрова Анна Сергеевна", "Сидоров Олег Павлович"};
    for (int i = 0; i < count; ++i) {
        query.append();
        query.fieldByName("ID").setAsInteger(i + 1);
        query.fieldByName("NUM").setAsInteger(1000 + i);
        query.fieldByName("FIO").setAsString(names[i % 3]);
        // Day 1 + i % 28 is a valid day in every month; for i = 13 the date is 14 February 1953.
        query.fieldByName("BIRTHDATE").setAsDateTime(plat::encodeDate(1940 + i % 60, 1 + i % 12, 1 + i % 28));
        // Odd rows get "М" and even rows "Ж".
        query.fieldByName("SEX").setAsString(i % 2 ? "М" : "Ж");
        query.fieldByName("DATE_OPR").setAsDateTime(plat::encodeDate(2024, 3, 12));
        query.fieldByName("TIME_OPR").setAsString("09:05");
        query.fieldByName("HEIGHT").setAsInteger(150 + i % 40);
        // Weights step by 0.25 from 50 to 69.75 and repeat every 80 rows.
        query.fieldByName("WEIGHT").setAsFloat(50 + (i % 80) * 0.25);
        query.fieldByName("TALIA").setAsInteger(70 + i % 30);
        query.fieldByName("BEDRO").setAsInteger(90 + i % 30);
        // Every row gets the same 72 answers: for n = 10, Q10F is 2 and Q10C is 50.
        for (int n = 1; n <= 72; ++n) {
            query.fieldByName("Q" + std::to_string(n) + "F").setAsInteger(n % 8);
            query.fieldByName("Q" + std::to_string(n) + "C").setAsInteger(n * 5);
        }
        query.post();
    }
}

void FillQuestionnaire(TSNAnkety& a, int n)
{
    ISNPersonalData* p = a.getPersonalData();
    p->setNum(std::to_string(100000 + n));
    p->setFIO("Пациентова Анна Сергеевна " + std::to_string(n % 1000));
    // For n = 5 the date is "06.02.1945"; the day runs 01 to 09 and the year 1940 to 1999.
    p->setBirthDate("0" + std::to_string(1 + n % 9) + ".02.19" + std::to_string(40 + n % 60));
    // Only n % 1000 enters, so every thousandth questionnaire repeats the same identifier.
    p->setGD("{6F9619FF-8B86-D011-B42D-" + std::to_string(100000000000 + n % 1000) + "}");
    p->setSex(n % 2 ? "Ж" : "М");
    p->setDateOpr("12.03.2024");
    p->setTimeOpr("10:15");
    ISNAntropometry* b = a.getAntropometry();
    b->setHeight(std::to_string(150 + n % 50));
    // The comma decimal matches the Russian format settings, e.g. n = 3 gives "53,7".
    b->setWeight(std::to_string(50 + n % 80) + ",7");
    b->setTalia(std::to_string(60 + n % 40));
    b->setBedro(std::to_string(80 + n % 40));
    float work[6] = {8.0f, 0.5f, 1.25f, 2.0f, 3.0f, 1.25f};
    // Only the first work hour changes with n, 0 to 8; the other activity figures are the same for
    // every n.
    work[0] = float(n % 9);
    const float other[6] = {1.5f, 0.0f, 0.25f, 1.0f, 2.0f, 11.25f};
    const float weekend[6] = {0.5f, 1.0f, 2.0f, 3.0f, 9.5f, 8.0f};
    a.getPhisicActivity()->setWork(work);
    a.getPhisicActivity()->setOther(other);
    a.getPhisicActivity()->setWeekend(weekend);
    for (int i = 0; i < 72; ++i) {
        // Portions run 0 to 290 in steps of 10 and frequencies 0 to 7, shifted by the answer
        // index.
        a.getAnswer(i)->setPortion(10 * ((n + i) % 30));
        a.getAnswer(i)->setFrequency((n + i) % 8);
    }
}

namespace {

// The console output as usual, and every run's mean real time kept by its
// name, in milliseconds.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Only plain iteration runs count, not aggregates, errors or runs without iterations. The
    // adjusted real time is in the run's own unit: 2.5 with kMillisecond, divided by the
    // multiplier 1e3, is 0.0025 s, times 1e3 is 2.5 ms. emplace keeps the first time recorded
    // under a name.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                m_times.emplace(run.benchmark_name(),
                                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3);
        ConsoleReporter::ReportRuns(runs);
    }

    // A run matches when its name starts with `name`, searched in the map's name order; a trailing
    // "/" in `name` keeps "BM_Import/100" from also matching "BM_Import/1000/...". Returns null
    // when nothing matches.
    const double* find(const std::string& name) const
    {
        for (const auto& [runName, ms] : m_times)
            if (runName.rfind(name, 0) == 0)
                return &ms;
        return nullptr;
    }

private:
    std::map<std::string, double> m_times;
};

// The status file is read word by word; the word after `key` is its kB value, so "VmHWM:" 2048
// gives 2 MiB. A missing key or an unreadable file gives 0.
double statusMb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == key) {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
    return 0;
}

} // namespace

BenchApplication::BenchApplication(int& argc, char** argv)
{
    // The platform variable must be set before the QApplication is constructed, which reads it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc, hence the int& parameter, so argc must outlive the
    // object.
    m_app = std::make_unique<QApplication>(argc, argv);
    plat::useRussianFormatSettings();
}

BenchApplication::~BenchApplication() = default;

int RunQtBenchmarks(int argc, char** argv, const std::vector<BenchRatio>& ratios)
{
    // The QApplication exists before any benchmark runs, since benchmarks create widgets.
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const BenchRatio& r : ratios) {
        const double* project = reporter.find(r.project);
        const double* floor = reporter.find(r.floor);
        // A floor of 0 ms is left uncompared rather than divided by.
        if (project && floor && *floor > 0)
            std::printf("%s: %.1f ms against %.1f ms, %.2fx the floor\n", r.label.c_str(), *project, *floor,
                        *project / *floor);
        else
            std::printf("%s: not compared (%s or %s did not run)\n", r.label.c_str(), r.project.c_str(),
                        r.floor.c_str());
    }
    benchmark::Shutdown();
    // Returns 0 whatever the ratios show.
    return 0;
}

void ResetPeakMemory()
{
    // "5" resets the peak resident size (Linux 4.0 on).
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double PeakMemoryMb()
{
    return statusMb("VmHWM:");
}

double ResidentMemoryMb()
{
    return statusMb("VmRSS:");
}

BenchDatabase::BenchDatabase(int count) : rows(count)
{
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer, so `pattern` then holds the
    // created folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "sonaris-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    folder = pattern;
    file = folder + "/anketa.dbf";
    // FillQuestionnaireTable expects a folder ending in "/", unlike `folder` itself.
    const double seconds = SecondsOf([&] { FillQuestionnaireTable(folder + "/", "anketa", rows); });
    std::fprintf(stderr, "%d questionnaires written in %.1f s (%.0f MB)\n", rows, seconds,
                 double(std::filesystem::file_size(file)) / 1e6);
    base.setFolder(folder + "/");
    base.Open(file);
}

BenchDatabase::~BenchDatabase()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when the folder cannot be
    // removed.
    std::filesystem::remove_all(folder, ignored);
}

int BenchSetting(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    // atoi gives 0 for text that is not a number and stops at the first non-digit, so "12x" is 12,
    // while "abc", "0" and "-3" all fall back.
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Sorting a copy leaves the caller's vector alone; {4, 1, 3, 2} sorts to {1, 2, 3, 4} and
    // index 2 gives 3.
    return values[values.size() / 2];
}

TableColumns::TableColumns(int fd)
{
    unsigned char head[32];
    if (::pread(fd, head, sizeof head, 0) != sizeof head)
        throw std::runtime_error("short header");
    // Bytes 4 to 7 of the dBase header hold the row count, copied in host byte order.
    std::memcpy(&rows, head + 4, 4);
    // Header and record lengths are little-endian 16-bit values at bytes 8 and 10.
    headerLength = uint32_t(head[8] | head[9] << 8);
    recordLength = uint32_t(head[10] | head[11] << 8);
    if (headerLength < 32)
        throw std::runtime_error("short header");
    // After the 32-byte file header come 32-byte field descriptors up to headerLength.
    std::vector<char> fields(headerLength - 32);
    if (::pread(fd, fields.data(), fields.size(), 32) != static_cast<ssize_t>(fields.size()))
        throw std::runtime_error("short header");
    // Offset 1 skips each row's leading deletion-flag byte.
    uint32_t offset = 1;
    // Descriptors end at the 0x0D terminator or when no full 32 bytes remain; the name is up to 11
    // bytes at the start, the type is at byte 11 and the width at byte 16.
    for (size_t d = 0; d + 32 <= fields.size() && fields[d] != 0x0D; d += 32) {
        const uint8_t width = uint8_t(fields[d + 16]);
        std::string name(&fields[d], strnlen(&fields[d], 11));
        at[name] = {offset, width};
        columns.push_back({std::move(name), fields[d + 11], offset, width});
        offset += width;
    }
}

std::string_view TrimmedField(std::string_view raw)
{
    while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\0'))
        raw.remove_prefix(1);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0'))
        raw.remove_suffix(1);
    return raw;
}

double FieldNumber(const char* raw, uint32_t width)
{
    // Only leading blanks are skipped; from_chars stops at the first character that is not part of
    // a number, and on failure v stays 0.
    while (width > 0 && *raw == ' ') {
        ++raw;
        --width;
    }
    double v = 0;
    std::from_chars(raw, raw + width, v);
    return v;
}

const Cp1251Text& Cp1251Text::instance()
{
    // Built once, on first use, by the function-local static.
    static const Cp1251Text table;
    return table;
}

Cp1251Text::Cp1251Text()
{
    for (int b = 0; b < 256; ++b) {
        char c = char(b);
        // Each single byte is converted on its own and its UTF-8 form stored with its length.
        std::string f = plat::cp1251ToUtf8(std::string_view(&c, 1));
        std::memcpy(m_forms[b], f.data(), f.size());
        m_lengths[b] = uint8_t(f.size());
    }
}

std::string Cp1251Text::text(const char* raw, uint32_t width) const
{
    // Trailing blanks are dropped before conversion; an all-blank field gives an empty string.
    while (width > 0 && raw[width - 1] == ' ')
        --width;
    std::string out;
    out.resize(size_t(width) * 2);
    char* d = out.data();
    for (uint32_t i = 0; i < width; ++i) {
        auto b = uint8_t(raw[i]);
        std::memcpy(d, m_forms[b], 2);
        d += m_lengths[b];
    }
    // The string is cut back to the bytes actually written.
    out.resize(size_t(d - out.data()));
    return out;
}
