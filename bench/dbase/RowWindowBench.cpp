// How the list pass takes the few fields it reads from the wide rows of a
// questionnaire table (100,000 rows by default; SONARIS_BENCH_ROWS sets
// another number): windows of 4 MB of the file, of each row its deletion
// flag and the bytes of the list's columns copied out, read three ways,
// in turns with the list pass itself (SelectAll, First, Next over every
// row, which reads mapped windows): every round runs the four once, in a
// rotating order. Prints the median of each and what the list pass would
// take with pread instead of its mappings (the pass, less its mapped
// windows, plus the pread windows).
//   mapped                mmap of each window, its pages faulted in as
//                         they are read, as the engine maps them
//   mapped, populated     mmap of each window with MAP_POPULATE
//   pread                 pread of each window into one buffer used again
// SONARIS_BENCH_ROUNDS sets the number of rounds (9 by default).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QApplication>

#include "BenchSupport.h"
#include "Snankety.h"
#include "Snanketybase.h"
#include "platform/core/FormatSettings.h"

namespace {

constexpr size_t kWindowBytes = 4 << 20;

// The table file and the bytes of its rows the list reads: from its first
// column (ID) to the end of TIME_OPR.
struct TableFile {
    int fd = -1;
    uint64_t headerLength = 0;
    uint64_t recordLength = 0;
    uint64_t rows = 0;
    uint32_t from = 1;
    uint32_t to = 1;

    explicit TableFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (fd < 0) {
            std::perror(path.c_str());
            std::exit(1);
        }
        const TableColumns columns(fd);
        rows = columns.rows;
        headerLength = columns.headerLength;
        recordLength = columns.recordLength;
        const auto& [offset, width] = columns.at.at("TIME_OPR");
        to = offset + width;
    }
    ~TableFile() { ::close(fd); }
};

// The flag and bytes [from, to) of each of count rows at rows into out.
void copySpans(const char* rows, uint64_t count, const TableFile& t, char* out)
{
    const size_t width = t.to - t.from;
    for (uint64_t i = 0; i < count; ++i, rows += t.recordLength, out += 1 + width) {
        out[0] = rows[0];
        std::memcpy(out + 1, rows + t.from, width);
    }
}

// Every window of the file in turn: read(first row, rows, spans out).
void everyWindow(const TableFile& t, std::vector<char>& spans,
                 const std::function<void(uint64_t, uint64_t, char*)>& read)
{
    const uint64_t perWindow = std::max<uint64_t>(1, kWindowBytes / t.recordLength);
    spans.resize(perWindow * (1 + t.to - t.from));
    for (uint64_t first = 0; first < t.rows; first += perWindow)
        read(first, std::min(perWindow, t.rows - first), spans.data());
}

void mappedWindows(const TableFile& t, std::vector<char>& spans, int flags)
{
    static const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    everyWindow(t, spans, [&](uint64_t first, uint64_t count, char* out) {
        const uint64_t begin = t.headerLength + first * t.recordLength;
        const uint64_t start = begin / page * page;
        const size_t size = size_t(begin + count * t.recordLength - start);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED | flags, t.fd, off_t(start));
        if (map == MAP_FAILED) {
            std::perror("mmap");
            std::exit(1);
        }
        copySpans(static_cast<const char*>(map) + (begin - start), count, t, out);
        ::munmap(map, size);
    });
}

void preadWindows(const TableFile& t, std::vector<char>& spans, std::vector<char>& buffer)
{
    everyWindow(t, spans, [&](uint64_t first, uint64_t count, char* out) {
        const size_t size = size_t(count * t.recordLength);
        buffer.resize(size);
        if (::pread(t.fd, buffer.data(), size, off_t(t.headerLength + first * t.recordLength)) != ssize_t(size)) {
            std::perror("pread");
            std::exit(1);
        }
        copySpans(buffer.data(), count, t, out);
    });
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    const int rows = BenchSetting("SONARIS_BENCH_ROWS", 100000);
    const int rounds = BenchSetting("SONARIS_BENCH_ROUNDS", 9);

    BenchDatabase db(rows);
    const std::string& file = db.file;
    TSNAnketyBase& base = db.base;
    const TableFile table(file);
    TSNAnkety a;
    ISNAnkety* p = &a;
    std::vector<char> spans, buffer;
    long checksum = 0;

    const char* names[4] = {"list pass", "mapped", "mapped, populated", "pread"};
    const std::function<void()> work[4] = {
        [&] {
            base.SelectAll();
            for (bool more = base.First(p); more; more = base.Next(p))
                checksum += p->getID();
        },
        [&] { mappedWindows(table, spans, 0); },
        [&] { mappedWindows(table, spans, MAP_POPULATE); },
        [&] { preadWindows(table, spans, buffer); },
    };
    std::vector<double> ms[4];
    for (int round = 0; round < rounds; ++round)
        for (int k = 0; k < 4; ++k) {
            const int which = (round + k) % 4;
            ms[which].push_back(SecondsOf(work[which]) * 1000);
            checksum += spans.empty() ? 0 : spans[spans.size() / 2];
        }

    std::printf("%d questionnaires of %llu bytes, %d rounds (%ld)\n", rows,
                static_cast<unsigned long long>(table.recordLength), rounds, checksum % 10);
    for (int i = 0; i < 4; ++i)
        std::printf("%-18s median %8.1f ms, %.2fx the mapped windows\n", names[i], Median(ms[i]),
                    Median(ms[i]) / Median(ms[1]));
    const double withPread = Median(ms[0]) - Median(ms[1]) + Median(ms[3]);
    std::printf("list pass with pread windows: about %.1f ms, %.2fx the list pass\n", withPread,
                withPread / Median(ms[0]));
    return 0;
}
