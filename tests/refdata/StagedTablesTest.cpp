// The dBase files the build puts into the staged plug-in folders hold
// exactly their text sources, and each plug-in has the tables it reads.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TableText.h"
#include "platform/dbase/Database.h"

namespace {

// Falls back to the relative path "stage", resolved against the working directory, when
// SONARIS_STAGE is unset.
std::filesystem::path stage()
{
    const char* path = std::getenv("SONARIS_STAGE");
    return path ? path : "stage";
}

// The expected content of a table is its CSV file under SONARIS_SOURCE (or the working directory)
// in data/plugin-tables, named after the table.
std::filesystem::path source(const std::string& table)
{
    const char* root = std::getenv("SONARIS_SOURCE");
    return std::filesystem::path(root ? root : ".") / "data" / "plugin-tables" / (table + ".csv");
}

} // namespace

TEST(StagedTables, EachPluginFolderHoldsTheTablesItReadsAsWritten)
{
    // A table listed under several folders is compared each time with the same single source file.
    const std::pair<const char*, std::vector<std::string>> folders[] = {
        {"Tesmar", {"ChemBase", "standart", "Base", "Analys"}},
        {"Corvina", {"ChemBase", "standart"}},
        {"Brandel", {"ChemBase", "Analys"}},
    };
    for (const auto& [folder, tables] : folders) {
        // One connection per folder serves all of that folder's queries; the file check comes
        // first so a missing table fails under its folder/name trace rather than as a query error.
        plat::DbConnection connection("Data Source=" + (stage() / folder).string());
        for (const std::string& name : tables) {
            SCOPED_TRACE(std::string(folder) + "/" + name);
            ASSERT_FALSE(plat::findTableFile((stage() / folder).string(), name + ".dbf").empty());
            tabletext::Table expected = tabletext::readTable(source(name));
            plat::DbQuery query(&connection);
            query.setSql("select * from " + name);
            query.open();
            // Both counts must match before the cell loop, which indexes expected.rows and
            // expected.columns by the query's row and field positions.
            ASSERT_EQ(query.recordCount(), static_cast<int>(expected.rows.size()));
            ASSERT_EQ(query.fieldCount(), static_cast<int>(expected.columns.size()));
            std::size_t row = 0;
            // row advances with the cursor and counts from 0, so the failure message adds 1 to
            // report rows 1-based.
            for (query.first(); !query.eof(); query.next(), ++row) {
                for (std::size_t c = 0; c < expected.columns.size(); ++c) {
                    const tabletext::Column& column = expected.columns[c];
                    plat::DbField field = query.field(static_cast<int>(c));
                    ASSERT_EQ(field.name(), column.name);
                    // Text columns must read back as Char with the exact text; the others as
                    // Number, compared exactly with expected.number, which treats an empty cell as
                    // 0.
                    if (column.isText) {
                        EXPECT_EQ(field.type(), plat::DbFieldType::Char);
                        EXPECT_EQ(field.asString(), expected.rows[row][c]) << column.name;
                    } else {
                        EXPECT_EQ(field.type(), plat::DbFieldType::Number);
                        EXPECT_EQ(field.asFloat(), expected.number(row, column.name)) << column.name << " row " << row + 1;
                    }
                }
            }
        }
    }
}
