#pragma once
// How the table access names a table in its errors: for the operator (in
// Russian) and for the log, and the errors every part of it raises alike.
// Internal to the table access layer.
#include <string>
#include <string_view>

namespace plat::dbf {

// The table as the operator reads it: its name and its file.
std::string tableForOperator(std::string_view table, std::string_view path);
// The table as the log names it.
std::string tableForLog(std::string_view table, std::string_view path);
// The system's text of an errno code, for the log.
std::string sysError(int err);

// The file of the table is damaged (cause: what is wrong, for the log).
[[noreturn]] void damaged(std::string_view table, std::string_view path, const std::string& cause);
// The table file could not be read (err: errno).
[[noreturn]] void refuseRead(std::string_view table, std::string_view path, int err);
// Refuses a write to a table whose name is a symbolic link: nothing is
// written through a link, which could lead into another account's file.
[[noreturn]] void refuseLink(std::string_view table, std::string_view path);

} // namespace plat::dbf
