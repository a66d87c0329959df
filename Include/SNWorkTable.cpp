/*
 * Drops and recreates the plug-ins' work tables on g_pConnection. The drop is issued only when the
 * table's file already exists in the work folder. SNDropWorkTables turns the first failure into a
 * returned exception, so release code can finish its work before raising it.
 */
#include "SNWorkTable.h"

#include "SNModule.h"
#include "platform/dbase/Database.h"

void SNDropWorkTable(const std::string& folder, const std::string& fileName, const std::string& tableName)
{
    // The file is searched for in the work folder, where the connection creates tables, so a first
    // run with no file yet issues no DROP.
    if (plat::findTableFile(SNWorkFolder(folder), fileName).empty())
        return;
    plat::DbCommand drop(g_pConnection);
    drop.setCommandText("DROP TABLE " + tableName);
    drop.execute();
}

void SNRebuildWorkTable(plat::DbQuery& query, const std::string& folder, const std::string& fileName,
                        const std::string& tableName, const std::string& createStatement)
{
    SNDropWorkTable(folder, fileName, tableName);
    // Closing and clearing first keeps the create statement from being appended to the query's
    // earlier SQL.
    query.close();
    query.clearSql();
    query.addSql(createStatement);
    query.execSql();
}

std::exception_ptr SNDropWorkTables(std::initializer_list<SNWorkTableFile> tables)
{
    try {
        // With no connection nothing is dropped and null is returned.
        if (g_pConnection)
            for (const SNWorkTableFile& work : tables)
                SNDropWorkTable(g_szFolder, work.file, work.table);
    } catch (...) {
        // The error is captured rather than thrown, so the caller can finish releasing the module
        // first.
        return std::current_exception();
    }
    return nullptr;
}
