#pragma once
// The small part of COM that the report servers need: result codes, GUIDs
// in the Windows layout, IUnknown and IClassFactory, per-thread
// initialisation, creation of an object of an in-process server found
// through HKEY_CURRENT_USER\Software\Classes\CLSID\{CLSID}\InprocServer32,
// and a reference-counting pointer. A COM call is an ordinary C++ virtual
// call; a server library stays loaded until the process ends.
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plat {

using HRESULT = int32_t;
using ULONG = uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);
constexpr HRESULT SELFREG_E_CLASS = HRESULT(0x80040201u);
constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0u);
constexpr HRESULT CO_E_DLLNOTFOUND = HRESULT(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = HRESULT(0x800401F9u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Class contexts; CoCreateInstance serves in-process servers only.
enum : uint32_t {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_ALL = 0x17,
};

// 16 bytes as on Windows: Data1 to Data3 in the machine's byte order.
struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;

namespace detail {
constexpr int hexDigit(char c)
{
    return (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
}
} // namespace detail

// Reads "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits in either
// case, braces required); false leaves out as it was.
constexpr bool tryParseGuid(std::string_view text, GUID& out)
{
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' || text[19] != '-'
        || text[24] != '-')
        return false;
    uint8_t bytes[16] = {};
    int n = 0;
    for (size_t i = 1; i < 37; ++i) {
        if (i == 9 || i == 14 || i == 19 || i == 24)
            continue;
        int d = detail::hexDigit(text[i]);
        if (d < 0)
            return false;
        bytes[n / 2] = uint8_t(bytes[n / 2] * 16 + d);
        ++n;
    }
    GUID g;
    g.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    g.Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    out = g;
    return true;
}

// For identifiers written in the source: a malformed text does not compile.
consteval GUID guid(std::string_view text)
{
    GUID g;
    if (!tryParseGuid(text, g))
        throw std::logic_error("malformed GUID");
    return g;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex digits (the
// system's GUID-to-text conversion).
std::string guidToString(const GUID& g);

// A new random identifier (version 4).
HRESULT CoCreateGuid(GUID* out);

constexpr IID IID_IUnknown = guid("{00000000-0000-0000-C000-000000000046}");
constexpr IID IID_IClassFactory = guid("{00000001-0000-0000-C000-000000000046}");

class IUnknown {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) = 0;
    virtual HRESULT LockServer(int32_t lock) = 0;

protected:
    ~IClassFactory() = default;
};

// Per-thread initialisation, balanced like the Windows calls: the first
// CoInitialize of a thread answers S_OK, the ones after it S_FALSE; each
// is matched by one CoUninitialize.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// How many CoInitialize calls of this thread are not yet matched.
int comInitializationDepth();

// Creates an object of the class registered under clsid and asks it for
// iid. Needs COM initialised on the thread (else CO_E_NOTINITIALIZED);
// REGDB_E_CLASSNOTREG when no in-process server is registered,
// CO_E_DLLNOTFOUND when its library does not load, CO_E_ERRORINDLL when it
// lacks DllGetClassObject, CLASS_E_NOAGGREGATION for an outer object,
// otherwise what the server answers. *out is null on failure.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** out);

// A reference-counting pointer to a COM interface: releases what it holds
// when it goes, on every path.
template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Shares the object: takes a reference of its own.
    explicit ComPtr(T* p) noexcept : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr& other) noexcept : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~ComPtr() { reset(); }
    ComPtr& operator=(const ComPtr& other) noexcept
    {
        ComPtr copy(other);
        std::swap(m_p, copy.m_p);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr moved(std::move(other));
        std::swap(m_p, moved.m_p);
        return *this;
    }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    void reset() noexcept
    {
        if (T* p = m_p) {
            m_p = nullptr;
            p->Release();
        }
    }
    // Takes over a reference the caller already holds.
    void attach(T* p) noexcept
    {
        reset();
        m_p = p;
    }
    // Hands the reference over to the caller.
    T* detach() noexcept
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

    HRESULT createInstance(const CLSID& clsid, const IID& iid, IUnknown* outer = nullptr,
                           uint32_t context = CLSCTX_ALL)
    {
        void* raw = nullptr;
        HRESULT hr = CoCreateInstance(clsid, outer, context, iid, &raw);
        attach(SUCCEEDED(hr) ? static_cast<T*>(raw) : nullptr);
        return hr;
    }

    template <class U>
    HRESULT queryInterface(const IID& iid, ComPtr<U>& out) const
    {
        out.reset();
        if (!m_p)
            return E_POINTER;
        void* raw = nullptr;
        HRESULT hr = m_p->QueryInterface(iid, &raw);
        if (SUCCEEDED(hr))
            out.attach(static_cast<U*>(raw));
        return hr;
    }

private:
    T* m_p = nullptr;
};

// Reference counting and QueryInterface for an object of a server that
// serves one interface (Interface derives from IUnknown): it answers
// IID_IUnknown and the interface's own identifier, and deletes itself when
// the last reference goes. A new object holds one reference. The virtual
// destructor comes after the interface's operations, so their slots stay.
template <class Interface>
class ComObject : public Interface {
public:
    explicit ComObject(const IID& iid) : m_iid(iid) {}
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == m_iid) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return m_refs.fetch_add(1) + 1; }
    ULONG Release() override
    {
        ULONG left = m_refs.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;

private:
    IID m_iid;
    std::atomic<ULONG> m_refs {1};
};

// What a server library needs to serve one class: its DllGetClassObject
// answers with a class factory that makes objects through create, and its
// DllRegisterServer / DllUnregisterServer write and remove the class key.
using ComCreator = HRESULT (*)(const IID& iid, void** out);
HRESULT serveClassObject(const CLSID& requested, const CLSID& served, ComCreator create, const IID& iid, void** out);
// Writes \Software\Classes\CLSID\{clsid} (default value: description) and
// its InprocServer32 key (default value: the library's full file name).
// SELFREG_E_CLASS when the registry cannot be written.
HRESULT registerInprocServer(const CLSID& clsid, const std::string& libraryPath, const std::string& description);
// Removes \Software\Classes\CLSID\{clsid} with its keys.
HRESULT unregisterInprocServer(const CLSID& clsid);

} // namespace plat
