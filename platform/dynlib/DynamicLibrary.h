#pragma once
// Loading shared libraries at run time, in the manner of the Windows calls
// LoadLibrary, GetProcAddress and FreeLibrary, over dlopen (RTLD_NOW |
// RTLD_LOCAL), dlsym and dlclose. "The system's message text for the last
// error" is this thread's last failure: for a library that cannot be
// loaded a Russian text naming the file, as the user's system would give
// it (the loader's own English text then goes to Error.log); else the text
// dlerror() gave.
#include <string>

// Marks a function a library exports by its plain C name (_CreateInstance,
// DllGetClassObject, ...); modules are built with hidden visibility.
#define SONARIS_EXPORT extern "C" __attribute__((visibility("default")))

namespace plat {

using HMODULE = void*;

// Loads the library at path. A relative path that names a folder
// ("Tesmar/Tesmar.so") is taken from the current folder and made absolute
// first, so the library later finds its own full file name; a bare file
// name is searched for as dlopen does. An empty path fails. A file named
// with its folder is looked at before it is mapped: it must be a regular
// file holding a shared library of this machine (ELF class, byte order,
// processor) whose loadable segments all lie inside the file, so that a
// copy cut short is refused instead of faulting in the loader. Returns
// null on failure (the reason: libraryErrorText()).
HMODULE loadLibrary(const std::string& path);
// The exported symbol, or null (the reason: libraryErrorText()).
void* getProcAddress(HMODULE module, const char* name);
// False when the library could not be closed (the reason: libraryErrorText()).
bool freeLibrary(HMODULE module);

// The text of this thread's last failure of the three calls above.
std::string libraryErrorText();

// The full file name of the loaded module (program or library) that holds
// the given address (the role of GetModuleFileName), or "" when none does.
std::string moduleFileName(const void* addressInModule);

// True while a library of that full file name is loaded in the process.
bool isLibraryLoaded(const std::string& path);

// Owns one loaded library and frees it when it goes (FreeLibrary on every
// path out of a function).
class Library {
public:
    Library() = default;
    explicit Library(const std::string& path) : m_handle(loadLibrary(path)) {}
    ~Library() { free(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    Library(Library&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    Library& operator=(Library&& other) noexcept;

    bool isLoaded() const { return m_handle != nullptr; }
    HMODULE handle() const { return m_handle; }
    void* symbol(const char* name) const { return m_handle ? getProcAddress(m_handle, name) : nullptr; }
    template <class F> F function(const char* name) const { return reinterpret_cast<F>(symbol(name)); }
    void free();

private:
    HMODULE m_handle = nullptr;
};

} // namespace plat
