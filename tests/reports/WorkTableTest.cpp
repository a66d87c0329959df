// Dropping the work tables when a plug-in instance is freed.
#include <gtest/gtest.h>

#include <exception>

#include "PluginFolder.h"
#include "SNModule.h"
#include "SNWorkTable.h"
#include "platform/dbase/Database.h"

namespace {

const char kTable[] = "ID:NUMBER\n1\n";

} // namespace

TEST(WorkTables, EachListedTableIsDroppedAndAMissingOneIsSkipped)
{
    testsupport::PluginFolder folder;
    folder.writeTable("Report", kTable);
    folder.writeTable("AnlsRpt", kTable);
    folder.writeTable("Keep", kTable);
    ASSERT_TRUE(folder.hasTableFile("report.dbf"));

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
    plat::DbConnection* connection = g_pConnection;
    g_pConnection = nullptr;
    const std::exception_ptr failure = SNDropWorkTables({{"report.dbf", "REPORT"}});
    g_pConnection = connection;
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
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), plat::DbError);
    EXPECT_TRUE(folder.hasTableFile("report.dbf"));
    EXPECT_TRUE(folder.hasTableFile("BrFreq.dbf"));
}
