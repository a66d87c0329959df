// The questionnaire list as the window fills it, over a database of
// 100,000 questionnaires (SONARIS_BENCH_ROWS sets another number):
//   ListRefresh100k      a refresh as the window makes it: the store reads
//                        every row (ID and personal data) and the list's
//                        model takes them; then the rows on screen are
//                        drawn from the model
//   ListFillBesideFloor  the window's refresh (RefreshList) in turns with
//                        its floor, a minimal program producing the same
//                        rows: the table file mapped whole, the seven
//                        fields of each live row
//                        decoded (numbers, dates, Windows-1251 texts
//                        trimmed, the sex letter upper-cased) into the
//                        model's rows, which the same model takes.
//                        SONARIS_BENCH_ROUNDS rounds of both (5 by
//                        default); the medians and their ratio are printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "Main.h"
#include "Snankety.h"
#include "Snanketybase.h"
#include "platform/core/TextEncoding.h"
#include "ufmAnketySelect.h"

namespace {

int questionnaires()
{
    return BenchSetting("SONARIS_BENCH_ROWS", 100000);
}

int rounds()
{
    return BenchSetting("SONARIS_BENCH_ROUNDS", 5);
}

// A database of generated questionnaires, made once for the run.
struct Database {
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString() + "/";

    Database() { FillQuestionnaireTable(folder, "anketa", questionnaires()); }
};

Database& database()
{
    static Database db;
    return db;
}

// The list window over the database, with a store and a questionnaire of
// its own, as the main window sets it up.
struct ListWindow {
    TSNAnketyBase base;
    TSNAnkety target;
    TAnketySelectForm list{nullptr};

    explicit ListWindow(const std::string& folder)
    {
        list.setFolder(folder);
        list.setFileName("anketa");
        list.setAnkety(&target);
        list.setAnketyBase(&base);
    }
};

void BM_ListRefresh100k(benchmark::State& state)
{
    Database& db = database();
    ListWindow window(db.folder);
    TAnketySelectForm& list = window.list;
    list.resize(800, 500);
    for (auto _ : state) {
        list.RefreshList();
        // The rows a screen shows are written from the model.
        QAbstractItemModel* model = list.AnketyListView->model();
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                benchmark::DoNotOptimize(model->data(model->index(r, c)));
    }
    if (list.itemCount() != questionnaires())
        state.SkipWithError("the list does not hold every questionnaire");
    state.counters["rows"] = list.itemCount();
}
BENCHMARK(BM_ListRefresh100k)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// ---- the floor ----------------------------------------------------------------

int32_t wholeOf(std::string_view raw)
{
    raw = TrimmedField(raw);
    double value = 0;
    std::from_chars(raw.data(), raw.data() + raw.size(), value);
    return static_cast<int32_t>(value);
}

// Days since 30.12.1899 of a "YYYYMMDD" field; 0 when it is empty.
double dayOf(std::string_view raw)
{
    if (TrimmedField(raw).empty())
        return 0;
    auto digits = [&](size_t from, size_t n) {
        int v = 0;
        for (size_t i = from; i < from + n; ++i)
            v = v * 10 + (raw[i] - '0');
        return v;
    };
    int y = digits(0, 4);
    const unsigned m = unsigned(digits(4, 2)), d = unsigned(digits(6, 2));
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return double(era * 146097 + int(doe) - 719468 + 25569); // 1970-01-01 is day 25569
}

// Windows-1251 bytes as UTF-8, one table entry a byte.
struct Cp1251 {
    std::array<std::array<char, 4>, 256> utf8 {}; // the bytes, then their count in [3]
    Cp1251()
    {
        for (int b = 0; b < 256; ++b) {
            const std::string text = plat::TextEncoding::windows1251().decode(std::string(1, char(b)));
            std::memcpy(utf8[size_t(b)].data(), text.data(), std::min<size_t>(text.size(), 3));
            utf8[size_t(b)][3] = char(std::min<size_t>(text.size(), 3));
        }
    }
    void text(std::string_view raw, std::string& out) const
    {
        raw = TrimmedField(raw);
        out.resize(raw.size() * 3);
        char* at = out.data();
        for (char c : raw) {
            const auto& u = utf8[uint8_t(c)];
            std::memcpy(at, u.data(), 3);
            at += u[3];
        }
        out.resize(size_t(at - out.data()));
    }
};

// The rows of the list straight from the file.
std::vector<TAnketyListModel::Row> floorRows(const std::string& file)
{
    static const Cp1251 cp;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("the table does not open");
    const TableColumns c(fd);
    const auto id = c.at.at("ID"), num = c.at.at("NUM"), fio = c.at.at("FIO"), birth = c.at.at("BIRTHDATE"),
               sex = c.at.at("SEX"), dateOpr = c.at.at("DATE_OPR"), timeOpr = c.at.at("TIME_OPR");
    auto field = [](const char* rec, const std::pair<uint32_t, uint32_t>& f) {
        return std::string_view(rec + f.first, f.second);
    };
    struct stat st {};
    ::fstat(fd, &st);
    const size_t size = size_t(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        throw std::runtime_error("the table does not map");
    const char* data = static_cast<const char*>(map);
    std::vector<TAnketyListModel::Row> rows;
    rows.reserve(c.rows);
    for (uint32_t i = 0; i < c.rows; ++i) {
        const char* rec = data + c.headerLength + size_t(i) * c.recordLength;
        if (rec[0] == '*')
            continue;
        TAnketyListModel::Row& row = rows.emplace_back();
        row.id = wholeOf(field(rec, id));
        row.num = wholeOf(field(rec, num));
        cp.text(field(rec, fio), row.fio);
        row.birthDate = dayOf(field(rec, birth));
        cp.text(field(rec, sex), row.sex);
        if (row.sex == "м" || row.sex == "ж")
            row.sex = row.sex == "м" ? "М" : "Ж";
        if (row.sex != "М" && row.sex != "Ж")
            row.sex.clear();
        row.dateOpr = dayOf(field(rec, dateOpr));
        cp.text(field(rec, timeOpr), row.timeOpr);
    }
    ::munmap(map, size);
    ::close(fd);
    return rows;
}

void BM_ListFillBesideFloor(benchmark::State& state)
{
    Database& db = database();
    ListWindow window(db.folder);
    TAnketySelectForm& list = window.list;
    TAnketyListModel floorModel;
    std::vector<double> project, floor;
    for (auto _ : state) {
        for (int round = 0; round < rounds(); ++round) {
            project.push_back(SecondsOf([&] { list.RefreshList(); }));
            floor.push_back(SecondsOf([&] { floorModel.setRows(floorRows(db.folder + "anketa.dbf")); }));
        }
    }
    if (list.itemCount() != questionnaires() || floorModel.count() != questionnaires()) {
        state.SkipWithError("the lists do not hold every questionnaire");
        return;
    }
    const auto* listed = dynamic_cast<const TAnketyListModel*>(list.AnketyListView->model());
    for (int r : {0, questionnaires() / 2, questionnaires() - 1})
        for (int k = 0; k < TAnketyListModel::ColumnCount; ++k)
            if (!listed || listed->subItem(r, k) != floorModel.subItem(r, k)) {
                state.SkipWithError("the floor's rows differ from the list's");
                return;
            }
    state.counters["rows"] = questionnaires();
    state.counters["median_ms"] = Median(project) * 1e3;
    state.counters["floor_median_ms"] = Median(floor) * 1e3;
    std::printf("list fill as the window makes it, %d rows, %d rounds in turns: median %.1f ms against the "
                "floor's %.1f ms, %.2fx the floor\n",
                questionnaires(), static_cast<int>(project.size()), Median(project) * 1e3, Median(floor) * 1e3,
                Median(project) / Median(floor));
}
BENCHMARK(BM_ListFillBesideFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
