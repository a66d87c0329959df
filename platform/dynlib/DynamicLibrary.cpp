#include "platform/dynlib/DynamicLibrary.h"

#include <cerrno>
#include <cstring>
#include <vector>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Errors.h"

namespace plat {

namespace {

thread_local std::string t_lastError;

void remember(const char* fallback)
{
    const char* text = ::dlerror();
    t_lastError = text ? text : fallback;
}

std::string absolute(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find('/') == std::string::npos)
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    std::string base = cwd;
    std::string_view rest = path;
    while (rest.starts_with("./"))
        rest.remove_prefix(2);
    return base + (base.ends_with('/') ? "" : "/") + std::string(rest);
}

// The machine this program runs on, as an ELF header names it.
#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned kMachine = EM_RISCV;
#else
constexpr unsigned kMachine = EM_NONE; // not checked
#endif
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kByteOrder = ELFDATA2MSB;
#endif

bool readAt(int fd, void* buffer, size_t size, uint64_t offset)
{
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t got = ::pread(fd, p, size, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        size -= size_t(got);
        offset += uint64_t(got);
    }
    return true;
}

// The operator's text for a library file that cannot be opened; the
// system's own text goes to the log.
std::string cannotOpen(const std::string& path, int err)
{
    std::string text = path + ": не удается открыть файл библиотеки: " + systemErrorText(err);
    writeErrorLog(text, "Cannot open the library file " + path + ": " + std::strerror(err) + ".");
    return text;
}

// Why the file at path cannot be a shared library of this program, or ""
// when it may be handed to dlopen. The loader maps every loadable segment
// as the program headers describe it and would fault (SIGBUS) on a part
// that lies past the end of a file cut short; a pipe or a device would
// block it or be read without end.
std::string unloadableReason(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {}; // dlopen gives its own "cannot open shared object file"
        return cannotOpen(path, errno);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return cannotOpen(path, errno);
    if (!S_ISREG(info.st_mode))
        return path + ": это не файл библиотеки (не обычный файл)";
    const uint64_t size = uint64_t(info.st_size);
    const std::string damaged = path + ": файл библиотеки поврежден или скопирован не полностью (";

    ElfW(Ehdr) header {};
    if (size < sizeof header || !readAt(fd, &header, sizeof header, 0))
        return damaged + "файл короче заголовка ELF, " + std::to_string(size) + " байт)";
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return path + ": это не библиотека (нет заголовка ELF)";
    if (header.e_ident[EI_CLASS] != kClass)
        return path + ": библиотека собрана для другой разрядности (ELF класса "
            + std::to_string(header.e_ident[EI_CLASS]) + ")";
    if (header.e_ident[EI_DATA] != kByteOrder)
        return path + ": библиотека собрана для другого порядка байтов";
    if (kMachine != EM_NONE && header.e_machine != kMachine)
        return path + ": библиотека собрана для другого процессора (машина ELF " + std::to_string(header.e_machine)
            + ")";
    if (header.e_type != ET_DYN)
        return path + ": это не разделяемая библиотека (тип ELF " + std::to_string(header.e_type) + ")";
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0)
        return damaged + "неверная таблица сегментов)";
    const uint64_t tableSize = uint64_t(header.e_phnum) * sizeof(ElfW(Phdr));
    if (header.e_phoff > size || tableSize > size - header.e_phoff)
        return damaged + "таблица сегментов за концом файла, " + std::to_string(size) + " байт)";

    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!readAt(fd, segments.data(), tableSize, header.e_phoff))
        return damaged + "таблица сегментов не читается)";
    for (const auto& segment : segments) {
        if (segment.p_type != PT_LOAD)
            continue;
        if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)
            return damaged + "сегмент до байта " + std::to_string(uint64_t(segment.p_offset) + segment.p_filesz)
                + " за концом файла, " + std::to_string(size) + " байт)";
        if (segment.p_filesz > segment.p_memsz)
            return damaged + "неверный сегмент)";
    }
    return {};
}

// True when the address lies in a loaded segment of the program file
// (the first object that dl_iterate_phdr reports).
bool isInProgram(const void* address)
{
    struct Probe {
        uintptr_t address;
        bool found = false;
    } probe {reinterpret_cast<uintptr_t>(address)};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* p = static_cast<Probe*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& ph = info->dlpi_phdr[i];
                uintptr_t start = info->dlpi_addr + ph.p_vaddr;
                if (ph.p_type == PT_LOAD && p->address >= start && p->address < start + ph.p_memsz)
                    p->found = true;
            }
            return 1; // the program comes first; stop after it
        },
        &probe);
    return probe.found;
}

} // namespace

HMODULE loadLibrary(const std::string& path)
{
    if (path.empty()) {
        // dlopen("") would hand back the program itself.
        t_lastError = "Не указан файл библиотеки.";
        return nullptr;
    }
    const std::string full = absolute(path);
    // A bare file name is searched for by dlopen itself; a file named by
    // its folder is checked before the loader maps it.
    if (full.find('/') != std::string::npos) {
        std::string reason = unloadableReason(full);
        if (!reason.empty()) {
            t_lastError = std::move(reason);
            return nullptr;
        }
    }
    ::dlerror();
    void* handle = ::dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The operator reads the cause in Russian; the loader's own text
        // goes to the log.
        remember(("cannot open shared object file " + path).c_str());
        const std::string detail = t_lastError;
        struct stat info {};
        if (full.find('/') != std::string::npos && ::stat(full.c_str(), &info) != 0) {
            t_lastError = "Библиотека «" + full + "» не найдена.";
        } else {
            t_lastError = "Библиотеку «" + full + "» не удалось загрузить: ей не хватает других библиотек или она "
                          "собрана для другой версии программы. Подробности записаны в файл Error.log.";
            writeErrorLog(t_lastError, detail);
        }
    }
    return handle;
}

void* getProcAddress(HMODULE module, const char* name)
{
    if (!module || !name) {
        t_lastError = "no library or no symbol name given";
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(module, name);
    if (!address)
        remember((std::string("undefined symbol: ") + name).c_str());
    return address;
}

bool freeLibrary(HMODULE module)
{
    if (!module) {
        t_lastError = "no library given";
        return false;
    }
    ::dlerror();
    if (::dlclose(module) != 0) {
        remember("the library could not be closed");
        return false;
    }
    return true;
}

std::string libraryErrorText()
{
    return t_lastError;
}

std::string moduleFileName(const void* addressInModule)
{
    Dl_info info {};
    if (!::dladdr(addressInModule, &info))
        return {};
    std::string name = info.dli_fname ? info.dli_fname : "";
    if (!name.empty() && name.front() == '/')
        return name;
    // The program itself is listed under the name it was started by.
    if (isInProgram(addressInModule)) {
        char resolved[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", resolved, sizeof resolved - 1);
        if (n > 0)
            return std::string(resolved, size_t(n));
    }
    if (char* full = ::realpath(name.c_str(), nullptr)) {
        name = full;
        ::free(full);
    }
    return name;
}

bool isLibraryLoaded(const std::string& path)
{
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

Library& Library::operator=(Library&& other) noexcept
{
    if (this != &other) {
        free();
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}

void Library::free()
{
    if (m_handle) {
        freeLibrary(m_handle);
        m_handle = nullptr;
    }
}

} // namespace plat
