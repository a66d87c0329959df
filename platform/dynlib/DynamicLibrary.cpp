#include "platform/dynlib/DynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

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
        t_lastError = "cannot open shared object file: no library file name given";
        return nullptr;
    }
    ::dlerror();
    void* handle = ::dlopen(absolute(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        remember(("cannot open shared object file " + path).c_str());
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
