#include "platform/core/OperatorStore.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Errors.h"
#include "platform/core/SharedFile.h"
#include "platform/dynlib/DynamicLibrary.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

std::mutex g_folderMutex;
std::string g_installationFolder; // set by a test; empty: the library's folder

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

// A folder as the store compares it: absolute, "." and ".." resolved, the
// links of the folders above the last part resolved, the last part kept as
// it is written (a link there is a name of the tree, not followed).
std::string comparable(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::u8path(path);
    if (p.is_relative())
        p = fs::current_path(ec) / p;
    p = p.lexically_normal();
    if (!p.has_filename()) // "a/b/" reads as "a/b"
        p = p.parent_path();
    if (!p.has_relative_path())
        return p.string();
    const fs::path parent = fs::weakly_canonical(p.parent_path(), ec);
    return ((ec ? p.parent_path() : parent) / p.filename()).string();
}

// The part of path below folder ("" when path is the folder itself), or
// nothing when it lies elsewhere.
bool below(const std::string& path, const std::string& folder, std::string& rest)
{
    if (path == folder) {
        rest.clear();
        return true;
    }
    const std::string prefix = folder == "/" ? folder : folder + "/";
    if (path.compare(0, prefix.size(), prefix) != 0)
        return false;
    rest = path.substr(prefix.size());
    return true;
}

bool endsInSlash(const std::string& path)
{
    return !path.empty() && path.back() == '/';
}

[[noreturn]] void storeFailed(const std::string& path, int error)
{
    throw FileError("Не удалось создать папку «" + path + "» для файлов оператора: " + systemErrorText(error) + ".",
                    "Cannot create the operator's folder " + path + ": " + std::strerror(error));
}

// Makes the folder and those above it that are missing, private to the
// operator.
void makeFolders(const std::string& folder)
{
    std::string part;
    size_t at = 0;
    while (at != std::string::npos) {
        at = folder.find('/', at + 1);
        part = folder.substr(0, at);
        if (part.empty())
            continue;
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            storeFailed(part, errno);
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        storeFailed(folder, ENOTDIR);
}

// Copies the installed file into the place of its copy (through a new
// file renamed into place, so a half-made copy is never read). Nothing
// happens when the installed file is missing or no regular file.
void copyInstalledFile(const std::string& installed, const std::string& copy)
{
    const int from = openExistingFile(installed, O_RDONLY);
    if (from < 0)
        return;
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        copy + ".copy." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    int error = 0; // the first failure's errno
    const auto failed = [&error] {
        if (error == 0)
            error = errno ? errno : EIO;
        return false;
    };
    const int to = createNewFile(temporary, O_WRONLY);
    bool ok = to >= 0 || failed();
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0 || failed();
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0 || failed();
            done += put > 0 ? put : 0;
        }
    }
    ::close(from);
    if (to >= 0) {
        ok = (::fsync(to) == 0 || failed()) && ok;
        ok = (::close(to) == 0 || failed()) && ok;
        // An operator's copy made by another of the operator's programs
        // meanwhile is kept (link() does not replace).
        ok = ok && (::link(temporary.c_str(), copy.c_str()) == 0 || errno == EEXIST || failed());
        ::unlink(temporary.c_str());
    }
    if (!ok)
        throw FileError("Не удалось скопировать файл «" + installed + "» в «" + copy + "»: " + systemErrorText(error)
                            + ".",
                        "Cannot copy " + installed + " to the operator's copy " + copy + ": " + std::strerror(error));
}

} // namespace

std::string installationFolder()
{
    {
        const std::lock_guard<std::mutex> lock(g_folderMutex);
        if (!g_installationFolder.empty())
            return g_installationFolder;
    }
    static const std::string folder = [] {
        const std::string library = moduleFileName(reinterpret_cast<const void*>(&installationFolder));
        return comparable(folderOfPath(library));
    }();
    return folder;
}

void setInstallationFolder(const std::string& folder)
{
    const std::string value = folder.empty() ? std::string() : comparable(folder);
    const std::lock_guard<std::mutex> lock(g_folderMutex);
    g_installationFolder = value;
}

std::string operatorStoreFolder(StoreKind kind)
{
    struct Base {
        const char* variable;
        const char* fallback;
    };
    static constexpr Base kBases[] = {
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_STATE_HOME", "/.local/state"},
    };
    const Base& base = kBases[static_cast<int>(kind)];
    std::string folder;
    if (const char* value = std::getenv(base.variable); value && *value == '/')
        folder = value;
    else
        folder = homeFolder() + base.fallback;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/sonaris";
}

std::string operatorCopyPath(const std::string& path, StoreKind kind)
{
    if (path.empty())
        return path;
    std::string rest;
    if (!below(comparable(path), installationFolder(), rest))
        return path;
    std::string copy = operatorStoreFolder(kind);
    if (!rest.empty())
        copy += "/" + rest;
    if (endsInSlash(path))
        copy += "/";
    return copy;
}

std::string installedPathOf(const std::string& copyPath, StoreKind kind)
{
    std::string rest;
    if (copyPath.empty() || !below(comparable(copyPath), comparable(operatorStoreFolder(kind)), rest))
        return {};
    std::string installed = installationFolder();
    if (!rest.empty())
        installed += (installed == "/" ? "" : "/") + rest;
    if (endsInSlash(copyPath))
        installed += "/";
    return installed;
}

std::string pathToRead(const std::string& path, StoreKind kind)
{
    const std::string copy = operatorCopyPath(path, kind);
    struct stat info {};
    return copy != path && ::lstat(copy.c_str(), &info) == 0 ? copy : path;
}

std::string pathToWrite(const std::string& path, StoreKind kind)
{
    const std::string copy = operatorCopyPath(path, kind);
    if (copy == path)
        return path;
    if (endsInSlash(copy)) {
        makeFolders(copy.substr(0, copy.size() - 1));
        return copy;
    }
    makeFolders(folderOfPath(copy));
    struct stat info {};
    if (::lstat(copy.c_str(), &info) != 0 && errno == ENOENT)
        copyInstalledFile(path, copy);
    return copy;
}

} // namespace plat
