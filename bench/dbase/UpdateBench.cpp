// The store's Update of one questionnaire on a table of many (100,000 by
// default; SONARIS_BENCH_ROWS sets another number), in turns with two
// floors working on a copy of the table: every round runs the three once,
// in a rotating order, so that whatever else the machine does falls on
// all of them alike. Prints the median of each, in real time and in the
// processor time of the thread, and the ratios.
//   Update               a random questionnaire given new values
//   floor, same writes   the old row read, a journal of the row and the
//                        header state (their old and new bytes) written
//                        and removed, the row and the header state
//                        rewritten
//   floor, same calls    the system calls the engine makes for an Update,
//                        in its order: the path's stat and lstat, the
//                        exclusive lock, the path's lstat again, the look
//                        for a dead writer's journal, the file's fstat and
//                        header, then the writes above, an fstat and the
//                        unlock
// SONARIS_BENCH_ROUNDS sets the number of rounds (3,000 by default).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <QApplication>

#include "BenchSupport.h"
#include "Snankety.h"
#include "Snanketybase.h"
#include "platform/core/FormatSettings.h"

namespace {

// New values for a questionnaire, different for every n.
void fill(TSNAnkety& a, int n)
{
    ISNPersonalData* p = a.getPersonalData();
    p->setNum(std::to_string(100000 + n));
    p->setFIO("Пациентова Анна Сергеевна " + std::to_string(n % 1000));
    p->setBirthDate("0" + std::to_string(1 + n % 9) + ".02.19" + std::to_string(40 + n % 60));
    p->setSex(n % 2 ? "Ж" : "М");
    p->setDateOpr("12.03.2024");
    p->setTimeOpr("10:15");
    ISNAntropometry* b = a.getAntropometry();
    b->setHeight(std::to_string(150 + n % 50));
    b->setWeight(std::to_string(50 + n % 80) + ",7");
    b->setTalia(std::to_string(60 + n % 40));
    b->setBedro(std::to_string(80 + n % 40));
    float work[6] = {8.0f, 0.5f, 1.25f, 2.0f, 3.0f, 1.25f};
    work[0] = float(n % 9);
    const float other[6] = {1.5f, 0.0f, 0.25f, 1.0f, 2.0f, 11.25f};
    const float weekend[6] = {0.5f, 1.0f, 2.0f, 3.0f, 9.5f, 8.0f};
    a.getPhisicActivity()->setWork(work);
    a.getPhisicActivity()->setOther(other);
    a.getPhisicActivity()->setWeekend(weekend);
    for (int i = 0; i < 72; ++i) {
        a.getAnswer(i)->setPortion(10 * ((n + i) % 30));
        a.getAnswer(i)->setFrequency((n + i) % 8);
    }
}

// A copy of the table for the floors, with what they need of its header.
struct FloorTable {
    std::string path;
    std::string journal;
    int fd = -1;
    uint32_t headerLength = 0;
    uint32_t recordLength = 0;
    uint32_t rows = 0;
    std::vector<char> header;
    std::string oldRow;
    std::string newRow;
    std::string journalBytes;

    FloorTable(const std::string& table, const std::string& copy) : path(copy), journal(copy + "-journal")
    {
        std::filesystem::copy_file(table, path, std::filesystem::copy_options::overwrite_existing);
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            std::perror(path.c_str());
            std::exit(1);
        }
        const TableColumns columns(fd);
        rows = columns.rows;
        headerLength = columns.headerLength;
        recordLength = columns.recordLength;
        header.resize(headerLength);
        oldRow.resize(recordLength);
        newRow.resize(recordLength);
        if (::pread(fd, newRow.data(), recordLength, headerLength) != ssize_t(recordLength)) {
            std::perror(path.c_str());
            std::exit(1);
        }
    }
    ~FloorTable()
    {
        ::close(fd);
        std::filesystem::remove(path);
    }

    off_t rowAt(uint32_t row) const { return off_t(headerLength + uint64_t(row) * recordLength); }

    // The journal the engine writes for one row: its head, the header
    // state and the row, each with its offset and size and its old and
    // new bytes, and a checksum.
    void makeJournal(const unsigned char* state, const unsigned char* newState, off_t at)
    {
        journalBytes.assign(28, '\0');
        auto put64 = [&](uint64_t v) { journalBytes.append(reinterpret_cast<const char*>(&v), 8); };
        put64(1);
        put64(19);
        journalBytes.append(reinterpret_cast<const char*>(state), 19);
        journalBytes.append(reinterpret_cast<const char*>(newState), 19);
        put64(uint64_t(at));
        put64(recordLength);
        journalBytes += oldRow;
        journalBytes += newRow;
        put64(0);
    }

    void writeJournal()
    {
        int j = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (j < 0 || ::write(j, journalBytes.data(), journalBytes.size()) != ssize_t(journalBytes.size())) {
            std::perror(journal.c_str());
            std::exit(1);
        }
        ::close(j);
    }

    // The row written as the engine writes it: the journal first, then the
    // new row and header state, then the journal removed.
    void journalledWrite(const unsigned char* state, const unsigned char (&newState)[19], off_t at)
    {
        makeJournal(state, newState, at);
        writeJournal();
        ::pwrite(fd, newRow.data(), recordLength, at);
        ::pwrite(fd, newState, sizeof newState, 1);
        ::unlink(journal.c_str());
    }

    void sameWrites(uint32_t row)
    {
        const off_t at = rowAt(row);
        unsigned char state[19];
        ::pread(fd, state, sizeof state, 1);
        ::pread(fd, oldRow.data(), recordLength, at);
        unsigned char newState[19];
        std::memcpy(newState, state, sizeof state);
        ++newState[15];
        journalledWrite(state, newState, at);
    }

    void sameCalls(uint32_t row)
    {
        struct stat st {};
        ::stat(path.c_str(), &st);
        ::lstat(path.c_str(), &st);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ::fcntl(fd, F_OFD_SETLK, &lock);
        ::lstat(path.c_str(), &st);
        ::fstat(fd, &st);
        ::lstat(journal.c_str(), &st);
        ::fstat(fd, &st);
        ::pread(fd, header.data(), headerLength, 0);
        const off_t at = rowAt(row);
        ::pread(fd, oldRow.data(), recordLength, at);
        unsigned char state[19], newState[19];
        std::memcpy(state, header.data() + 1, sizeof state);
        std::memcpy(newState, state, sizeof state);
        ++newState[15];
        journalledWrite(state, newState, at);
        ::fstat(fd, &st);
        lock.l_type = F_UNLCK;
        ::fcntl(fd, F_OFD_SETLK, &lock);
    }
};

// The processor time of this thread (its own work and the kernel's for
// it), which time spent waiting for a processor on a busy machine does
// not move.
double threadCpuUs()
{
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

double percentile(std::vector<double> v, int p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * size_t(p) / 100)];
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    const int rows = BenchSetting("SONARIS_BENCH_ROWS", 100000);
    const int rounds = BenchSetting("SONARIS_BENCH_ROUNDS", 3000);

    BenchDatabase db(rows);
    const std::string& folder = db.folder;
    const std::string& file = db.file;
    TSNAnketyBase& base = db.base;
    FloorTable floor(file, folder + "/floor.dbf");

    TSNAnkety a;
    std::mt19937 random(2);
    // One untimed Update: the first one on a table new to the process
    // builds its ID index.
    fill(a, 1);
    a.setID(1);
    base.Update(&a);

    const char* names[3] = {"Update", "floor, same writes", "floor, same calls"};
    std::vector<double> us[3];
    std::vector<double> cpuUs[3];
    for (int round = 0; round < rounds; ++round) {
        const int id = 1 + int(random() % unsigned(rows));
        fill(a, id + round);
        a.setID(id);
        const std::function<void()> work[3] = {
            [&] {
                if (!base.Update(&a)) {
                    std::fprintf(stderr, "Update of %d failed\n", id);
                    std::exit(1);
                }
            },
            [&] { floor.sameWrites(uint32_t(id - 1)); },
            [&] { floor.sameCalls(uint32_t(id - 1)); },
        };
        for (int k = 0; k < 3; ++k) {
            const int which = (round + k) % 3;
            const double cpuStart = threadCpuUs();
            us[which].push_back(SecondsOf(work[which]) * 1e6);
            cpuUs[which].push_back(threadCpuUs() - cpuStart);
        }
    }

    std::printf("%d questionnaires, %d rounds\n", rows, rounds);
    for (int i = 0; i < 3; ++i)
        std::printf("%-20s median %7.1f us (90th percentile %7.1f), processor time median %7.1f us\n", names[i],
                    Median(us[i]), percentile(us[i], 90), Median(cpuUs[i]));
    for (int i = 1; i < 3; ++i)
        std::printf("Update / %s: %.2fx, in processor time %.2fx\n", names[i], Median(us[0]) / Median(us[i]),
                    Median(cpuUs[0]) / Median(cpuUs[i]));
    return 0;
}
