/*
 * Forks a child that runs a delete on the table through its own connection, with a 50 ms lock
 * timeout, and sends any exception's message back over a pipe. The parent reads to end of file and
 * waits for the child, so an empty result means the write went through.
 */
#include "TableLockProbe.h"

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dbase/Database.h"
#include "platform/dbase/DbfFile.h"

namespace testsupport {

std::string tableWriteFromAnotherProcess(const std::string& folder, const std::string& table)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return std::string("fork: ") + std::strerror(errno);
    }
    if (child == 0) {
        ::close(pipe[0]);
        ::alarm(10);
        std::string why;
        try {
            plat::dbf::setLockTimeoutMs(50);
            plat::DbConnection connection("Data Source=" + folder);
            plat::DbCommand command(&connection);
            command.setCommandText("delete from " + plat::dbQuoteName(table) + " where ID = -1");
            command.execute();
        } catch (const std::exception& e) {
            why = e.what();
            // An exception with no message still gives a nonempty reason.
            if (why.empty())
                why = "failed";
        }
        const bool told = why.empty() || ::write(pipe[1], why.data(), why.size()) == ssize_t(why.size());
        ::_exit(told ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string why;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        why.append(buffer, size_t(n));
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that was killed, or that could not write its reason, still yields a nonempty result:
    // " (the writing process ended abnormally)" on its own.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        why += " (the writing process ended abnormally)";
    return why;
}

} // namespace testsupport
