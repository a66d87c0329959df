#pragma once
// Helpers of the table access tests: a connection over a temporary
// folder, statements in one call, whole results as texts.
#include <fcntl.h>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "FileText.h"
#include "TempFolder.h"
#include "platform/dbase/Database.h"
#include "platform/dbase/DbfLock.h"

namespace dbtest {

inline std::string readFile(const std::string& path)
{
    return testsupport::readText(path);
}

// Rewritten in place rather than truncated first, which makes some file
// systems flush the file to disk every time.
inline void writeFile(const std::string& path, const std::string& bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    ASSERT_EQ(::ftruncate(fd, off_t(bytes.size())), 0);
    ::close(fd);
}

inline std::string connectionText(const std::string& folder)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + ";Extended Properties=dBASE 5.0";
}

struct Db {
    testsupport::TempFolder folder{"sonaris-db"};
    plat::DbConnection connection{connectionText(folder.slash())};

    int exec(const std::string& statement)
    {
        plat::DbCommand command(&connection);
        command.setCommandText(statement);
        return command.execute();
    }

    // Every row of a select, each column read as text.
    std::vector<std::vector<std::string>> rows(const std::string& select)
    {
        plat::DbQuery q(&connection);
        q.setSql(select);
        q.open();
        std::vector<std::vector<std::string>> out;
        for (; !q.eof(); q.next()) {
            std::vector<std::string> row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row.push_back(q.field(i).asString());
            out.push_back(std::move(row));
        }
        return out;
    }
};

// Runs the statement with its writer stopped right after it wrote its
// journal, as a writer that dies there would leave the table: the journal
// stays and the table's rows are not yet rewritten.
inline void execStoppedAfterJournal(Db& db, const std::string& statement)
{
    struct Interrupted {};
    plat::dbf::setCrashPointHandler([](const char* point) {
        if (std::string(point) == "journal-written")
            throw Interrupted();
    });
    try {
        db.exec(statement);
    } catch (const Interrupted&) {
    }
    plat::dbf::setCrashPointHandler(nullptr);
}

// The engine's error text of the action, or "" when it raised none.
inline std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const plat::DbError& e) {
        return e.what();
    }
    return "";
}

// Runs the action in a child process (another program, as far as file
// locks and kept descriptors go) that may take at most five seconds; true
// when it finished in time and returned true.
inline bool inOtherProcess(const std::function<bool()>& action)
{
    pid_t child = ::fork();
    if (child == 0) {
        ::alarm(5);
        bool ok = false;
        try {
            ok = action();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace dbtest
