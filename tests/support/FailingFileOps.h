#pragma once
// The table engine's file operations with one call failing on purpose:
// the n-th exclusive lock, write or journal sync from when the object is
// made (it installs itself, and the system's operations again when it
// goes). A write may be cut short first: half its bytes go to the file
// and the next write fails.
#include <cerrno>

#include "platform/dbase/DbfFile.h"

namespace testsupport {

class FailingOps : public plat::dbf::FileOps {
public:
    enum Kind { Lock, Write, ShortWrite, Sync };
    FailingOps(Kind kind, int nth, int error) : m_kind(kind), m_left(nth), m_error(error)
    {
        plat::dbf::setFileOps(this);
    }
    ~FailingOps() override { plat::dbf::setFileOps(nullptr); }
    FailingOps(const FailingOps&) = delete;
    FailingOps& operator=(const FailingOps&) = delete;

    int lock(int fd, bool exclusive) override
    {
        if (m_kind == Lock && exclusive && due())
            return fail();
        return FileOps::lock(fd, exclusive);
    }
    ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) override
    {
        if (m_cutShort) {
            m_cutShort = false;
            return fail();
        }
        if (m_kind == ShortWrite && size > 1 && due()) {
            m_cutShort = true;
            return FileOps::pwrite(fd, data, size / 2, offset);
        }
        if (m_kind == Write && due())
            return fail();
        return FileOps::pwrite(fd, data, size, offset);
    }
    int syncJournal(int fd) override
    {
        int done = FileOps::syncJournal(fd);
        return m_kind == Sync && due() ? fail() : done;
    }
    bool failed() const { return m_failed; }

private:
    bool due() { return m_left > 0 && --m_left == 0; }
    int fail()
    {
        m_failed = true;
        errno = m_error;
        return -1;
    }
    Kind m_kind;
    int m_left;
    int m_error;
    bool m_cutShort = false;
    bool m_failed = false;
};

} // namespace testsupport
