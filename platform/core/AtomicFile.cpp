#include "platform/core/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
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

bool replaceFile(const std::string& path, std::string_view content, LinkPolicy links)
{
    std::string target = path;
    struct stat info {};
    bool exists = false;
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (links == LinkPolicy::Follow) {
            // Write through the link to the file it names.
            char resolved[PATH_MAX];
            if (::realpath(path.c_str(), resolved) != nullptr)
                target = resolved;
            exists = ::stat(target.c_str(), &info) == 0;
        }
        // Replace: the rename below puts the new file in the link's place;
        // it gets the permissions of a new file.
    } else {
        exists = ::lstat(target.c_str(), &info) == 0;
    }
    if (exists) {
        if (!S_ISREG(info.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (::access(target.c_str(), W_OK) != 0)
            return false;
    }

    static std::atomic<unsigned> counter{0};
    std::string temporary = folderOf(target) + "/." + target.substr(target.find_last_of('/') + 1) + ".tmp."
        + std::to_string(::getpid()) + "." + std::to_string(counter++);
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return false;
    bool ok = writeAll(fd.get(), content) && (!exists || ::fchmod(fd.get(), info.st_mode & 07777) == 0)
        && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    if (ok && ::rename(temporary.c_str(), target.c_str()) == 0) {
        FileDescriptor folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0)
            ::fsync(folder.get());
        return true;
    }
    int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
}

UpdateLock::UpdateLock(const std::string& path)
{
    for (;;) {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
        if (m_fd < 0)
            return;
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int saved = errno;
                ::close(m_fd);
                m_fd = -1;
                errno = saved;
                return;
            }
        }
        struct stat held {}, named {};
        if (::fstat(m_fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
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
