// A refresh of the questionnaire list over a database of 100,000
// questionnaires: the store reads every row (ID and personal data) and the
// list takes them; then the rows on screen are drawn from the model.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "Main.h"
#include "Snankety.h"
#include "Snanketybase.h"
#include "ufmAnketySelect.h"

namespace {

constexpr int Questionnaires = 100000;

// A database of generated questionnaires, made once for the run.
struct Database {
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString() + "/";

    Database() { FillQuestionnaireTable(folder, "anketa", Questionnaires); }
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
    return RunQtBenchmarks(argc, argv);
}
