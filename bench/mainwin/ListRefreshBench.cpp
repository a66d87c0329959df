// A refresh of the questionnaire list over a database of 100,000
// questionnaires: the store reads every row (ID and personal data) and the
// list takes them; then the rows on screen are drawn from the model.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>

#include "Main.h"
#include "Snankety.h"
#include "Snanketybase.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/dbase/Database.h"
#include "ufmAnketySelect.h"

namespace {

constexpr int Questionnaires = 100000;

// A database of generated questionnaires, made once for the run.
struct Database {
    QTemporaryDir dir;
    std::string folder;

    Database()
    {
        folder = dir.path().toStdString() + "/";
        TSNAnketyBase base;
        base.setFolder(folder);
        base.CreateTable("anketa");
        // Rows are appended straight through the table access: the store's
        // Insert looks for the highest ID first, which is not what is
        // measured here.
        plat::DbConnection connection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder +
                                      ";Extended Properties=dBASE 5.0");
        plat::DbQuery query(&connection);
        query.setSql("select * from anketa");
        query.open();
        const char* names[] = {"Иванов Иван Иванович", "Петрова Анна Сергеевна", "Сидоров Олег Павлович"};
        for (int i = 0; i < Questionnaires; ++i) {
            query.append();
            query.fieldByName("ID").setAsInteger(i + 1);
            query.fieldByName("NUM").setAsInteger(1000 + i);
            query.fieldByName("FIO").setAsString(names[i % 3]);
            query.fieldByName("BIRTHDATE").setAsDateTime(plat::encodeDate(1940 + i % 60, 1 + i % 12, 1 + i % 28));
            query.fieldByName("SEX").setAsString(i % 2 ? "М" : "Ж");
            query.fieldByName("DATE_OPR").setAsDateTime(plat::encodeDate(2024, 3, 12));
            query.fieldByName("TIME_OPR").setAsString("09:05");
            query.fieldByName("HEIGHT").setAsInteger(170);
            query.fieldByName("WEIGHT").setAsFloat(70.5);
            for (int n = 1; n <= 72; ++n) {
                query.fieldByName("Q" + std::to_string(n) + "F").setAsInteger(n % 8);
                query.fieldByName("Q" + std::to_string(n) + "C").setAsInteger(n * 5);
            }
            query.post();
        }
    }
};

Database& database()
{
    static Database db;
    return db;
}

void BM_ListRefresh100k(benchmark::State& state)
{
    Database& db = database();
    TSNAnketyBase base;
    TSNAnkety target;
    TAnketySelectForm list(nullptr);
    list.setFolder(db.folder);
    list.setFileName("anketa");
    list.setAnkety(&target);
    list.setAnketyBase(&base);
    list.resize(800, 500);
    for (auto _ : state) {
        list.RefreshList();
        // The rows a screen shows are written from the model.
        QAbstractItemModel* model = list.AnketyListView->model();
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                benchmark::DoNotOptimize(model->data(model->index(r, c)));
    }
    if (list.itemCount() != Questionnaires)
        state.SkipWithError("the list does not hold every questionnaire");
    state.counters["rows"] = list.itemCount();
}
BENCHMARK(BM_ListRefresh100k)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plat::useRussianFormatSettings();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
