#pragma once
// The SQL dialect of the table access (see Database.h for the statement
// forms). Internal to the table access layer.
#include <forward_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::sql {

// The names and texts of a parsed statement are views into the text it
// was parsed from (a text with doubled apostrophes, into the statement's
// own copy of it undoubled): the statement is used while that text lives.
struct Value {
    enum Kind { Number, Text } kind = Number;
    double number = 0;
    std::string_view text;  // UTF-8, apostrophes undoubled
};

struct Condition {
    std::string column;
    Value value;
    std::string written;    // the value as the statement writes it, for messages
};

struct ColumnDef {
    std::string name;
    char type = 'N';        // 'C', 'N', 'D'
    int width = 0;          // CHAR(n)
};

struct Assignment {
    std::string_view column;
    Value value;
};

struct Statement {
    Statement() = default;
    // Moved, never copied: a copy's views would still see the original's
    // undoubled texts.
    Statement(Statement&&) = default;
    Statement& operator=(Statement&&) = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    enum Kind { CreateTable, DropTable, Select, Insert, Update, Delete } kind = Select;
    std::string table;
    std::vector<ColumnDef> columns;                 // create table
    enum Projection { AllColumns, OneColumn, MaxOf } projection = AllColumns;
    std::string column;                             // select C / select max(C)
    std::optional<Condition> where;                 // select, update, delete
    std::vector<Value> values;                      // insert
    std::vector<Assignment> assignments;            // update
    std::forward_list<std::string> undoubled;       // texts and names that had a doubled quote
};

// Throws DbSyntaxError quoting the statement and what was expected.
Statement parse(std::string_view text);

// Whether a table name can stand in a statement without quotes.
bool isPlainName(std::string_view name);

} // namespace plat::sql
