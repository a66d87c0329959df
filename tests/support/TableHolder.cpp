/*
 * Forks a child that opens the table and holds its lock. One pipe tells the parent the lock is
 * held, the other tells the child to let go, and release waits for the child and reports how it
 * ended.
 */
#include "TableHolder.h"

#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dbase/DbfFile.h"

namespace testsupport {

TableHolder::TableHolder(const std::string& tablePath, bool exclusive)
{
    if (::pipe(m_held) != 0 || ::pipe(m_release) != 0)
        throw std::runtime_error("pipe");
    m_pid = ::fork();
    if (m_pid == 0) {
        ::alarm(20);
        char c = 'x';
        bool ok = false;
        try {
            plat::dbf::TableFile file(tablePath, "held", true);
            plat::dbf::FileLock lock(file, exclusive);
            ok = ::write(m_held[1], &c, 1) == 1 && ::read(m_release[0], &c, 1) == 1;
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    ::close(m_held[1]);
    // Closing the parent's write end makes the read return 0 instead of blocking if the child dies
    // before signalling.
    m_held[1] = -1;
    char c = 0;
    if (m_pid < 0 || ::read(m_held[0], &c, 1) != 1) {
        release();
        throw std::runtime_error("the other process could not take the table's lock");
    }
}

bool TableHolder::release()
{
    if (m_pid <= 0)
        return false;
    char c = 'x';
    bool told = ::write(m_release[1], &c, 1) == 1;
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TableHolder::~TableHolder()
{
    release();
    for (int fd : {m_held[0], m_held[1], m_release[0], m_release[1]})
        if (fd >= 0)
            ::close(fd);
}

} // namespace testsupport
