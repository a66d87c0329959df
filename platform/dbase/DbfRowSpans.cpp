// Parts of rows read through mappings of the file (TableFile::readRowSpans),
// guarded against a file cut short under them.
#include <atomic>
#include <mutex>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dbase/DbfFile.h"

namespace plat::dbf {

namespace {

// Reading a mapping of a file that another program (one that keeps no
// locks) cut short beyond its new end raises SIGBUS. A copy from a mapping
// registers the mapped addresses in a free slot of g_guarded for its
// duration; a SIGBUS raised by an access to registered addresses jumps
// back to the copy, which reports a failed read. That access can only be
// the registering thread's (nobody else knows the mapping), which gets
// the signal itself, so the slot's jump is into its own copy.
//
// The handler is installed once per process, when the first mapping is
// read, and never taken out; every other SIGBUS goes on to the handler
// that was there before. A handler installed after ours is left alone:
// mappings are then no longer read (rows are read whole by pread),
// since a cut file would reach that handler instead of ours. The handler
// reads only lock-free atomics and the action saved before the first
// mapping was read.
struct GuardedCopy {
    std::atomic<bool> taken{false};
    std::atomic<uintptr_t> begin{0}; // the mapped addresses [begin, end)
    std::atomic<uintptr_t> end{0};
    sigjmp_buf jump;
};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<uintptr_t>::is_always_lock_free,
              "the SIGBUS handler reads the slots");
constexpr size_t kGuardedCopies = 16; // copies at once; a further one reads by pread
GuardedCopy g_guarded[kGuardedCopies];
struct sigaction g_busBefore {};      // written once, before ours is installed

void onBusError(int signal, siginfo_t* info, void* context)
{
    if (info && info->si_code > 0) { // raised by an access, not sent by a program
        const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
        for (GuardedCopy& copy : g_guarded)
            if (at >= copy.begin.load() && at < copy.end.load())
                siglongjmp(copy.jump, 1);
    }
    if (g_busBefore.sa_flags & SA_SIGINFO) {
        g_busBefore.sa_sigaction(signal, info, context);
    } else if (g_busBefore.sa_handler != SIG_DFL && g_busBefore.sa_handler != SIG_IGN) {
        g_busBefore.sa_handler(signal);
    } else {
        // What the signal would have done without us: the process ends
        // (a bus error of an access cannot be ignored).
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(SIGBUS, &standard, nullptr);
        ::raise(SIGBUS);
    }
}

// Whether a SIGBUS of a guarded copy reaches onBusError: it is installed
// the first time, and no handler was installed over it since.
bool busGuardInstalled()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction ours {};
        ours.sa_sigaction = onBusError;
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&ours.sa_mask);
        ::sigaction(SIGBUS, &ours, &g_busBefore);
    });
    struct sigaction now {};
    return ::sigaction(SIGBUS, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == onBusError;
}

// The flag and bytes [from, to) of count rows of recordLength bytes at
// rows into out.
[[gnu::noinline]] void copySpans(const char* rows, uint32_t count, uint32_t recordLength, uint32_t from,
                                 uint32_t to, char* out)
{
    const size_t width = to - from;
    for (uint32_t i = 0; i < count; ++i, rows += recordLength, out += 1 + width) {
        out[0] = rows[0];
        std::memcpy(out + 1, rows + from, width);
    }
}

// copySpans from a mapping of size bytes at map; false when the mapping
// could not be read to the end, or no slot was free. Nothing here may
// need unwinding: a SIGBUS jumps back to the sigsetjmp.
[[gnu::noinline]] bool copySpansGuarded(const char* map, size_t size, const char* rows, uint32_t count,
                                        uint32_t recordLength, uint32_t from, uint32_t to, char* out)
{
    GuardedCopy* const copy = [] {
        for (GuardedCopy& slot : g_guarded) {
            bool free = false;
            if (slot.taken.compare_exchange_strong(free, true))
                return &slot;
        }
        return static_cast<GuardedCopy*>(nullptr);
    }();
    if (!copy)
        return false;
    auto release = [copy] {
        copy->end.store(0);
        copy->begin.store(0);
        copy->taken.store(false);
    };
    if (sigsetjmp(copy->jump, 1) != 0) {
        release();
        return false;
    }
    copy->begin.store(reinterpret_cast<uintptr_t>(map));
    copy->end.store(reinterpret_cast<uintptr_t>(map) + size);
    copySpans(rows, count, recordLength, from, to, out);
    release();
    return true;
}

} // namespace

bool TableFile::readRowSpans(uint32_t first, uint32_t count, uint32_t from, uint32_t to, char* out) const
{
    const uint32_t length = m_layout->recordLength;
    if (!m_local || count == 0 || from < 1 || from > to || to > length || !busGuardInstalled())
        return false;
    // What the file holds now, under the lock: only that is mapped.
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return false;
    const uint64_t begin = rowOffset(first);
    const uint64_t end = begin + uint64_t(count) * length;
    if (end > uint64_t(st.st_size))
        return false;
    static const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    const uint64_t start = begin / page * page;
    const size_t size = size_t(end - start);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, m_fd, off_t(start));
    if (map == MAP_FAILED)
        return false;
    crashPoint("rows-mapped");
    const char* mapped = static_cast<const char*>(map);
    const bool read = copySpansGuarded(mapped, size, mapped + (begin - start), count, length, from, to, out);
    ::munmap(map, size);
    return read;
}

} // namespace plat::dbf
