// An in-process COM server for the tests: registers itself through
// regsvr32 and serves one class, a counter. SONARIS_TESTSERVER_FAIL makes
// its registration entries fail. TestComServerLiveObjects tells how many
// counters are alive.
#include <atomic>
#include <cstdlib>

#include "TestComServer.h"
#include "platform/dynlib/DynamicLibrary.h"

using namespace plat;

namespace {

// Counts the Calc objects alive. The constructor raises it, the destructor lowers it, and
// TestComServerLiveObjects reads it.
std::atomic<int> g_live {0};

class Calc final : public ComObject<ITestCalc> {
public:
    Calc() : ComObject(IID_ITestCalc) { ++g_live; }
    ~Calc() override { --g_live; }

    HRESULT Add(int32_t value) override
    {
        m_total += value;
        return S_OK;
    }
    HRESULT Total(int32_t* total) override
    {
        if (!total)
            return E_POINTER;
        *total = m_total;
        return S_OK;
    }

private:
    int32_t m_total = 0;
};

HRESULT createCalc(const IID& iid, void** out)
{
    auto* calc = new Calc;
    // QueryInterface hands the caller its own reference to the new object, and Release then drops
    // the one taken at creation.
    HRESULT hr = calc->QueryInterface(iid, out);
    calc->Release();
    return hr;
}

bool failing()
{
    const char* v = std::getenv("SONARIS_TESTSERVER_FAIL");
    // Only a value whose first character is '1' counts. An unset variable or any other value lets
    // registration go ahead.
    return v && *v == '1';
}

} // namespace

SONARIS_EXPORT HRESULT DllGetClassObject(const GUID& clsid, const GUID& iid, void** out)
{
    return serveClassObject(clsid, CLSID_TestCalc, createCalc, iid, out);
}

SONARIS_EXPORT HRESULT DllRegisterServer()
{
    if (failing())
        return E_FAIL;
    // The module path is looked up from the address of createCalc, so the registry entry names the
    // library file that holds this code.
    return registerInprocServer(CLSID_TestCalc, moduleFileName(reinterpret_cast<const void*>(&createCalc)),
                                "Sonaris test counter");
}

SONARIS_EXPORT HRESULT DllUnregisterServer()
{
    if (failing())
        return E_FAIL;
    return unregisterInprocServer(CLSID_TestCalc);
}

SONARIS_EXPORT int32_t TestComServerLiveObjects()
{
    return g_live;
}
