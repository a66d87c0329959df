// The store's work on one questionnaire of a table of many (100,000 by
// default; SONARIS_BENCH_ROWS sets another number): Load, Insert, Update
// and Delete, each in turns with a floor working on a copy of the table.
// Every round runs all of them once, in an order that rotates from round
// to round, so that whatever else the machine does falls on all of them
// alike. Prints the median of each, in real time and in the processor
// time of the thread, and the ratios.
//   Load                 a random questionnaire read into the editor's
//                        object
//   floor                the system calls the engine makes for it (the
//                        path's stat, the shared lock, the look for a
//                        dead writer's journal, the file's fstat, the
//                        header and the row read, the unlock) and each
//                        column of the row decoded
//   Insert               a new questionnaire
//   floor                the system calls the engine makes for it: the
//                        path's stat, the exclusive lock, fstat, the look
//                        for a journal, fstat, the header read, the row
//                        and then the header state written past the last
//                        row, fstat and the unlock
//   Update               a random questionnaire given new values
//   floor, same writes   the old row read, a journal of the row and the
//                        header state (their old and new bytes) written
//                        and removed, the row and the header state
//                        rewritten
//   floor                the system calls the engine makes for it: those
//                        of an Insert up to the header read, the row read,
//                        the journal made new (with the look at its
//                        folder's group), written and closed, the row and
//                        the header state written, the journal removed,
//                        fstat and the unlock
//   Delete               the questionnaire with the highest ID left
//   floor                the system calls of an Update, the row written
//                        with its deletion mark
// SONARIS_BENCH_ROUNDS sets the number of rounds (3,000 by default, at
// most half the questionnaires).
#include <algorithm>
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

#include "BenchSupport.h"
#include "Snankety.h"
#include "Snanketybase.h"

namespace {

void fail(const std::string& what)
{
    std::perror(what.c_str());
    std::exit(1);
}

// A copy of the table for the floors, with what they need of its header.
struct FloorTable {
    std::string path;
    std::string folder;
    std::string journal;
    int fd = -1;
    TableColumns columns;
    std::vector<char> header;
    std::string oldRow;
    std::string newRow;
    std::string journalBytes;

    FloorTable(const std::string& table, const std::string& copy)
        : path(copy), folder(std::filesystem::path(copy).parent_path().string()), journal(copy + "-journal"),
          fd(open(table, copy)), columns(fd)
    {
        header.resize(columns.headerLength);
        oldRow.resize(columns.recordLength);
        newRow.resize(columns.recordLength);
        if (::pread(fd, newRow.data(), newRow.size(), columns.headerLength) != ssize_t(newRow.size()))
            fail(path);
    }
    ~FloorTable()
    {
        ::close(fd);
        std::filesystem::remove(path);
    }
    static int open(const std::string& table, const std::string& copy)
    {
        std::filesystem::copy_file(table, copy, std::filesystem::copy_options::overwrite_existing);
        int fd = ::open(copy.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            fail(copy);
        return fd;
    }

    off_t rowAt(uint32_t row) const { return off_t(columns.headerLength + uint64_t(row) * columns.recordLength); }

    void lock(short type) const
    {
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        ::fcntl(fd, F_OFD_SETLK, &lock);
    }

    // The engine's calls before it reads or writes a row: the path's
    // stat, the lock, the look for a dead writer's journal, the file's
    // fstat and header (a writer makes one fstat more).
    void open(short type)
    {
        struct stat st {};
        ::stat(path.c_str(), &st);
        lock(type);
        if (type == F_WRLCK)
            ::fstat(fd, &st);
        ::lstat(journal.c_str(), &st);
        ::fstat(fd, &st);
        ::pread(fd, header.data(), header.size(), 0);
    }

    // A writer's last calls: the file's fstat and the unlock.
    void close()
    {
        struct stat st {};
        ::fstat(fd, &st);
        lock(F_UNLCK);
    }

    uint32_t rowCount() const
    {
        uint32_t rows = 0;
        std::memcpy(&rows, header.data() + 4, 4);
        return rows;
    }

    void load(uint32_t row, std::string& texts, double& sum)
    {
        open(F_RDLCK);
        ::pread(fd, oldRow.data(), oldRow.size(), rowAt(row));
        lock(F_UNLCK);
        texts.clear();
        sum = 0;
        for (const auto& c : columns.columns) {
            if (c.type == 'N')
                sum += FieldNumber(oldRow.data() + c.offset, c.width);
            else
                texts += Cp1251Text::instance().text(oldRow.data() + c.offset, c.width);
        }
    }

    void insert()
    {
        open(F_WRLCK);
        const uint32_t rows = rowCount();
        newRow.push_back(char(0x1A));
        ::pwrite(fd, newRow.data(), newRow.size(), rowAt(rows));
        newRow.pop_back();
        unsigned char state[19];
        std::memcpy(state, header.data() + 1, sizeof state);
        const uint32_t counted = rows + 1;
        std::memcpy(state + 3, &counted, 4);
        ::pwrite(fd, state, sizeof state, 1);
        close();
    }

    // The journal the engine writes for one row: its head, the header
    // state and the row, each with its offset and size and its old and
    // new bytes, and a checksum.
    void makeJournal(const unsigned char* state, const unsigned char* newState, off_t at)
    {
        journalBytes.assign(44, '\0');
        auto put64 = [&](uint64_t v) { journalBytes.append(reinterpret_cast<const char*>(&v), 8); };
        put64(1);
        put64(19);
        journalBytes.append(reinterpret_cast<const char*>(state), 19);
        journalBytes.append(reinterpret_cast<const char*>(newState), 19);
        put64(uint64_t(at));
        put64(columns.recordLength);
        journalBytes += oldRow;
        journalBytes += newRow;
        put64(0);
    }

    // The row written as the engine writes it: the journal made new, the
    // journal's folder looked at (for its group), the journal written,
    // then the new row and header state, then the journal removed.
    void journalledWrite(const unsigned char* state, const unsigned char (&newState)[19], off_t at)
    {
        makeJournal(state, newState, at);
        int j = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        struct stat st {};
        ::stat(folder.c_str(), &st);
        if (j < 0 || ::write(j, journalBytes.data(), journalBytes.size()) != ssize_t(journalBytes.size()))
            fail(journal);
        ::close(j);
        ::pwrite(fd, newRow.data(), newRow.size(), at);
        ::pwrite(fd, newState, sizeof newState, 1);
        ::unlink(journal.c_str());
    }

    void sameWrites(uint32_t row)
    {
        const off_t at = rowAt(row);
        unsigned char state[19];
        ::pread(fd, state, sizeof state, 1);
        ::pread(fd, oldRow.data(), oldRow.size(), at);
        unsigned char newState[19];
        std::memcpy(newState, state, sizeof state);
        ++newState[15];
        journalledWrite(state, newState, at);
    }

    // An Update's calls; a Delete's with `deleting`.
    void rewrite(uint32_t row, bool deleting)
    {
        open(F_WRLCK);
        const off_t at = rowAt(row);
        ::pread(fd, oldRow.data(), oldRow.size(), at);
        unsigned char state[19], newState[19];
        std::memcpy(state, header.data() + 1, sizeof state);
        std::memcpy(newState, state, sizeof state);
        ++newState[15];
        const char kept = newRow[0];
        if (deleting)
            newRow[0] = '*';
        journalledWrite(state, newState, at);
        newRow[0] = kept;
        close();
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

struct Work {
    Work(const char* n, std::function<void()> r) : name(n), run(std::move(r)) {}
    const char* name;
    std::function<void()> run;
    std::vector<double> us;
    std::vector<double> cpuUs;
};

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    const int rows = BenchSetting("SONARIS_BENCH_ROWS", 100000);
    const int rounds = std::min(BenchSetting("SONARIS_BENCH_ROUNDS", 3000), rows / 2);

    BenchDatabase db(rows);
    TSNAnketyBase& base = db.base;
    FloorTable floor(db.file, db.folder + "/floor.dbf");

    TSNAnkety a;
    ISNAnkety* loaded = &a;
    TSNAnkety added;
    FillQuestionnaire(added, 3);
    std::mt19937 random(2);
    // One untimed Update: the first one on a table new to the process
    // builds its ID index.
    FillQuestionnaire(a, 1);
    a.setID(1);
    base.Update(&a);

    // Loads and Updates take IDs below those the Deletes remove.
    const int kept = rows - rounds;
    int id = 1;
    int deleted = rows;
    std::string texts;
    double sum = 0;
    std::vector<Work> works;
    works.emplace_back("Load", [&] {
                       if (!base.Load(id, loaded))
                           fail("Load of " + std::to_string(id));
                     });
    works.emplace_back("floor of Load", [&] { floor.load(uint32_t(id - 1), texts, sum); });
    works.emplace_back("Insert", [&] {
                       if (!base.Insert(&added))
                           fail("Insert");
                     });
    works.emplace_back("floor of Insert", [&] { floor.insert(); });
    works.emplace_back("Update", [&] {
                       if (!base.Update(&a))
                           fail("Update of " + std::to_string(id));
                     });
    works.emplace_back("floor, same writes", [&] { floor.sameWrites(uint32_t(id - 1)); });
    works.emplace_back("floor of Update", [&] { floor.rewrite(uint32_t(id - 1), false); });
    works.emplace_back("Delete", [&] { base.Delete(deleted); });
    works.emplace_back("floor of Delete", [&] { floor.rewrite(uint32_t(deleted - 1), true); });

    for (int round = 0; round < rounds; ++round) {
        id = 1 + int(random() % unsigned(kept));
        deleted = rows - round;
        FillQuestionnaire(a, id + round);
        a.setID(id);
        added.setID(0);
        for (size_t k = 0; k < works.size(); ++k) {
            Work& w = works[(size_t(round) + k) % works.size()];
            const double cpuStart = threadCpuUs();
            w.us.push_back(SecondsOf(w.run) * 1e6);
            w.cpuUs.push_back(threadCpuUs() - cpuStart);
        }
    }

    std::printf("%d questionnaires, %d rounds\n", rows, rounds);
    for (const Work& w : works)
        std::printf("%-20s median %7.1f us (90th percentile %7.1f), processor time median %7.1f us\n", w.name,
                    Median(w.us), percentile(w.us, 90), Median(w.cpuUs));
    const struct {
        const char* label;
        size_t project, floor;
    } ratios[] = {{"Load / floor", 0, 1},
                  {"Insert / floor", 2, 3},
                  {"Update / floor", 4, 6},
                  {"Update / floor, same writes", 4, 5},
                  {"Delete / floor", 7, 8}};
    for (const auto& r : ratios)
        std::printf("%-28s %.2fx, in processor time %.2fx\n", r.label,
                    Median(works[r.project].us) / Median(works[r.floor].us),
                    Median(works[r.project].cpuUs) / Median(works[r.floor].cpuUs));
    return 0;
}
