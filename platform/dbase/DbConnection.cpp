/*
 * Pulls the folder out of a connection text, keeps the list of queries that closing must reach,
 * and holds one table's exclusive lock for a DbTableLock. parseDataSource reads the text pair by
 * pair, and open() accepts the folder only if it names an existing directory. close() tells each
 * attached query to close but keeps it attached, so it can be opened again. A DbTableLock keeps
 * its locked file, with the lock, in the connection's m_held, where statements of this connection
 * on that table find it until the lock object is destroyed.
 */
#include <algorithm>
#include <cctype>
#include <memory>
#include <sys/stat.h>

#include "platform/core/Convert.h"
#include "platform/dbase/DbStatement.h"
#include "platform/dbase/DbTables.h"

namespace plat {

namespace {

// The value of "Data Source" in a connection text. An unquoted value runs
// to the next ";" that starts another "Key=" (so a folder may hold ";").
std::string parseDataSource(const std::string& text)
{
    // A ";" ends an unquoted value only if blanks, then a run of letters, digits, blanks, "_" or
    // ":", then "=" follow it. In "Data Source=/a;b/;Mode=x" the run "b" is followed by "/", so
    // the value is "/a;b/".
    auto startsKey = [&](size_t p) {
        while (p < text.size() && text[p] == ' ')
            ++p;
        size_t q = p;
        while (q < text.size() && (std::isalnum(uint8_t(text[q])) || text[q] == ' ' || text[q] == '_' || text[q] == ':'))
            ++q;
        return q > p && q < text.size() && text[q] == '=';
    };
    size_t pos = 0;
    // Each pass reads one "Key=value" pair; the loop ends when no "=" is left after pos.
    while (pos <= text.size()) {
        size_t p = pos;
        while (p < text.size() && text[p] == ' ')
            ++p;
        size_t eq = text.find('=', p);
        if (eq == std::string::npos)
            break;
        std::string key = trim(text.substr(p, eq - p));
        size_t v = eq + 1;
        while (v < text.size() && text[v] == ' ')
            ++v;
        std::string value;
        size_t next;
        // In a quoted value a doubled quote stands for one, so 'it''s' gives it's. An unclosed
        // quote runs to the end and leaves next at npos.
        if (v < text.size() && (text[v] == '"' || text[v] == '\'')) {
            char q = text[v];
            size_t i = v + 1;
            while (i < text.size()) {
                if (text[i] == q) {
                    if (i + 1 < text.size() && text[i + 1] == q) {
                        value.push_back(q);
                        i += 2;
                        continue;
                    }
                    break;
                }
                value.push_back(text[i++]);
            }
            next = text.find(';', i);
        } else {
            next = v;
            for (;;) {
                next = text.find(';', next);
                if (next == std::string::npos || startsKey(next + 1))
                    break;
                ++next;
            }
            value = trim(text.substr(v, next == std::string::npos ? std::string::npos : next - v));
        }
        // The first pair whose key matches gives the value; the pairs after it are not read.
        if (sameText(key, "Data Source"))
            return value;
        if (next == std::string::npos)
            break;
        pos = next + 1;
    }
    return std::string();
}

} // namespace

DbConnection::DbConnection() = default;

DbConnection::DbConnection(std::string connectionString) : m_connectionString(std::move(connectionString)) {}

// Closing comes first so every query drops its result. The queries are then cut loose so their own
// destructors do not call detach on this dead connection.
DbConnection::~DbConnection()
{
    close();
    for (DbQuery* q : std::vector<DbQuery*>(m_queries))
        q->m_connection = nullptr;
}

void DbConnection::setConnectionString(std::string connectionString)
{
    close();
    m_connectionString = std::move(connectionString);
}

std::string DbConnection::dataSource() const
{
    // While connected, the folder that open() checked is returned, not a fresh parse.
    return m_connected ? m_folder : parseDataSource(m_connectionString);
}

void DbConnection::open()
{
    std::string folder = dataSource();
    if (folder.empty())
        throw DbFileError("Не указана папка с таблицами базы данных.",
                          "The connection names no folder of tables (Data Source).");
    // stat follows symbolic links, so a link to a folder is accepted as the folder.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw DbFileError("Папка с таблицами «" + folder + "» не найдена.",
                          "The folder of tables '" + folder + "' does not exist.");
    m_folder = folder;
    m_connected = true;
}

void DbConnection::close()
{
    for (DbQuery* q : std::vector<DbQuery*>(m_queries))
        q->connectionClosing();
    m_connected = false;
}

void DbConnection::attach(DbQuery* query)
{
    // A query is listed at most once, so one detach removes it.
    if (std::find(m_queries.begin(), m_queries.end(), query) == m_queries.end())
        m_queries.push_back(query);
}

void DbConnection::detach(DbQuery* query)
{
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), query), m_queries.end());
}

// ---- DbTableLock ------------------------------------------------------------------

DbTableLock::DbTableLock(DbConnection* connection, const std::string& table) : m_connection(connection)
{
    // Only one table can be held per connection. A second hold is refused before any file is
    // opened.
    std::string folder = db::requireFolder(connection);
    if (connection->m_held)
        throw DbError("The connection already holds table '" + connection->m_held->table + "'; it cannot hold '"
                      + table + "' as well.");
    std::unique_ptr<DbConnection::Held> held;
    // The path is resolved again on every attempt. If the name no longer leads to the locked file
    // after the wait, the file is dropped and the lookup is retried. The tenth failing check
    // (attempt 8) goes to refuseReplaced.
    for (int attempt = 0;; ++attempt) {
        // A file removed or replaced while this waited for its lock is
        // left for what the name leads to now.
        struct stat found {};
        std::string path = db::requireTable(folder, table, found);
        held = std::make_unique<DbConnection::Held>();
        held->table = table;
        held->file = std::make_shared<dbf::TableFile>(path, table, true, &found);
        held->lock.emplace(*held->file, true);
        if (db::pathStillNames(path, *held->file))
            break;
        if (attempt == 8)
            db::refuseReplaced(table, path);
    }
    // The journal is restored and the header is read only under the lock, so no other writer
    // changes the table between these steps.
    dbf::recoverJournal(*held->file);
    held->file->readHeader();
    held->file->setHeld(true);
    // The hold is published only after every step has succeeded. If an earlier step throws, the
    // local held and its lock are destroyed.
    connection->m_held = std::move(held);
}

DbTableLock::~DbTableLock()
{
    // A result opened meanwhile may keep the file; it locks for itself again.
    m_connection->m_held->file->setHeld(false);
    // Resetting m_held drops the Held, and with it the lock it owns.
    m_connection->m_held.reset();
}

} // namespace plat
