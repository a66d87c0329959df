#pragma once
// The plug-ins' work tables (REPORT, CHEMRPT, BRFREQ, ANLSRPT, ANLSRPTG):
// dropped when their file is in the plug-in's work folder (SNWorkFolder),
// created anew there on the plug-in's connection g_pConnection.
#include <exception>
#include <initializer_list>
#include <string>

namespace plat {
class DbQuery;
}

// Runs "DROP TABLE <tableName>" as a command when the file fileName
// (letter case aside) is in the work folder of the plug-in folder; a
// missing file is skipped.
void SNDropWorkTable(const std::string& folder, const std::string& fileName, const std::string& tableName);

// SNDropWorkTable, then the create statement on the query, which the
// caller goes on using for the table's inserts.
void SNRebuildWorkTable(plat::DbQuery& query, const std::string& folder, const std::string& fileName,
                        const std::string& tableName, const std::string& createStatement);

// A work table of the plug-in folder: its file and its table name.
struct SNWorkTableFile {
    const char* file;
    const char* table;
};

// What _FreeInstance does before it releases the module: drops each of
// the tables from g_szFolder in turn while g_pConnection exists. The first
// error stops the drops and is handed back, for the caller to raise once
// everything else is released; null when all went well.
std::exception_ptr SNDropWorkTables(std::initializer_list<SNWorkTableFile> tables);
