#include "platform/dbase/DbfFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <pthread.h>
#include <span>
#include <stdio.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Errors.h"
#include "platform/dbase/Database.h"

namespace plat::dbf {

namespace {

bool languageDriverSupported(uint8_t id)
{
    // 0xC9: Russian Windows (1251); 0x57: the Windows ANSI code page, which
    // is 1251 on the machines these tables come from; 0: not recorded.
    return id == kLanguageDriver1251 || id == 0x57 || id == 0x00;
}

constexpr const char* kReadableCodePages =
    "this program reads Windows-1251 tables and tables whose .cpg file names UTF-8 or a single-byte code page";

// A ".cpg" file holds the name of a code page; anything longer is not one.
constexpr off_t kMaxCpgSize = 256;

} // namespace

int openPlainFile(const std::string& path, int flags, struct stat* opened)
{
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat own {};
    struct stat& st = opened ? *opened : own;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ENODEV;
        return -1;
    }
    return fd; // O_NONBLOCK changes nothing for a plain file
}

namespace {

// The ".cpg" file beside a table file ("t.dbf" -> "t.cpg", any letter case).
std::string cpgPath(const std::string& tablePath)
{
    size_t slash = tablePath.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : tablePath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? tablePath : tablePath.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return std::string();
    return findTableFile(folder.empty() ? "." : folder, name.substr(0, dot) + ".cpg");
}

} // namespace

// ---- files ----------------------------------------------------------------

namespace {

// Descriptors of table files that statements of this process are done
// with, for the next statement on the same path. A forked child closes
// its copies: the table lock belongs to the open file, which parent and
// child would share, so they would not keep each other out.
struct KeptFile {
    std::string path;
    bool forWrite = false;
    struct stat opened {};
    int fd = -1;
    uint64_t lastUse = 0;
};
constexpr size_t kKeptFiles = 8;
std::mutex g_keptMutex;
std::vector<KeptFile> g_kept;
uint64_t g_keptClock = 0;

void closeKeptInChild()
{
    for (const KeptFile& k : g_kept)
        ::close(k.fd);
    g_kept.clear();
    g_keptMutex.unlock(); // taken for the fork
}

void registerForkHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ::pthread_atfork([] { g_keptMutex.lock(); }, [] { g_keptMutex.unlock(); }, closeKeptInChild);
    });
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid
        && a.st_gid == b.st_gid;
}

// Local disks only: a network share may keep what it knows of a file
// between opens of one descriptor.
bool onLocalDisk(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (uint64_t(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3, ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// The kept descriptor for that path and mode when the path still leads
// to its file; -1 otherwise (a kept one that no longer fits is closed).
int takeKeptFile(const std::string& path, bool forWrite, const struct stat* found, struct stat& opened)
{
    std::lock_guard<std::mutex> lock(g_keptMutex);
    auto it = std::find_if(g_kept.begin(), g_kept.end(),
                           [&](const KeptFile& k) { return k.forWrite == forWrite && k.path == path; });
    if (it == g_kept.end())
        return -1;
    struct stat now {};
    // (A link put in the file's place since leads here only when it names
    // this very file, which was opened without following a link.)
    if (!found) {
        if (::stat(path.c_str(), &now) != 0)
            now.st_mode = 0;
        found = &now;
    }
    int fd = -1;
    if (S_ISREG(found->st_mode) && sameFile(*found, it->opened)) {
        fd = it->fd;
        opened = it->opened;
    } else {
        ::close(it->fd);
    }
    g_kept.erase(it);
    return fd;
}

void keepFile(const std::string& path, bool forWrite, const struct stat& opened, int fd)
{
    int evicted = -1;
    {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        if (g_kept.size() >= kKeptFiles) {
            auto oldest = std::min_element(g_kept.begin(), g_kept.end(), [](const KeptFile& a, const KeptFile& b) {
                return a.lastUse < b.lastUse;
            });
            evicted = oldest->fd;
            g_kept.erase(oldest);
        }
        g_kept.push_back(KeptFile{path, forWrite, opened, fd, ++g_keptClock});
    }
    if (evicted >= 0)
        ::close(evicted);
}

} // namespace

void closeKeptFiles(dev_t device, ino_t inode)
{
    std::vector<int> fds;
    {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        for (auto it = g_kept.begin(); it != g_kept.end();) {
            if (it->opened.st_dev == device && it->opened.st_ino == inode) {
                fds.push_back(it->fd);
                it = g_kept.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (int fd : fds)
        ::close(fd);
}

TableFile::TableFile(std::string path, std::string table, bool forWrite, const struct stat* found)
    : m_path(std::move(path)), m_table(std::move(table)), m_forWrite(forWrite)
{
    open(forWrite, found);
}

void TableFile::open(bool forWrite, const struct stat* found)
{
    registerForkHandlers();
    m_fd = takeKeptFile(m_path, forWrite, found, m_opened);
    if (m_fd >= 0) {
        m_keep = m_local = true; // only files on local disks are kept
        return;
    }
    // Never waits on a pipe or a device put in the table's place, and
    // never writes through a link put there.
    m_fd = openPlainFile(m_path, forWrite ? O_RDWR | O_NOFOLLOW : O_RDONLY, &m_opened);
    if (m_fd >= 0)
        m_keep = m_local = onLocalDisk(m_fd);
    if (m_fd < 0) {
        int err = errno;
        if (err == ELOOP && forWrite)
            refuseLink(m_table, m_path);
        if (err == ENODEV)
            throw DbFileError("Таблицу " + tableForOperator(m_table, m_path)
                                  + " не удалось открыть: это не обычный файл.",
                              "Cannot open " + tableForLog(m_table, m_path) + ": it is not a file.");
        throw DbFileError("Таблицу " + tableForOperator(m_table, m_path) + " не удалось открыть"
                              + (forWrite ? " для записи" : "") + ": " + systemErrorText(err) + ".",
                          "Cannot open " + tableForLog(m_table, m_path) + (forWrite ? " for writing" : "") + ": "
                              + sysError(err) + ".");
    }
}

TableFile::~TableFile()
{
    if (m_fd < 0)
        return;
    if (m_keep)
        keepFile(m_path, m_forWrite, m_opened, m_fd);
    else
        ::close(m_fd);
}

void preadAll(int fd, char* buffer, size_t size, uint64_t offset, const TableFile& f)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, buffer + done, size - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            refuseRead(f.table(), f.path(), errno);
        }
        if (n == 0)
            damaged(f.table(), f.path(), "it ends before its last row");
        done += size_t(n);
    }
}

void TableFile::checkRowCount(uint32_t rows, const Layout& layout, const struct stat& st) const
{
    uint64_t needed = uint64_t(layout.headerLength) + uint64_t(rows) * layout.recordLength;
    if (needed > uint64_t(st.st_size))
        damaged(m_table, m_path, "it is cut short: the header announces " + std::to_string(rows) + " rows, the file holds "
                           + std::to_string((uint64_t(st.st_size) - layout.headerLength) / layout.recordLength));
}

void TableFile::readHeader()
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        refuseRead(m_table, m_path, errno);
    if (st.st_size < kHeaderSize + kDescriptorSize + 1)
        damaged(m_table, m_path, "it is too short to be a dBase table");
    // One read brings the header of most tables whole: as long as the
    // header of the file's known columns (a longer one is read on below),
    // else 8 KB.
    unsigned char prefix[8192];
    size_t wanted = sizeof prefix;
    if (size_t known = knownHeaderLength(st); known >= size_t(kHeaderSize + kDescriptorSize + 1) && known < wanted)
        wanted = known;
    size_t prefixLength = size_t(std::min<off_t>(st.st_size, off_t(wanted)));
    preadAll(m_fd, reinterpret_cast<char*>(prefix), prefixLength, 0, *this);
    const unsigned char* head = prefix;
    Layout layout = headLayout(head, st);
    // The header where it was read whole, else read on past the prefix.
    std::span<const unsigned char> header(prefix, std::min<size_t>(layout.headerLength, prefixLength));
    std::vector<unsigned char> longHeader;
    if (layout.headerLength > prefixLength) {
        longHeader.resize(layout.headerLength);
        std::memcpy(longHeader.data(), prefix, prefixLength);
        preadAll(m_fd, reinterpret_cast<char*>(longHeader.data()) + prefixLength, longHeader.size() - prefixLength,
                 prefixLength, *this);
        header = longHeader;
    }
    // The column list of a table already read in this process is taken
    // from there when its bytes are the same (the code page of a table
    // without language driver comes from its .cpg file, read each time).
    bool cacheable = layout.languageDriver == kLanguageDriver1251;
    if (cacheable) {
        if (std::shared_ptr<const Layout> known = knownHeader(st, head, header)) {
            checkRowCount(get32(head + 4), *known, st);
            useLayout(std::move(known), head, st);
            return;
        }
    }
    readColumns(header, layout, m_table, m_path);
    checkRowCount(get32(head + 4), layout, st);
    layout.indexNames();
    auto read = std::make_shared<const Layout>(std::move(layout));
    if (cacheable)
        rememberHeader(st, head, header, read);
    useLayout(std::move(read), head, st);
}

Layout TableFile::headLayout(const unsigned char* head, const struct stat& st) const
{
    Layout layout;
    layout.version = head[0];
    layout.headerLength = get16(head + 8);
    layout.recordLength = get16(head + 10);
    layout.languageDriver = head[29];
    if (layout.headerLength < kHeaderSize + kDescriptorSize + 1 || uint64_t(layout.headerLength) > uint64_t(st.st_size))
        damaged(m_table, m_path, "its header length is wrong");
    if (layout.recordLength < 2)
        damaged(m_table, m_path, "its row length is wrong");
    if (!languageDriverSupported(layout.languageDriver)) {
        char id[8];
        std::snprintf(id, sizeof id, "0x%02X", layout.languageDriver);
        throw DbFileError("Таблица " + tableForOperator(m_table, m_path)
                              + " записана в кодировке, которую программа не читает. Сохраните её в кодировке "
                                "Windows-1251 или UTF-8.",
                          "The file of " + tableForLog(m_table, m_path) + " uses the code page of language driver " + id
                              + "; " + kReadableCodePages + ".");
    }
    if (layout.languageDriver != kLanguageDriver1251)
        layout.encoding = cpgEncoding();
    return layout;
}

void TableFile::useLayout(std::shared_ptr<const Layout> layout, const unsigned char* head, const struct stat& st)
{
    m_layout = std::move(layout);
    m_rowCount = get32(head + 4);
    m_changeCounter = get32(head + 16);
    rememberState(st, head);
}

namespace {

// The file's identity, size and time of last change as fstat gave them.
Stamp fileStamp(const struct stat& st)
{
    Stamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

} // namespace

void TableFile::rememberState(const struct stat& st, const unsigned char* head)
{
    m_knownStamp = fileStamp(st);
    std::memcpy(m_knownState, head + 1, sizeof m_knownState);
    m_stateKnown = m_headKnown = true;
}

const TextEncoding* TableFile::cpgEncoding() const
{
    std::string path = cpgPath(m_path);
    if (path.empty())
        return &TextEncoding::windows1251();
    int fd = openPlainFile(path, O_RDONLY);
    std::string name;
    bool read = fd >= 0;
    if (read) {
        char buffer[kMaxCpgSize + 1];
        ssize_t n;
        do
            n = ::read(fd, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
        read = n >= 0 && n <= kMaxCpgSize;
        if (read)
            name.assign(buffer, size_t(n));
        ::close(fd);
    }
    const TextEncoding* encoding = read ? TextEncoding::find(name) : nullptr;
    if (!encoding)
        throw DbFileError("Таблица " + tableForOperator(m_table, m_path)
                              + " записана в кодировке, которую программа не читает (её называет файл «"
                              + shown(path) + "»). Сохраните таблицу в кодировке Windows-1251 или UTF-8.",
                          "The file of " + tableForLog(m_table, m_path) + " uses the code page "
                              + (read ? "'" + shown(name) + "'" : "that cannot be read") + " named in "
                              + shown(path) + "; " + kReadableCodePages + ".");
    return encoding;
}

Stamp TableFile::stamp() const
{
    Stamp s = m_knownStamp;
    if (!m_stateKnown) {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            refuseRead(m_table, m_path, errno);
        s = fileStamp(st);
    }
    s.rowCount = m_rowCount;
    s.changeCounter = m_changeCounter;
    return s;
}

void TableFile::readRows(uint32_t first, uint32_t count, char* buffer) const
{
    preadAll(m_fd, buffer, size_t(count) * m_layout->recordLength, rowOffset(first), *this);
}

void TableFile::writeAt(uint64_t offset, const char* data, size_t size) const
{
    m_stateKnown = false;
    if (offset < 1 + sizeof m_knownState)
        m_headKnown = false;
    try {
        writeAll(m_fd, data, size, offset);
    } catch (const WriteFailure& failure) {
        throw DbFileError("В таблицу " + tableForOperator(m_table, m_path) + " не удалось записать: "
                              + systemErrorText(failure.error) + ". Изменение не сохранено.",
                          "Cannot write to " + tableForLog(m_table, m_path) + ": " + sysError(failure.error) + ".");
    }
}

std::string TableFile::headerState() const
{
    std::string state(sizeof m_knownState, '\0');
    if (m_headKnown)
        std::memcpy(state.data(), m_knownState, sizeof m_knownState);
    else
        preadAll(m_fd, state.data(), state.size(), 1, *this);
    return state;
}

std::string TableFile::nextHeaderState(uint32_t rowCount, uint32_t raises) const
{
    // Bytes 1-3 date of last change, 4-7 row count, 16-19 change counter;
    // bytes 8-15 as they are.
    std::string state = headerState();
    auto* p = reinterpret_cast<unsigned char*>(state.data());
    int y = 1900, m = 1, d = 1;
    plat::decodeDate(plat::now(), y, m, d);
    p[0] = uint8_t(std::clamp(y - 1900, 0, 255));
    p[1] = uint8_t(m);
    p[2] = uint8_t(d);
    put32(p + 3, rowCount);
    put32(p + 15, m_changeCounter + raises);
    return state;
}

void TableFile::writeHeaderState(uint32_t rowCount, uint32_t raises)
{
    writeHeaderState(nextHeaderState(rowCount, raises), rowCount, raises);
}

void TableFile::writeHeaderState(const std::string& state, uint32_t rowCount, uint32_t raises)
{
    // In one piece; should the write fail part way, the bytes before it
    // are put back, so that the row count is never half new.
    std::string before = headerState();
    try {
        writeAt(1, state.data(), sizeof m_knownState);
    } catch (const DbError&) {
        try {
            writeAll(m_fd, before.data(), before.size(), 1);
        } catch (const WriteFailure&) {
        }
        throw;
    }
    std::memcpy(m_knownState, state.data(), sizeof m_knownState);
    m_headKnown = true;
    m_rowCount = rowCount;
    m_changeCounter += raises;
}

} // namespace plat::dbf
