#pragma once
// The SQL dialect of the table access (see Database.h for the statement
// forms). Internal to the table access layer.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::sql {

struct Value {
    enum Kind { Number, Text } kind = Number;
    double number = 0;
    std::string text;       // UTF-8, apostrophes undoubled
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

struct Statement {
    enum Kind { CreateTable, DropTable, Select, Insert, Update, Delete } kind = Select;
    std::string table;
    std::vector<ColumnDef> columns;                 // create table
    enum Projection { AllColumns, OneColumn, MaxOf } projection = AllColumns;
    std::string column;                             // select C / select max(C)
    std::optional<Condition> where;                 // select, update, delete
    std::vector<Value> values;                      // insert
    std::vector<std::pair<std::string, Value>> assignments; // update
};

// Throws DbSyntaxError quoting the statement and what was expected.
Statement parse(std::string_view text);

// Whether a table name can stand in a statement without quotes.
bool isPlainName(std::string_view name);

} // namespace plat::sql
