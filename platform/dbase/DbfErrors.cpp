/*
 * Builds the wording of table errors. Each throwing function raises DbFileError with two texts: a
 * Russian one for the operator, naming the table and its file, and an English one for the log,
 * which carries the detail such as the cause or the errno text.
 */
#include "platform/dbase/DbfErrors.h"

#include <cstring>

#include "platform/core/Errors.h"
#include "platform/dbase/Database.h"
#include "platform/dbase/DbfValue.h"

namespace plat::dbf {

std::string sysError(int err) { return std::strerror(err); }

std::string tableForLog(std::string_view table, std::string_view path)
{
    return "table '" + shown(table) + "' (" + shown(path) + ")";
}

std::string tableForOperator(std::string_view table, std::string_view path)
{
    // Unlike tableForLog, this passes the name and path through unchanged, without shown().
    return "«" + std::string(table) + "» (файл «" + std::string(path) + "»)";
}

void damaged(std::string_view table, std::string_view path, const std::string& cause)
{
    // The cause reaches only the log text; the operator is sent to the backup copy and to
    // Error.log instead.
    throw DbFileError("Таблица " + tableForOperator(table, path)
                          + " повреждена. Восстановите её из резервной копии; подробности записаны в файл Error.log.",
                      "The file of " + tableForLog(table, path) + " is damaged: " + cause + ".");
}

void refuseRead(std::string_view table, std::string_view path, int err)
{
    // The same errno is worded twice: by systemErrorText for the operator and by strerror for the
    // log.
    throw DbFileError("Таблицу " + tableForOperator(table, path) + " не удалось прочитать: " + systemErrorText(err) + ".",
                      "Cannot read " + tableForLog(table, path) + ": " + sysError(err) + ".");
}

void refuseLink(std::string_view table, std::string_view path)
{
    throw DbFileError("Таблица " + tableForOperator(table, path)
                          + " — символическая ссылка на другой файл. Программа не пишет в таблицы через ссылки: "
                            "откройте сам файл таблицы.",
                      "The " + tableForLog(table, path) + " is a symbolic link; nothing is written through a link.");
}

} // namespace plat::dbf
