#include "platform/core/SharedFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;

void closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

} // namespace

std::string folderOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool isGroupFolder(const std::string& folder)
{
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISGID) != 0
        && (info.st_mode & S_IWGRP) != 0;
}

bool shareWithFolderGroup(int fd, const std::string& folder)
{
    if (!isGroupFolder(folder))
        return true;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    if ((info.st_mode & kGroupReadWrite) == kGroupReadWrite)
        return true;
    return ::fchmod(fd, (info.st_mode & 07777) | kGroupReadWrite) == 0;
}

int createNewFile(const std::string& path, int access, mode_t mode)
{
    const int fd = ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0)
        return -1;
    if (!shareWithFolderGroup(fd, folderOfPath(path))) {
        // A file the group cannot write would lock the others out later.
        const int saved = errno;
        ::unlink(path.c_str());
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int openExistingFile(const std::string& path, int flags)
{
    // Non-blocking, so that a named pipe put in the file's place does not
    // wait for a writer; the flag is cleared again for a regular file.
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        closeKeepingErrno(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        closeKeepingErrno(fd);
        return -1;
    }
    return fd;
}

int openOrCreateFile(const std::string& path, int access)
{
    // Another writer may create or remove the file between the two tries.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = openExistingFile(path, access);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        fd = createNewFile(path, access);
        if (fd >= 0 || errno != EEXIST)
            return fd;
        // EEXIST: made meanwhile by someone else, or a link is in the
        // place (which the next openExistingFile refuses with ELOOP).
    }
    errno = EBUSY;
    return -1;
}

bool renameOver(const std::string& from, const std::string& to)
{
    // rename() replaces the name "to" itself: a link there is not resolved.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return false;
    const int folder = ::open(folderOfPath(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace plat
