#pragma once
// The plug-ins' work tables (REPORT, CHEMRPT, BRFREQ, ANLSRPT, ANLSRPTG):
// dropped when their file is in the plug-in folder, created anew on the
// plug-in's connection g_pConnection.
#include <string>

namespace plat {
class DbQuery;
}

// Runs "DROP TABLE <tableName>" as a command when the file fileName
// (letter case aside) is in the folder; a missing file is skipped.
void SNDropWorkTable(const std::string& folder, const std::string& fileName, const std::string& tableName);

// SNDropWorkTable, then the create statement on the query, which the
// caller goes on using for the table's inserts.
void SNRebuildWorkTable(plat::DbQuery& query, const std::string& folder, const std::string& fileName,
                        const std::string& tableName, const std::string& createStatement);
