// The cost of the table lock: an exclusive lock taken and given up on an
// open table file, by flock() and by an open-file-description lock
// (fcntl F_OFD_SETLK over the whole file), in alternating rounds on one
// file. Both belong to the open file, not to the process, so either keeps
// the engine's rules; the open-file-description lock is the one network
// file systems honour. Prints the median time of one lock and unlock of
// each and their ratio.
//   build/bench/lock_bench [folder]     (default: $TMPDIR or /tmp)
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"

namespace {

constexpr int kCycles = 20000;
constexpr int kRounds = 15;

int ofd(int fd, short type)
{
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &l);
}

template <class Cycle>
double nsPerCycle(Cycle cycle)
{
    return SecondsOf([&] {
               for (int i = 0; i < kCycles; ++i)
                   cycle();
           })
        * 1e9 / kCycles;
}

} // namespace

int main(int argc, char** argv)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
    std::string path = folder + "/lock-bench-" + std::to_string(::getpid()) + ".dbf";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(path.c_str());
        return 1;
    }
    if (::write(fd, "table", 5) != 5 || ofd(fd, F_WRLCK) != 0 || ofd(fd, F_UNLCK) != 0) {
        std::perror("open-file-description lock");
        ::unlink(path.c_str());
        return 1;
    }
    std::vector<double> flockNs, ofdNs, flockSharedNs, ofdSharedNs;
    for (int round = 0; round < kRounds; ++round) {
        flockNs.push_back(nsPerCycle([&] {
            ::flock(fd, LOCK_EX | LOCK_NB);
            ::flock(fd, LOCK_UN);
        }));
        ofdNs.push_back(nsPerCycle([&] {
            ofd(fd, F_WRLCK);
            ofd(fd, F_UNLCK);
        }));
        flockSharedNs.push_back(nsPerCycle([&] {
            ::flock(fd, LOCK_SH | LOCK_NB);
            ::flock(fd, LOCK_UN);
        }));
        ofdSharedNs.push_back(nsPerCycle([&] {
            ofd(fd, F_RDLCK);
            ofd(fd, F_UNLCK);
        }));
    }
    ::close(fd);
    ::unlink(path.c_str());
    std::printf("lock and unlock, median of %d rounds of %d, in %s\n", kRounds, kCycles, folder.c_str());
    std::printf("  exclusive  flock %7.1f ns   open-file-description %7.1f ns   ratio %.2f\n", Median(flockNs),
                Median(ofdNs), Median(ofdNs) / Median(flockNs));
    std::printf("  shared     flock %7.1f ns   open-file-description %7.1f ns   ratio %.2f\n", Median(flockSharedNs),
                Median(ofdSharedNs), Median(ofdSharedNs) / Median(flockSharedNs));
    return 0;
}
