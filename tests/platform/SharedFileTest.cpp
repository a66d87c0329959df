// Files written in folders other accounts may write: group permissions of
// new files whatever the umask, no link followed, bounded update locks.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FileText.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Errors.h"
#include "platform/core/IniFile.h"
#include "platform/core/SharedFile.h"
#include "platform/registry/Registry.h"

using namespace plat;
using testsupport::readText;
using testsupport::writeText;
using testsupport::TempFolder;

namespace {

// Reads the mode with lstat, so a link reports its own mode and not its target's; the 07777 mask
// keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
mode_t modeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// A path lstat cannot read counts as no link, so a missing file gives false just as a regular one
// does.
bool isLink(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

class ScopedUmask {
public:
    // umask returns the mask it replaces; the destructor puts that back, so one case's mask never
    // reaches the cases or tests after it.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// The ways the platform makes a file in a folder; each returns whether it
// succeeded and leaves the content "data" in a file it made.
struct Writer {
    const char* name;
    std::function<bool(const std::string& path)> write;
};

// Takes over the descriptor and closes it whether or not the write succeeded. A negative one, from
// a failed open, gives false with nothing to close, and a short write counts as failure.
bool writeThrough(int fd)
{
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "data", 4) == 4;
    ::close(fd);
    return ok;
}

// The permission, link and race tests each loop over every entry here. The first two writers write
// through a descriptor; replaceFile writes the whole content by path.
const Writer kWriters[] = {
    {"createNewFile", [](const std::string& p) { return writeThrough(createNewFile(p, O_WRONLY)); }},
    {"openOrCreateFile, appending", [](const std::string& p) { return writeThrough(openOrCreateFile(p, O_WRONLY | O_APPEND)); }},
    {"replaceFile", [](const std::string& p) { return replaceFile(p, "data"); }},
};

TEST(SharedFile, NewFilesAreSharedWithAGroupFolderWhateverTheUmask)
{
    struct Case {
        mode_t folderMode;
        mode_t umask;
        mode_t expected;
    };
    // The group gets read and write only when the folder is both setgid and group-writable;
    // otherwise the umask alone decides. For 02775 with umask 027, 0666 & ~027 gives 0640 and the
    // group's write bit makes 0660; for 0770 with 077 the result stays 0666 & ~077 = 0600.
    const Case cases[] = {
        {02770, 022, 0664}, // set up for a group
        {02770, 077, 0660},
        {02775, 027, 0660},
        {02770, 002, 0664},
        {0770, 077, 0600},  // group-writable, but not setgid: the umask holds
        {02750, 077, 0600}, // setgid, but the group may not write
        {0755, 022, 0644},
    };
    for (const Case& c : cases) {
        for (const Writer& writer : kWriters) {
            // A fresh folder for every writer, so each one makes its file new instead of finding
            // the previous writer's file.
            TempFolder base;
            const std::string folder = base.file("shared");
            // mkdir's mode passes through the runner's umask, so chmod afterwards sets the exact
            // folder mode, the setgid bit included.
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
            // to_string prints the modes in decimal: folder 02770 shows as 1528 and umask 022 as
            // 18.
            SCOPED_TRACE(std::string(writer.name) + " folder " + std::to_string(c.folderMode) + " umask "
                         + std::to_string(c.umask));
            const std::string file = folder + "/r_1_.xml";
            {
                // The mask is held only around the write and restored before modeOf, so only the
                // file's creation runs under the case's umask.
                const ScopedUmask mask(c.umask);
                ASSERT_TRUE(writer.write(file)) << std::strerror(errno);
            }
            EXPECT_EQ(modeOf(file), c.expected);
            EXPECT_EQ(readText(file), "data");
        }
        // The update lock creates its file the same way.
        TempFolder base;
        const std::string folder = base.file("shared");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        {
            const ScopedUmask mask(c.umask);
            // velmar.ini does not exist yet, so the lock must create it and is expected to give it
            // the writers' mode; the lock is released at the end of the block, before the mode is
            // read.
            const UpdateLock lock(folder + "/velmar.ini");
            ASSERT_TRUE(lock.held());
        }
        EXPECT_EQ(modeOf(folder + "/velmar.ini"), c.expected);
    }
}

TEST(SharedFile, AReplaceKeepsTheOldPermissionsAndAddsTheGroupsInAGroupFolder)
{
    struct Case {
        mode_t folderMode;
        mode_t oldMode;
        mode_t expected;
    };
    // In a plain folder the old mode is kept even under umask 077, so 0640 does not drop to 0600.
    // In a setgid, group-writable folder the group's read and write are added: 0644 becomes 0664
    // and 0600 becomes 0660.
    const Case cases[] = {
        {0755, 0640, 0640},
        {0755, 0600, 0600},
        {02770, 0644, 0664}, // made before the folder was set up, or by another program
        {02770, 0600, 0660},
    };
    for (const Case& c : cases) {
        TempFolder base;
        const std::string folder = base.file("f");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const std::string file = folder + "/velmar.exe.con";
        writeText(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), c.oldMode), 0);
        // The umask is set after the old file was written and chmod-ed, so it bears only on the
        // replace.
        const ScopedUmask mask(077);
        ASSERT_TRUE(replaceFile(file, "new"));
        EXPECT_EQ(readText(file), "new");
        EXPECT_EQ(modeOf(file), c.expected) << c.oldMode;
    }
}

TEST(SharedFile, NoLinkInTheFilesPlaceIsFollowed)
{
    // With a target file the check is that its content stays; with a dangling link the check is
    // that no writer creates the target by writing through the link.
    for (const bool dangling : {false, true}) {
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(writer.name) + (dangling ? " dangling" : " to a file"));
            TempFolder shared, outside;
            const std::string victim = outside.file(".profile");
            if (!dangling)
                writeText(victim, "victim");
            const std::string file = shared.file("Error.log");
            // The link sits at the very path the writer is given, so any open that follows links
            // would reach the file in the other folder.
            ASSERT_EQ(::symlink(victim.c_str(), file.c_str()), 0);
            const bool ok = writer.write(file);
            if (dangling)
                EXPECT_NE(::access(victim.c_str(), F_OK), 0) << "the link's target was created";
            else
                EXPECT_EQ(readText(victim), "victim");
            // A replace puts a file of its own in the link's place; the
            // others refuse.
            if (std::string(writer.name) == "replaceFile") {
                EXPECT_TRUE(ok);
                EXPECT_FALSE(isLink(file));
                EXPECT_EQ(readText(file), "data");
            } else {
                EXPECT_FALSE(ok);
                EXPECT_TRUE(isLink(file));
            }
        }
        TempFolder shared, outside;
        const std::string victim = outside.file("target");
        if (!dangling)
            writeText(victim, "victim");
        // The update lock's file gets the same check: a link there must make the lock fail, and
        // errno right after the failed lock must be ELOOP.
        ASSERT_EQ(::symlink(victim.c_str(), shared.file("HKEY_CURRENT_USER.reg.lock").c_str()), 0);
        {
            const UpdateLock lock(shared.file("HKEY_CURRENT_USER.reg.lock"));
            EXPECT_FALSE(lock.held());
            EXPECT_EQ(errno, ELOOP);
        }
        // The target exists afterwards exactly when it existed before, so the lock neither created
        // nor removed it.
        EXPECT_EQ(::access(victim.c_str(), F_OK) == 0, !dangling);
        EXPECT_EQ(openExistingFile(shared.file("HKEY_CURRENT_USER.reg.lock"), O_RDWR), -1);
    }
}

TEST(SharedFile, ALinkSwappedInAndOutDuringWritesNeverLeadsOutside)
{
    TempFolder shared, outside;
    const std::string victim = outside.file("victim");
    writeText(victim, "victim");
    const std::string file = shared.file("r_1_.xml");
    const std::string link = shared.file("planted");
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        std::atomic<bool> stop{false};
        // Puts a link to the victim in the file's place and takes it away
        // again, as fast as it can, as another account could.
        std::thread swapper([&] {
            // rename puts the new link over the file's path in one step, so a writer finds a file,
            // a link or nothing there. Return values are ignored because each call can fail when
            // the writer or the previous step has just changed the path.
            while (!stop) {
                ::symlink(victim.c_str(), link.c_str());
                ::rename(link.c_str(), file.c_str());
                ::unlink(file.c_str());
            }
        });
        // The count of successful writes serves only the failure message; the check is that the
        // victim's content never changes. After it, both paths are removed so the next writer
        // starts with neither.
        int written = 0;
        for (int i = 0; i < 300; ++i)
            written += writer.write(file) ? 1 : 0;
        // stop must be set before join, or the swapper's loop never ends and join never returns.
        stop = true;
        swapper.join();
        EXPECT_EQ(readText(victim), "victim") << written << " writes";
        ::unlink(file.c_str());
        ::unlink(link.c_str());
    }
}

TEST(SharedFile, OnlyRegularFilesAreOpened)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir(folder.file("folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
    writeText(folder.file("file"), "x");
    struct Case {
        const char* name;
        int flags;
        int error;
    };
    // Writing to a pipe that has no reader must fail with ENXIO at once, because waiting for a
    // reader would block the test.
    const Case cases[] = {
        {"folder", O_RDONLY, EISDIR},
        {"pipe", O_RDONLY, EINVAL},
        {"pipe", O_WRONLY | O_APPEND, ENXIO}, // no reader: refused at once, not waited for
        {"missing", O_WRONLY, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openExistingFile(folder.file(c.name), c.flags), -1);
        EXPECT_EQ(errno, c.error);
    }
    // An existing name makes createNewFile fail with EEXIST, while openOrCreateFile opens that
    // same file and appends after its "x", giving "xy".
    EXPECT_EQ(createNewFile(folder.file("file")), -1);
    EXPECT_EQ(errno, EEXIST);
    const int fd = openOrCreateFile(folder.file("file"), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "y", 1), 1);
    ::close(fd);
    EXPECT_EQ(readText(folder.file("file")), "xy");
}

TEST(SharedFile, AReplaceRefusesAReadOnlyFileAndWhatIsNoFile)
{
    TempFolder folder;
    writeText(folder.file("readonly"), "kept");
    ASSERT_EQ(::chmod(folder.file("readonly").c_str(), 0444), 0);
    ASSERT_EQ(::mkdir(folder.file("folder").c_str(), 0700), 0);
    // A 0444 file is refused with EACCES and keeps its content; a folder at the file's place is
    // refused with EISDIR.
    EXPECT_FALSE(replaceFile(folder.file("readonly"), "new"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(readText(folder.file("readonly")), "kept");
    EXPECT_FALSE(replaceFile(folder.file("folder"), "new"));
    EXPECT_EQ(errno, EISDIR);
}

// An update lock on a file system without locking, or held elsewhere for
// longer than the wait, is not taken and says why; a lock released during
// the wait is taken.
class UpdateLockLimits : public ::testing::Test {
protected:
    // Shortens the lock wait to 300 ms for the tests below and keeps the previous value for
    // TearDown.
    void SetUp() override { m_oldWait = setUpdateLockWaitMilliseconds(300); }
    void TearDown() override
    {
        setUpdateLockWaitMilliseconds(m_oldWait);
        // TearDown runs after failed assertions too, so the wait and the lock function are put
        // back whatever the test's outcome.
        setFileLockFunction(nullptr);
    }
    int m_oldWait = 0;
    TempFolder m_folder;
};

TEST_F(UpdateLockLimits, AFileSystemWithoutLocksRefuses)
{
    // Every lock attempt fails with ENOLCK, as on a file system without locks; the lock must not
    // be held, and errno must still read ENOLCK afterwards.
    setFileLockFunction([](int, int) {
        errno = ENOLCK;
        return -1;
    });
    const UpdateLock lock(m_folder.file("velmar.ini"));
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(errno, ENOLCK);
}

TEST_F(UpdateLockLimits, TheWaitIsBounded)
{
    const std::string path = m_folder.file("velmar.ini");
    writeText(path, "");
    // The holder opens its own descriptor: flock locks belong to the open file, so UpdateLock's
    // separate open conflicts with it even inside this one process.
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    const auto start = std::chrono::steady_clock::now();
    {
        const UpdateLock lock(path);
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(errno, EWOULDBLOCK);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // The refusal comes only after the whole 300 ms wait set in SetUp and well before 5 s, so the
    // wait is bounded.
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(5));

    // Released while the next writer waits: that writer gets it.
    std::thread release([holder] {
        // 50 ms falls well inside the 300 ms wait, so the release happens while the lock below is
        // still waiting; closing the only descriptor releases the flock.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::close(holder);
    });
    {
        const UpdateLock lock(path);
        EXPECT_TRUE(lock.held());
    }
    release.join();
}

} // namespace

namespace {

// The settings and registry writes on a file system without locking, and
// with the lock held by another program for longer than the wait: each is
// refused with a message naming its file and saying why, and the file is
// left as it was.
class SettingsLocks : public UpdateLockLimits {
protected:
    struct Target {
        const char* name;
        std::string file;     // what is written
        std::string lockFile; // what is locked
        std::function<void()> write;
        // The expected operator text is this start, followed by the system's text for the errno
        // and a full stop.
        std::string refusal; // the operator's text's start
    };
    // Built on each call because the paths come from m_folder. The registry write finds its file
    // through SONARIS_REGISTRY, which m_registry names.
    std::vector<Target> targets()
    {
        const std::string ini = m_folder.file("velmar.ini");
        const std::string reg = m_folder.file("HKEY_CURRENT_USER.reg");
        return {
            {"INI", ini, ini, [ini] { IniFile(ini).writeString("AppView", "ShowHints", "0"); },
             "Не удалось записать файл настроек «" + ini + "»: "},
            {"registry", reg, reg + ".lock",
             [] {
                 Registry registry;
                 // ASSERT_TRUE inside this lambda ends only the lambda, not the test.
                 ASSERT_TRUE(registry.openKey("\\Software\\Test", true));
                 registry.writeString("Name", "new");
             },
             "Файл реестра «" + reg + "» не удалось записать: "},
        };
    }
    void seed()
    {
        // Gives both files known content, so a refused write can be seen to leave each one as it
        // was.
        writeText(m_folder.file("velmar.ini"), "[AppView]\nShowHints=1\n");
        writeText(m_folder.file("HKEY_CURRENT_USER.reg"), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Test]\n\"Name\"=\"old\"\n");
    }
    // m_folder belongs to the base class and is built before this member, so its path is ready
    // here.
    testsupport::ScopedEnv m_registry{"SONARIS_REGISTRY", m_folder.file("HKEY_CURRENT_USER.reg")};
};

TEST_F(SettingsLocks, AFolderWithoutLockingRefusesTheWriteSayingSo)
{
    seed();
    setFileLockFunction([](int, int) {
        errno = ENOLCK;
        return -1;
    });
    for (const Target& t : targets()) {
        SCOPED_TRACE(t.name);
        const std::string before = readText(t.file);
        try {
            t.write();
            ADD_FAILURE() << "written without a lock";
        } catch (const Error& e) {
            EXPECT_EQ(e.operatorText(), t.refusal + systemErrorText(ENOLCK) + ".");
            EXPECT_NE(e.operatorText().find("не поддерживает блокировку"), std::string::npos);
        }
        EXPECT_EQ(readText(t.file), before);
    }
}

TEST_F(SettingsLocks, ALockHeldElsewhereIsWaitedForBoundedlyThenTheWriteIsRefused)
{
    seed();
    for (const Target& t : targets()) {
        SCOPED_TRACE(t.name);
        // Rewrites the lock file with what it holds so that it exists for the open below.
        writeText(t.lockFile, readText(t.lockFile));
        const int holder = ::open(t.lockFile.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        // The flock on this separate open conflicts with the writer's own lock, so the write waits
        // the 300 ms and is then refused with EWOULDBLOCK's text.
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        const std::string before = readText(t.file);
        const auto start = std::chrono::steady_clock::now();
        try {
            t.write();
            ADD_FAILURE() << "written while another program held the lock";
        } catch (const Error& e) {
            EXPECT_EQ(e.operatorText(), t.refusal + systemErrorText(EWOULDBLOCK) + ".");
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(300));
        EXPECT_LT(waited, std::chrono::seconds(5));
        EXPECT_EQ(readText(t.file), before);
        ::close(holder);
        // Free again: the write goes through.
        t.write();
        EXPECT_NE(readText(t.file), before);
    }
}

} // namespace
