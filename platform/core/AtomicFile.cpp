/*
 * Implements whole-file reading, atomic replacement through a temporary file renamed over the
 * target, and the exclusive lock writers hold around a read-change-replace. FileDescriptor closes
 * the descriptor on every early return, and the write and read loops retry on EINTR. UpdateLock
 * takes the lock through lockFile, which calls flock unless a test installed another function, and
 * polls within a wait limit. The wait limit and the lock function are process-wide atomics that
 * any thread may change.
 */
#include "platform/core/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/core/SharedFile.h"

namespace plat {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports the result (a failed close may mean lost data).
    bool close()
    {
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeAll(int fd, std::string_view content)
{
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        // write may accept only part of the data, so the loop advances by what was taken and
        // writes the rest.
        ssize_t written = ::write(fd, p, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

ReadResult readWholeFile(const std::string& path, std::string& content, size_t limit)
{
    // Non-blocking, so that a named pipe does not wait for a writer.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return ReadResult::Failed;
    if (!S_ISREG(info.st_mode))
        return ReadResult::NotRegular;
    // The size is checked before any read, so an oversized file is refused without reading it.
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit)
        return ReadResult::TooLarge;
    std::string data;
    data.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ReadResult::Failed;
        }
        if (got == 0)
            break;
        // A file that grows while it is read.
        if (data.size() + static_cast<size_t>(got) > limit)
            return ReadResult::TooLarge;
        data.append(buffer, static_cast<size_t>(got));
    }
    content = std::move(data);
    return ReadResult::Ok;
}

bool replaceFile(const std::string& path, std::string_view content)
{
    struct stat info {};
    bool exists = false;
    // Uses lstat so that a link is judged by itself; a missing file or a link leaves exists false,
    // and the new file then keeps default permissions.
    if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        // A link is replaced as a name and gets the permissions of a new file.
        if (!S_ISREG(info.st_mode)) {
            errno = EISDIR;
            return false;
        }
        exists = true;
        // Read-only means no write bit for anyone, or, for the user's own file, that access denies
        // writing; another account's file with a write bit set passes.
        const bool readOnly = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
            || (info.st_uid == ::geteuid() && ::access(path.c_str(), W_OK) != 0);
        if (readOnly) {
            errno = EACCES;
            return false;
        }
    }

    static std::atomic<unsigned> counter{0};
    const std::string folder = folderOfPath(path);
    // The name is hidden, in the same folder so the rename stays on one file system, and unique
    // per process and call: for example, /d/a.ini becomes /d/.a.ini.tmp.1234.0.
    const std::string temporary = folder + "/." + path.substr(path.find_last_of('/') + 1) + ".tmp."
        + std::to_string(::getpid()) + "." + std::to_string(counter++);
    FileDescriptor fd(createNewFile(temporary, O_WRONLY));
    if (fd.get() < 0)
        return false;
    bool ok = writeAll(fd.get(), content)
        && (!exists || ::fchmod(fd.get(), info.st_mode & 0777) == 0) && shareWithFolderGroup(fd.get(), folder)
        && ::fsync(fd.get()) == 0;
    // Close is always attempted and its failure counts, because a failed close may mean lost data.
    ok = fd.close() && ok;
    if (ok && renameOver(temporary, path))
        return true;
    // Keeps the errno of the step that failed across the unlink of the temporary file.
    int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
}

namespace {

std::atomic<int> g_lockWaitMilliseconds{10000};
std::atomic<FileLockFunction> g_lockFunction{nullptr};

int lockFile(int fd, int operation)
{
    const FileLockFunction lock = g_lockFunction.load();
    return lock ? lock(fd, operation) : ::flock(fd, operation);
}

// Takes the exclusive lock within the wait limit; false with errno
// (EWOULDBLOCK when the wait ran out).
bool lockWithinLimit(int fd)
{
    using Clock = std::chrono::steady_clock;
    // The limit is read once per call, so a change takes effect from the next lock attempt.
    const auto deadline = Clock::now() + std::chrono::milliseconds(g_lockWaitMilliseconds.load());
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (lockFile(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false;
        const auto now = Clock::now();
        if (now >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        // Back-off doubles from 1 ms up to a 50 ms cap (1, 2, 4, 8, 16, 32, 50, 50…), and each
        // sleep is cut short at the deadline.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

} // namespace

int setUpdateLockWaitMilliseconds(int milliseconds)
{
    return g_lockWaitMilliseconds.exchange(milliseconds);
}

FileLockFunction setFileLockFunction(FileLockFunction lock)
{
    return g_lockFunction.exchange(lock);
}

UpdateLock::UpdateLock(const std::string& path)
{
    for (;;) {
        // Created empty when missing; never through a link.
        m_fd = openOrCreateFile(path, O_RDONLY);
        if (m_fd < 0)
            return;
        if (!lockWithinLimit(m_fd)) {
            const int saved = errno;
            ::close(m_fd);
            m_fd = -1;
            errno = saved;
            return;
        }
        struct stat held {}, named {};
        // Compares the device and inode of the locked descriptor with what the path names now; a
        // match means the lock covers the current file.
        if (::fstat(m_fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino)
            return;
        // Replaced or removed while this writer waited: lock what the path
        // names now.
        ::close(m_fd);
        m_fd = -1;
    }
}

UpdateLock::~UpdateLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace plat
