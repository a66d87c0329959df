#include "SNWorkTable.h"

#include "SNModule.h"
#include "platform/dbase/Database.h"

void SNDropWorkTable(const std::string& folder, const std::string& fileName, const std::string& tableName)
{
    if (plat::findTableFile(folder, fileName).empty())
        return;
    plat::DbCommand drop(g_pConnection);
    drop.setCommandText("DROP TABLE " + tableName);
    drop.execute();
}

void SNRebuildWorkTable(plat::DbQuery& query, const std::string& folder, const std::string& fileName,
                        const std::string& tableName, const std::string& createStatement)
{
    SNDropWorkTable(folder, fileName, tableName);
    query.close();
    query.clearSql();
    query.addSql(createStatement);
    query.execSql();
}
