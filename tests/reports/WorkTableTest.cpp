// Dropping the work tables when a plug-in instance is freed.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "PluginFolder.h"
#include "ScopedEnv.h"
#include "SNModule.h"
#include "SNWorkTable.h"
#include "TableText.h"
#include "TableWriter.h"
#include "TempFolder.h"
#include "platform/core/OperatorStore.h"
#include "platform/dbase/Database.h"

namespace {

// One numeric column and one row; only the presence of the table file matters in these tests.
const char kTable[] = "ID:NUMBER\n1\n";

} // namespace

// Each entry pairs a file name with the table name used to drop it; the CHEMRPT file was never
// written, and the unlisted Keep table must survive.
TEST(WorkTables, EachListedTableIsDroppedAndAMissingOneIsSkipped)
{
    testsupport::PluginFolder folder;
    folder.writeTable("Report", kTable);
    folder.writeTable("AnlsRpt", kTable);
    folder.writeTable("Keep", kTable);
    ASSERT_TRUE(folder.hasTableFile("report.dbf"));

    // Failures come back as an exception_ptr instead of being thrown; an empty pointer means every
    // listed drop succeeded or was skipped.
    const std::exception_ptr failure =
        SNDropWorkTables({{"report.dbf", "REPORT"}, {"chemrpt.dbf", "CHEMRPT"}, {"AnlsRpt.dbf", "ANLSRPT"}});
    EXPECT_FALSE(failure);
    EXPECT_FALSE(folder.hasTableFile("report.dbf"));
    EXPECT_FALSE(folder.hasTableFile("AnlsRpt.dbf"));
    EXPECT_TRUE(folder.hasTableFile("Keep.dbf"));
}

TEST(WorkTables, WithoutAConnectionNothingIsDropped)
{
    testsupport::PluginFolder folder;
    folder.writeTable("Report", kTable);
    // The global connection is saved and put back right after the call, so the test's own checks
    // and later tests still have it.
    plat::DbConnection* connection = g_pConnection;
    g_pConnection = nullptr;
    const std::exception_ptr failure = SNDropWorkTables({{"report.dbf", "REPORT"}});
    g_pConnection = connection;
    // With no connection the call is a no-op rather than a failure.
    EXPECT_FALSE(failure);
    EXPECT_TRUE(folder.hasTableFile("report.dbf"));
}

TEST(WorkTables, TheFirstFailedDropStopsTheRestAndIsHandedBack)
{
    testsupport::PluginFolder folder;
    folder.writeTable("Report", kTable);
    folder.writeTable("BrFreq", kTable);
    // A table name the statement cannot carry: its drop fails.
    const std::exception_ptr failure = SNDropWorkTables({{"report.dbf", "NO SUCH"}, {"BrFreq.dbf", "BRFREQ"}});
    // BrFreq.dbf still exists afterwards, which shows that drops stop at the first failure instead
    // of going on.
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), plat::DbError);
    EXPECT_TRUE(folder.hasTableFile("report.dbf"));
    EXPECT_TRUE(folder.hasTableFile("BrFreq.dbf"));
}

// In an installation, each operator's work tables lie in the operator's own
// data folder: two operators rebuild theirs at the same time without
// meeting, read the delivered tables from the installed plug-in folder and
// write nothing there.
TEST(WorkTables, EveryOperatorHasWorkTablesOfTheirOwnBesideTheInstalledTables)
{
    // Everything lives under one temporary root: the installation in inst/Tesmar, and each
    // operator's data in first/data and second/data.
    testsupport::TempFolder root("sonaris-operators");
    const std::string plugin = root.file("inst/Tesmar");
    std::filesystem::create_directories(plugin);
    // The installed standart table is the only table delivered with the plug-in.
    tabletext::writeTable(tabletext::parseTable("NAME:CHAR(20)\nхлеб\n", "standart"), plugin);
    plat::setInstallationFolder(root.file("inst"));
    // Records each installed file with its size, so any table written or changed in the plug-in
    // folder alters the listing.
    const auto installed = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(plugin))
            names.push_back(entry.path().filename().string() + ":" + std::to_string(entry.file_size()));
        return names;
    };
    const std::vector<std::string> before = installed();

    std::vector<std::string> workFolders;
    for (const char* who : {"first", "second"}) {
        SCOPED_TRACE(who);
        // XDG_DATA_HOME picks the data folder for this operator only; the work folder becomes
        // <data>/sonaris/ followed by the plug-in folder's name.
        testsupport::ScopedEnv data("XDG_DATA_HOME", root.file(std::string(who) + "/data"));
        SNOpenModule(plugin);
        workFolders.push_back(SNWorkFolder(plugin));
        EXPECT_EQ(workFolders.back(), root.file(std::string(who) + "/data/sonaris/Tesmar"));
        plat::DbQuery query(g_pConnection);
        // REPORT is built in the work folder that SNOpenModule chose, not in the plug-in folder.
        SNRebuildWorkTable(query, g_szFolder, "report.dbf", "REPORT", "CREATE TABLE REPORT (R_PRODUCT CHAR(60))");
        query.close();
        query.clearSql();
        query.addSql(std::string("INSERT INTO REPORT VALUES('") + who + "')");
        query.execSql();
        // The same connection still finds the installed standart table, so delivered tables are
        // read from the plug-in folder.
        plat::DbQuery standards(g_pConnection);
        standards.setSql("SELECT * FROM standart");
        standards.open();
        ASSERT_FALSE(standards.eof());
        EXPECT_EQ(standards.fieldByName("NAME").asString(), "хлеб");
        standards.close();
        // The module is closed before the next operator opens it with a different data folder.
        SNCloseModule();
    }
    // Each holds only its own row.
    for (size_t i = 0; i < workFolders.size(); ++i) {
        // A separate connection is opened on each work folder after both modules are closed.
        plat::DbConnection connection("Data Source=" + workFolders[i]);
        plat::DbQuery rows(&connection);
        rows.setSql("SELECT * FROM REPORT");
        rows.open();
        ASSERT_FALSE(rows.eof());
        EXPECT_EQ(rows.fieldByName("R_PRODUCT").asString(), i == 0 ? "first" : "second");
        rows.next();
        EXPECT_TRUE(rows.eof());
    }
    // The installed files and their sizes must be exactly as they were before either operator ran.
    EXPECT_EQ(installed(), before);
    // The installation folder is a process-wide setting, so it is reset for later tests.
    plat::setInstallationFolder("");
}
