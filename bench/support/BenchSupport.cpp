#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include "Snanketybase.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/dbase/Database.h"

void FillQuestionnaireTable(const std::string& folder, const std::string& table, int count)
{
    TSNAnketyBase base;
    base.setFolder(folder);
    base.CreateTable(table);
    plat::DbConnection connection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder +
                                  ";Extended Properties=dBASE 5.0");
    plat::DbQuery query(&connection);
    query.setSql("select * from " + table);
    query.open();
    const char* names[] = {"Иванов Иван Иванович", "Петрова Анна Сергеевна", "Сидоров Олег Павлович"};
    for (int i = 0; i < count; ++i) {
        query.append();
        query.fieldByName("ID").setAsInteger(i + 1);
        query.fieldByName("NUM").setAsInteger(1000 + i);
        query.fieldByName("FIO").setAsString(names[i % 3]);
        query.fieldByName("BIRTHDATE").setAsDateTime(plat::encodeDate(1940 + i % 60, 1 + i % 12, 1 + i % 28));
        query.fieldByName("SEX").setAsString(i % 2 ? "М" : "Ж");
        query.fieldByName("DATE_OPR").setAsDateTime(plat::encodeDate(2024, 3, 12));
        query.fieldByName("TIME_OPR").setAsString("09:05");
        query.fieldByName("HEIGHT").setAsInteger(150 + i % 40);
        query.fieldByName("WEIGHT").setAsFloat(50 + (i % 80) * 0.25);
        query.fieldByName("TALIA").setAsInteger(70 + i % 30);
        query.fieldByName("BEDRO").setAsInteger(90 + i % 30);
        for (int n = 1; n <= 72; ++n) {
            query.fieldByName("Q" + std::to_string(n) + "F").setAsInteger(n % 8);
            query.fieldByName("Q" + std::to_string(n) + "C").setAsInteger(n * 5);
        }
        query.post();
    }
}

int RunQtBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plat::useRussianFormatSettings();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
