/*
 * Turns a parsed text table into a dBase file: it opens the folder as a dBase database, drops any
 * existing file of the table, creates the table from each column's name and SQL type, then appends
 * one record per row.
 */
#include "TableWriter.h"

#include <charconv>

#include "platform/dbase/Database.h"

namespace tabletext {

void writeTable(const Table& table, const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    plat::DbConnection connection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.string() +
                                  "/;Extended Properties=dBASE 5.0");
    const std::string name = plat::dbQuoteName(table.name);
    // The drop runs only when a file for the table is found, so a first write does not fail on a
    // missing table.
    if (!plat::findTableFile(folder.string(), table.name + ".dbf").empty()) {
        plat::DbCommand drop(&connection);
        drop.setCommandText("drop table " + name);
        drop.execute();
    }
    std::string create = "create table " + name + " (";
    // The separator goes only before the second and later columns, so two columns give "(a T1, b
    // T2)".
    for (std::size_t c = 0; c < table.columns.size(); ++c)
        create += (c ? ", " : "") + table.columns[c].name + " " + table.columns[c].sqlType();
    create += ")";
    plat::DbCommand command(&connection);
    command.setCommandText(create);
    command.execute();

    plat::DbQuery query(&connection);
    query.setSql("select * from " + name);
    query.open();
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        query.append();
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const Column& column = table.columns[c];
            // Cells are indexed by column position, so each row needs at least as many cells as
            // there are columns.
            const std::string& cell = table.rows[r][c];
            plat::DbField field = query.fieldByName(column.name);
            // An empty numeric cell is cleared and left without a value rather than parsed; other
            // numeric cells are converted by table.number using the column name.
            if (column.isText)
                field.setAsString(cell);
            else if (cell.empty())
                field.clear();
            else
                field.setAsFloat(table.number(r, column.name));
        }
        query.post();
    }
    query.close();
}

} // namespace tabletext
