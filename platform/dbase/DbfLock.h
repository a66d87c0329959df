#pragma once
// The calls through which the table access locks and writes files, the
// table lock held for a statement, and the points where tests stop a
// writer. Internal to the table access layer.
#include <cstdint>
#include <cstddef>
#include <sys/types.h>

namespace plat::dbf {

class TableFile;


// The table's lock (FileOps::lock) held for a scope. Waits up to 10
// seconds for another program's, then throws DbFileError saying the table
// is busy. Where the file system has no locks an exclusive lock is
// refused (DbFileError naming the table and saying so) and a shared one
// goes on without a lock. Nothing on a held table (its exclusive lock is
// already there).
class FileLock {
public:
    FileLock(const TableFile& file, bool exclusive);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    const TableFile& m_file;
    int m_fd;
    bool m_held;
};

// ---- file operations ------------------------------------------------------
// The calls through which the engine locks and writes table and journal
// files. The system's are used unless a test installs its own (in the
// manner of a test VFS) to make a lock, a write or a journal sync fail on
// purpose. Each returns as the system call does: -1 with errno set.
class FileOps {
public:
    virtual ~FileOps() = default;
    // A lock on the whole open file, not waiting: shared or exclusive; a
    // lock held elsewhere gives EWOULDBLOCK (or EAGAIN, EACCES).
    virtual int lock(int fd, bool exclusive);
    virtual int unlock(int fd);
    virtual ssize_t pwrite(int fd, const void* data, size_t size, off_t offset);
    // The journal's bytes handed on to the file system before the table is
    // touched, the descriptor closed: on a network share the bytes go to
    // the server on close, which reports what it refused; a local disk
    // needs nothing more against a killed process.
    virtual int syncJournal(int fd);
};
FileOps& fileOps();
// A write the file system refused, with its errno.
struct WriteFailure {
    int error;
};
// Writes the bytes at offset through the file operations, going on after
// a short write; WriteFailure when a write is refused.
void writeAll(int fd, const char* data, size_t size, uint64_t offset);
// The refusal of a write whose table lock could not be taken for another
// reason than another program holding it (a file system without locks).
[[noreturn]] void refuseUnlocked(const TableFile& file, int err);
// Installs the operations of a test (nullptr: the system's again).
void setFileOps(FileOps* ops);

// ---- crash points (tests) ----------------------------------------------
// Called at the points where an interrupted writer leaves the file in an
// intermediate state; tests make the process die there.
// How long a statement waits for a lock held by another process (tests
// shorten it).
void setLockTimeoutMs(int ms);

using CrashPointHandler = void (*)(const char* point);
void setCrashPointHandler(CrashPointHandler handler);
void crashPoint(const char* point);

} // namespace plat::dbf
