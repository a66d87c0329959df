#pragma once
// Whole-file reading and atomic replacement, for the small text files the
// platform keeps (INI files, the registry file).
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

enum class ReadResult { Ok, Missing, Failed, NotRegular, TooLarge };

// The largest text file the platform reads (XML, INI and registry files
// are a few kilobytes; anything near this is not one of them).
constexpr size_t TextFileSizeLimit = size_t(16) << 20;
// The limit as the operator reads it.
constexpr const char* TextFileSizeLimitText = "16 МБ";

// Reads the whole file. Missing: there is no such file (errno ENOENT);
// Failed: it cannot be read (errno says why); NotRegular: it is a folder,
// a device, a pipe or a socket (opened without waiting for a writer, never
// read); TooLarge: it holds more than the limit (never read further).
ReadResult readWholeFile(const std::string& path, std::string& content, size_t limit = TextFileSizeLimit);

// Replaces the file's content through a new file in the same folder,
// flushed to disk and renamed over the name, so that a reader sees the old
// or the new content and never a part. No link is followed: a link in the
// file's place is replaced by the new file and what it names is left alone
// (the folder may be one that other accounts write). The new file keeps the
// permissions of the regular file it replaces, and is shared with the
// folder's group where the folder is set up for one (platform/core/
// SharedFile.h). A file another account made is replaced wherever the
// folder lets the user rename; a file marked read-only (no write permission
// for anyone, or none for the user when the file is the user's own) is
// refused, as on Windows, and so is anything but a regular file or a link.
// Returns false (with errno set) when the file cannot be written.
bool replaceFile(const std::string& path, std::string_view content);

// How long an UpdateLock waits for another writer (10 seconds, as the
// table locks); tests shorten it. Returns the previous limit.
int setUpdateLockWaitMilliseconds(int milliseconds);
// The call that takes and tries the lock: flock(fd, op) unless a test
// installs another (to simulate a file system without locking, ENOLCK).
// Null restores flock. Returns the previous function.
using FileLockFunction = int (*)(int fd, int operation);
FileLockFunction setFileLockFunction(FileLockFunction lock);

// An exclusive lock for a read-change-replace of a file, taken on the file
// itself (created empty when it is missing, as a new file of its folder;
// a link in its place is never followed). The constructor waits for the
// lock at most the wait limit and takes it again when a replace by another
// writer renamed a new file into the path meanwhile. held() is false when
// the file cannot be opened or locked, errno saying why: ENOLCK when the
// file system does not support locking, EWOULDBLOCK when another writer
// held the lock for the whole wait, ELOOP for a link in its place.
class UpdateLock {
public:
    explicit UpdateLock(const std::string& path);
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace plat
