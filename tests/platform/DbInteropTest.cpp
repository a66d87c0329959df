// Tables written by the engine are ordinary dBase files: GDAL's ogrinfo
// reads the same rows, column types and values (Cyrillic included), and
// the engine reads what ogr2ogr writes.
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

#include "DbTestSupport.h"

namespace {

// Runs the command through the shell with its error output merged, and returns everything it
// printed; a nonzero exit status adds a test failure showing that output but still returns it,
// while a pipe that cannot be opened gives an empty string and no failure.
std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int status = ::pclose(pipe);
    if (status != 0)
        ADD_FAILURE() << command << " failed:\n" << out;
    return out;
}

// Single quotes make a path with spaces reach the command as one word.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// What ogrinfo -al shows: column types and every feature as name -> value.
struct OgrListing {
    std::map<std::string, std::string> types;                 // "FIO" -> "String (40.0)"
    std::vector<std::map<std::string, std::string>> features; // "FIO" -> "Иванов"
};

// Lines beginning with "OGRFeature(" start a new feature. Indented lines after that one, such as "
// FIO (String) = Иванов", map the name between the two leading blanks and " (" to the text after
// ") = ". Unindented lines before any feature, such as "FIO: String (40.0)", map the name before
// ": " to the rest as its type.
OgrListing ogrinfo(const std::string& path)
{
    OgrListing listing;
    std::istringstream in(run("ogrinfo -al -nomd " + quoted(path)));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            listing.features.emplace_back();
        } else if (!listing.features.empty() && line.rfind("  ", 0) == 0) {
            size_t open = line.find(" (");
            size_t eq = line.find(") = ");
            if (open != std::string::npos && eq != std::string::npos)
                listing.features.back()[line.substr(2, open - 2)] = line.substr(eq + 4);
        } else if (listing.features.empty()) {
            size_t colon = line.find(": ");
            // Requiring " (" and no leading blank keeps header lines without a parenthesised part
            // out of the types.
            if (colon != std::string::npos && line.find(" (") != std::string::npos && line[0] != ' ')
                listing.types[line.substr(0, colon)] = line.substr(colon + 2);
        }
    }
    return listing;
}

} // namespace

TEST(DbInterop, OgrinfoReadsWhatTheEngineWrites)
{
    dbtest::Db db;
    db.exec("create table anketa (ID NUMBER, FIO CHAR(40), SEX CHAR(1), BIRTHDATE DATE, WEIGHT NUMBER, NOTE CHAR(10))");
    plat::DbQuery q(&db.connection);
    q.setSql("select * from anketa");
    q.open();
    q.append();
    q.fieldByName("ID").setAsInteger(1);
    q.fieldByName("FIO").setAsString("Иванов Иван Ёлкович");
    q.fieldByName("SEX").setAsString("М");
    q.fieldByName("BIRTHDATE").setAsString("01.02.1980");
    q.fieldByName("WEIGHT").setAsFloat(70.1f);
    q.fieldByName("NOTE").setAsString("заметка");
    q.post();
    q.close();
    // The time-only text goes into the date column; the check below expects GDAL to show it as
    // 1899/12/30.
    db.exec("insert into anketa values(2, 'O''Hara', 'Ж', '0:00:00', -0.5, 'x')");
    db.exec("insert into anketa values(3, 'Удалённый', 'М', '01.01.2000', 1, '')");
    // Empty texts leave a blank date, which GDAL shows as empty, and a number GDAL shows as
    // "(null)".
    db.exec("insert into anketa values(4, 'Щукин', 'М', '', '', '')");
    db.exec("insert into anketa values(5, 'Большой', 'Ж', '31.12.9999', 123456789.25, '')");
    // The deleted record stays in the file, but ogrinfo lists four features, so f[2] is the row
    // with ID 4.
    db.exec("delete from anketa where ID = 3");

    OgrListing l = ogrinfo(db.folder.file("anketa.dbf"));
    // Each NUMBER column is expected as Real (24.15), and each CHAR column as a String of its
    // declared width.
    std::map<std::string, std::string> types = {{"ID", "Real (24.15)"},    {"FIO", "String (40.0)"},
                                                {"SEX", "String (1.0)"},   {"BIRTHDATE", "Date (10.0)"},
                                                {"WEIGHT", "Real (24.15)"}, {"NOTE", "String (10.0)"}};
    EXPECT_EQ(l.types, types);
    ASSERT_EQ(l.features.size(), 4u);
    // Reals are compared after parsing, so the exact digits ogrinfo prints do not matter.
    auto number = [](const std::string& text) { return std::strtod(text.c_str(), nullptr); };
    auto& f = l.features;
    EXPECT_EQ(number(f[0]["ID"]), 1.0);
    EXPECT_EQ(f[0]["FIO"], "Иванов Иван Ёлкович");
    EXPECT_EQ(f[0]["SEX"], "М");
    EXPECT_EQ(f[0]["BIRTHDATE"], "1980/02/01");
    // The value written was a float, so the expected double is 70.1f widened, not 70.1.
    EXPECT_EQ(number(f[0]["WEIGHT"]), double(70.1f)) << f[0]["WEIGHT"];
    EXPECT_EQ(f[0]["NOTE"], "заметка");
    EXPECT_EQ(f[1]["FIO"], "O'Hara");
    EXPECT_EQ(f[1]["BIRTHDATE"], "1899/12/30");
    EXPECT_EQ(number(f[1]["WEIGHT"]), -0.5);
    EXPECT_EQ(number(f[2]["ID"]), 4.0);
    EXPECT_EQ(f[2]["FIO"], "Щукин");
    EXPECT_EQ(f[2]["BIRTHDATE"], ""); // a blank date: GDAL shows it empty
    EXPECT_EQ(f[2]["WEIGHT"], "(null)");
    EXPECT_EQ(f[3]["BIRTHDATE"], "9999/12/31");
    EXPECT_EQ(number(f[3]["WEIGHT"]), 123456789.25);
}

TEST(DbInterop, EngineReadsAndExtendsWhatOgr2ogrWrites)
{
    testsupport::TempFolder folder("sonaris-ogr");
    {
        std::ofstream csv(folder.file("source.csv"));
        csv << "ID,FIO,WEIGHT,BIRTHDATE,NOTE\n"
               "1,\"Иванов Иван\",70.1,1980/02/01,\"a, \"\"b\"\"\"\n"
               "2,\"Ёлкина\",,1899/12/30,\n"
               "3,\"Сидоров\",-0.5,,x\n";
        // The .csvt file gives GDAL's CSV reader the type of each column, so ID is written as an
        // integer and BIRTHDATE as a date.
        std::ofstream csvt(folder.file("source.csvt"));
        csvt << "Integer,String(40),Real,Date,String(10)\n";
    }
    // The queries below name this file's table as VISITS and as visits.
    run("ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=CP1251 " + quoted(folder.file("Visits.dbf")) + " "
        + quoted(folder.file("source.csv")));

    plat::DbConnection connection(dbtest::connectionText(folder.path()));
    plat::DbQuery q(&connection);
    q.setSql("select * from VISITS");
    q.open();
    // Rows come back in the order of the CSV lines.
    ASSERT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 1);
    EXPECT_EQ(q.fieldByName("FIO").asString(), "Иванов Иван");
    EXPECT_EQ(q.fieldByName("WEIGHT").asFloat(), 70.1);
    EXPECT_EQ(q.fieldByName("BIRTHDATE").asString(), "01.02.1980");
    EXPECT_EQ(q.fieldByName("NOTE").asString(), "a, \"b\"");
    q.next();
    EXPECT_EQ(q.fieldByName("FIO").asString(), "Ёлкина");
    EXPECT_TRUE(q.fieldByName("WEIGHT").isNull());
    // An empty weight is null yet reads as 0.
    EXPECT_EQ(q.fieldByName("WEIGHT").asFloat(), 0.0);
    // The date 1899/12/30 reads as the date-time 0 and is not null, while the empty date of the
    // next row is null.
    EXPECT_EQ(q.fieldByName("BIRTHDATE").asDateTime(), 0.0);
    EXPECT_FALSE(q.fieldByName("BIRTHDATE").isNull());
    q.next();
    // The engine's text for a number uses a decimal comma.
    EXPECT_EQ(q.fieldByName("WEIGHT").asString(), "-0,5");
    EXPECT_TRUE(q.fieldByName("BIRTHDATE").isNull());
    q.close();

    // Rows the engine adds and changes in GDAL's table are seen by GDAL.
    plat::DbCommand c(&connection);
    c.setCommandText("insert into visits values(4, 'Новиков', 65.5, '12.03.2024', 'y')");
    c.execute();
    c.setCommandText("update visits set FIO = 'Ёлкина-Петрова' where ID = 2");
    EXPECT_EQ(c.execute(), 1);
    // Feature 1 is the row with ID 2 and feature 3 the inserted one.
    OgrListing l = ogrinfo(folder.file("Visits.dbf"));
    ASSERT_EQ(l.features.size(), 4u);
    EXPECT_EQ(l.features[1]["FIO"], "Ёлкина-Петрова");
    // The ID column came from ogr2ogr as an integer, so ogrinfo prints "4" with no decimals.
    EXPECT_EQ(l.features[3]["ID"], "4");
    EXPECT_EQ(l.features[3]["FIO"], "Новиков");
    EXPECT_EQ(std::strtod(l.features[3]["WEIGHT"].c_str(), nullptr), 65.5);
    EXPECT_EQ(l.features[3]["BIRTHDATE"], "2024/03/12");
}
