#include "platform/dbase/DbfLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/core/Errors.h"
#include "platform/dbase/Database.h"
#include "platform/dbase/DbfErrors.h"
#include "platform/dbase/DbfFile.h"

namespace plat::dbf {

namespace {

CrashPointHandler g_crashHandler = nullptr;
int g_lockTimeoutMs = 10000;

FileOps g_systemOps;
FileOps* g_ops = &g_systemOps;

} // namespace

// The lock is an open-file-description lock over the whole file: like
// flock() it belongs to the open file (a forked child shares it, another
// open of the same file in this process is kept out), and unlike flock()
// network file systems pass it on to the server.
int FileOps::lock(int fd, bool exclusive)
{
    struct flock whole {};
    whole.l_type = exclusive ? F_WRLCK : F_RDLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole);
}

int FileOps::unlock(int fd)
{
    struct flock whole {};
    whole.l_type = F_UNLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole);
}

ssize_t FileOps::pwrite(int fd, const void* data, size_t size, off_t offset)
{
    return ::pwrite(fd, data, size, offset);
}

int FileOps::syncJournal(int fd) { return ::close(fd); }

FileOps& fileOps() { return *g_ops; }
void setFileOps(FileOps* ops) { g_ops = ops ? ops : &g_systemOps; }

void writeAll(int fd, const char* data, size_t size, uint64_t offset)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = g_ops->pwrite(fd, data + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw WriteFailure{errno};
        if (n == 0) // no room and no error: as a full disk
            throw WriteFailure{ENOSPC};
        done += size_t(n);
    }
}

void setCrashPointHandler(CrashPointHandler handler) { g_crashHandler = handler; }
void crashPoint(const char* point)
{
    if (g_crashHandler)
        g_crashHandler(point);
}
void setLockTimeoutMs(int ms) { g_lockTimeoutMs = ms; }

FileLock::FileLock(const TableFile& file, bool exclusive) : m_file(file), m_fd(file.fd()), m_held(file.held())
{
    if (m_held)
        return;
    m_file.forgetState();
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(g_lockTimeoutMs);
    for (;;) {
        if (g_ops->lock(m_fd, exclusive) == 0)
            return;
        int err = errno;
        if (err == EINTR)
            continue;
        if (err != EWOULDBLOCK && err != EAGAIN && err != EACCES) {
            // A file system without locks (some network shares): a reader
            // goes on without one, since no writer of this program can
            // change the table there; a writer is refused.
            m_fd = -1;
            if (!exclusive)
                return;
            refuseUnlocked(file, err);
        }
        if (Clock::now() >= deadline)
            throw DbFileError("Таблица " + tableForOperator(file.table(), file.path())
                                  + " занята другой программой. Повторите действие, когда та закончит работу с ней.",
                              "The " + tableForLog(file.table(), file.path())
                                  + " is locked by another program; try again when it has finished.");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

FileLock::~FileLock()
{
    if (m_held)
        return;
    m_file.forgetState();
    if (m_fd >= 0)
        g_ops->unlock(m_fd);
}

void refuseUnlocked(const TableFile& file, int err)
{
    std::string folder = file.path().substr(0, file.path().find_last_of('/') + 1);
    if (folder.empty())
        folder = ".";
    if (err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL)
        throw DbFileError("Таблицу " + tableForOperator(file.table(), file.path())
                               + " нельзя изменить: папка «" + folder
                               + "» не поддерживает блокировку файлов, без которой записи нескольких программ "
                                 "портили бы таблицу. Перенесите базу данных в папку, поддерживающую блокировку.",
                           "Cannot lock " + tableForLog(file.table(), file.path()) + ": " + sysError(err)
                               + "; the folder's file system does not support locks, so nothing is written.");
    throw DbFileError("Таблицу " + tableForOperator(file.table(), file.path())
                           + " не удалось заблокировать для записи: " + systemErrorText(err)
                           + ". Изменение не сохранено.",
                       "Cannot lock " + tableForLog(file.table(), file.path()) + ": " + sysError(err) + ".");
}

} // namespace plat::dbf
