#pragma once
// Writes a reference table read from its text source as a dBase file
// "<table name>.dbf" in a folder, through the project's table access.
#include <filesystem>

#include "TableText.h"

namespace tabletext {

// Creates the folder when missing, drops an older file of the table
// (whatever the letter case of its name) and writes the table anew:
// CHAR columns as texts, NUMBER columns as numbers (an empty cell stays
// an empty field). Errors of the table access propagate (plat::DbError).
void writeTable(const Table& table, const std::filesystem::path& folder);

} // namespace tabletext
