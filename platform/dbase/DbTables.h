#pragma once
// The folder of tables: a table's name in a statement to its file, found
// without regard to letter case. Internal to the table access layer.
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace plat::db {

// Whether a name ends in ".dbf" (any letter case).
bool endsWithDbf(std::string_view name);
// folder + "/" + file (no second "/").
std::string joinPath(const std::string& folder, const std::string& file);
// DbSyntaxError for a name that cannot be a table's (empty, ".", "..", "/").
void checkTableName(const std::string& name);
// The file of that name in the folder, found without regard to letter
// case (an exact match first); empty when there is none. found gets what
// stat() said of it.
std::string findFile(const std::string& folder, const std::string& fileName, struct stat& found);
// The file of the table: name + ".dbf", or the name itself when it already
// ends in ".dbf" ("ChemBase.dbf"). Empty when there is none; found gets
// what stat() said of it.
std::string findTable(const std::string& folder, const std::string& table, struct stat& found);
// As findTable; DbFileError when there is none.
std::string requireTable(const std::string& folder, const std::string& table, struct stat& found);
// A table to read: where the connection's folder is an operator's copy of
// an installed folder (a plug-in's work folder), a table it does not hold
// is read from the installed folder.
std::string requireTableToRead(const std::string& folder, const std::string& table, struct stat& found);

} // namespace plat::db
