/*
 * Implements the in-process COM subset declared in Com.h on top of the platform registry and
 * library loader. CoCreateInstance reads a server's library path from the class's InprocServer32
 * key and loads that library once through a process-wide cache. It then asks the library's
 * DllGetClassObject for an IClassFactory and lets that factory make the object. On the server
 * side, serveClassObject wraps a ComCreator in a ClassFactory, and registerInprocServer and
 * unregisterInprocServer write and delete the same class key that CoCreateInstance reads.
 * Per-thread initialisation is only a thread-local counter, which CoCreateInstance checks before
 * anything else.
 */
#include "platform/com/Com.h"

#include <map>
#include <mutex>
#include <sys/random.h>

#include "platform/dynlib/DynamicLibrary.h"
#include "platform/registry/Registry.h"

namespace plat {

namespace {

// Number of unmatched CoInitialize calls on this thread; it never goes below zero because
// CoUninitialize stops there.
thread_local int t_initDepth = 0;

std::string classKey(const CLSID& clsid)
{
    // Creation, registration and removal all build the key from this one function, so they agree
    // on where a class lives.
    return "\\Software\\Classes\\CLSID\\" + guidToString(clsid);
}

using DllGetClassObjectFn = HRESULT (*)(const GUID& clsid, const GUID& iid, void** out);

// Server libraries, loaded once and kept until the process ends.
HMODULE serverLibrary(const std::string& path)
{
    // The mutex makes two threads asking for the same path load it once; a failed load is not
    // cached, so a later call tries again.
    static std::mutex mutex;
    static std::map<std::string, HMODULE> loaded;
    std::lock_guard lock(mutex);
    if (auto it = loaded.find(path); it != loaded.end())
        return it->second;
    HMODULE module = loadLibrary(path);
    if (module)
        loaded.emplace(path, module);
    return module;
}

// Factory handed out by serveClassObject: CreateInstance refuses aggregation and otherwise
// forwards to the server's ComCreator, and LockServer always answers S_OK.
class ClassFactory final : public ComObject<IClassFactory> {
public:
    explicit ClassFactory(ComCreator create) : ComObject(IID_IClassFactory), m_create(create) {}

    HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return m_create(iid, out);
    }
    HRESULT LockServer(int32_t) override { return S_OK; }

private:
    ComCreator m_create;
};

} // namespace

std::string guidToString(const GUID& g)
{
    char buf[40];
    // Fields are printed by numeric value rather than memory layout, matching how tryParseGuid
    // reads text; the 38 characters and the terminator fit in 40.
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

HRESULT CoCreateGuid(GUID* out)
{
    if (!out)
        return E_INVALIDARG;
    uint8_t bytes[16];
    size_t got = 0;
    // getrandom may fill fewer bytes than asked or be interrupted, so the loop continues until all
    // 16 are filled and retries on EINTR.
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return E_FAIL;
        }
        got += size_t(n);
    }
    GUID g;
    // Bytes fill Data1 to Data3 most significant first, the same order tryParseGuid uses for text.
    g.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    // Forces the top nibble of Data3 to 4 for version 4: for example, 0xABCD becomes 0x4BCD.
    g.Data3 = uint16_t(((bytes[6] << 8 | bytes[7]) & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    // Forces the top two bits to binary 10 for the variant: for example, 0xFF becomes 0xBF.
    g.Data4[0] = uint8_t((g.Data4[0] & 0x3F) | 0x80);
    *out = g;
    return S_OK;
}

HRESULT CoInitialize(void*)
{
    // The first call takes the depth to 1 and answers S_OK; every later call answers S_FALSE.
    return ++t_initDepth == 1 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_initDepth > 0)
        --t_initDepth;
}

int comInitializationDepth()
{
    return t_initDepth;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (t_initDepth == 0)
        return CO_E_NOTINITIALIZED;
    // Only the in-process server context is served; a request for CLSCTX_LOCAL_SERVER alone is
    // answered as not registered.
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    if (outer)
        return CLASS_E_NOAGGREGATION;

    std::string path;
    try {
        Registry registry;
        if (!registry.openKey(classKey(clsid) + "\\InprocServer32", false))
            return REGDB_E_CLASSNOTREG;
        // Reads the key's default (empty-named) value, where registerInprocServer writes the
        // library path.
        path = registry.readString("");
    } catch (const RegistryError&) {
        return REGDB_E_CLASSNOTREG;
    }
    if (path.empty())
        return REGDB_E_CLASSNOTREG;
    // Only an absolute path is loaded; a relative one is reported as a missing library without any
    // load attempt.
    if (path.front() != '/')
        return CO_E_DLLNOTFOUND;

    HMODULE module = serverLibrary(path);
    if (!module)
        return CO_E_DLLNOTFOUND;
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(getProcAddress(module, "DllGetClassObject"));
    if (!getClassObject)
        return CO_E_ERRORINDLL;

    void* raw = nullptr;
    // The class object comes back holding one reference, which is released after CreateInstance
    // whether creation succeeded or not.
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, &raw);
    if (FAILED(hr))
        return hr;
    if (!raw)
        return E_UNEXPECTED;
    auto* factory = static_cast<IClassFactory*>(raw);
    hr = factory->CreateInstance(nullptr, iid, out);
    factory->Release();
    // Clears *out again in case a failing server left a value there.
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}

HRESULT serveClassObject(const CLSID& requested, const CLSID& served, ComCreator create, const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!(requested == served))
        return CLASS_E_CLASSNOTAVAILABLE;
    // The new factory starts with one reference, and QueryInterface adds the caller's on success.
    // Release then drops the creator's, so a failed query deletes the factory and a successful one
    // leaves the caller holding the only reference.
    auto* factory = new ClassFactory(create);
    HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

HRESULT registerInprocServer(const CLSID& clsid, const std::string& libraryPath, const std::string& description)
{
    try {
        Registry registry;
        if (!registry.openKey(classKey(clsid), true))
            return SELFREG_E_CLASS;
        if (!description.empty())
            registry.writeString("", description);
        // The name has no leading backslash, unlike the class key, so it is opened beneath the key
        // just opened.
        if (!registry.openKey("InprocServer32", true))
            return SELFREG_E_CLASS;
        registry.writeString("", libraryPath);
        // Every registered class gets Apartment; CoCreateInstance never reads this value.
        registry.writeString("ThreadingModel", "Apartment");
        return S_OK;
    } catch (const RegistryError&) {
        return SELFREG_E_CLASS;
    }
}

HRESULT unregisterInprocServer(const CLSID& clsid)
{
    try {
        Registry registry;
        // Any RegistryError while deleting becomes SELFREG_E_CLASS.
        registry.deleteKey(classKey(clsid));
        return S_OK;
    } catch (const RegistryError&) {
        return SELFREG_E_CLASS;
    }
}

} // namespace plat
