/*
 * Tests the platform's COM layer: GUID text in the Windows form, per-thread initialisation
 * counting, object creation from a server registered in a temporary registry, the failure codes of
 * CoCreateInstance, and how regsvr32 reports its outcome. Tests that touch the registry hold a
 * TempRegistry for their whole body, and tests that create objects also hold a ComScope. The test
 * server exports a count of live objects, read through liveCounters, so a test can check that
 * every reference was released. regsvr32 runs both in-process through runRegSvr32 with scripted
 * message boxes and as the staged program started in the module folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "PluginTestSupport.h"
#include "ScriptedMessageBoxes.h"
#include "TempRegistry.h"
#include "libs/TestComServer.h"
#include "platform/com/Com.h"
#include "platform/com/RegSvr32.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBox.h"

using namespace plat;
using namespace plugintest;

namespace {

// The class key under which CLSID_TestCalc is expected to be registered; registerServerAt writes
// below it, and each failure case deletes it first.
const std::string kClassKey = "\\Software\\Classes\\CLSID\\{8E3B5C1A-2F4D-4B6E-9A7C-0D1E2F3A4B5C}";

// COM initialised on this thread for the test's lifetime.
struct ComScope {
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
};

// Returns -1 when the counter export is not found, so any comparison against a real count fails
// instead of crashing.
int liveCounters()
{
    // The server stays loaded once COM has loaded it.
    HMODULE server = loadLibrary(module("TestComServer"));
    auto live = reinterpret_cast<int32_t (*)()>(getProcAddress(server, "TestComServerLiveObjects"));
    int n = live ? live() : -1;
    freeLibrary(server);
    return n;
}

// Writes the InprocServer32 default value, creating the key if needed. An ASSERT failure here
// returns only from this helper, not from the calling test.
void registerServerAt(const std::string& path)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(kClassKey + "\\InprocServer32", true));
    reg.writeString("", path);
}

} // namespace

TEST(Guid, TextsInTheWindowsFormReadAndWriteTheWindowsLayout)
{
    GUID g;
    // Lower-case hexadecimal is accepted on input, while guidToString below always writes upper
    // case.
    ASSERT_TRUE(tryParseGuid("{00000001-0000-0000-c000-000000000046}", g));
    EXPECT_TRUE(g == IID_IClassFactory);
    EXPECT_EQ(guidToString(g), "{00000001-0000-0000-C000-000000000046}");
    // The bytes in memory as Windows keeps them: Data1..Data3 in the
    // machine's (little-endian) order, Data4 as written.
    const uint8_t expected[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    EXPECT_EQ(std::memcmp(&g, expected, 16), 0);

    // guid() is constexpr, so the braced text is parsed at compile time into the same layout that
    // tryParseGuid produces.
    constexpr GUID report = guid("{2B4444BC-4241-4EF3-9673-27EA9DE4E4E1}");
    EXPECT_EQ(report.Data1, 0x2B4444BCu);
    EXPECT_EQ(report.Data2, 0x4241);
    EXPECT_EQ(report.Data3, 0x4EF3);
    // Data4 is the last two groups read byte by byte: "9673" gives 0x96 first, and "27EA9DE4E4E1"
    // ends with 0xE1.
    EXPECT_EQ(report.Data4[0], 0x96);
    EXPECT_EQ(report.Data4[7], 0xE1);
    EXPECT_EQ(guidToString(report), "{2B4444BC-4241-4EF3-9673-27EA9DE4E4E1}");

    const char* malformed[] = {
        "2B4444BC-4241-4EF3-9673-27EA9DE4E4E1",      // no braces
        "{2B4444BC-4241-4EF3-9673-27EA9DE4E4E}",     // one digit short
        "{2B4444BC-4241-4EF3-9673-27EA9DE4E4E1}x",   // too long
        "{2B4444BC:4241-4EF3-9673-27EA9DE4E4E1}",    // wrong separator
        "{2B4444BC-4241-4EF3-96732-7EA9DE4E4E1}",    // separator in the wrong place
        "{2B4444BC-4241-4EF3-9673-27EA9DE4E4EG}",    // not hexadecimal
    };
    for (const char* text : malformed) {
        // The output starts as a known value so that any partial write by a failed parse would
        // show.
        GUID untouched = IID_IUnknown;
        EXPECT_FALSE(tryParseGuid(text, untouched)) << text;
        EXPECT_TRUE(untouched == IID_IUnknown) << text;
    }
}

TEST(Guid, NewIdentifiersAreRandomVersion4)
{
    GUID a, b;
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    EXPECT_FALSE(a == b);
    for (const GUID& g : {a, b}) {
        // Version 4 puts 4 in the top nibble of Data3 (0x4xxx >> 12 == 4). The variant puts binary
        // 10 in the top two bits of Data4[0], so any byte from 0x80 to 0xBF shifts to 2.
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] >> 6, 2);
        GUID back;
        ASSERT_TRUE(tryParseGuid(guidToString(g), back));
        EXPECT_TRUE(back == g);
    }
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(Com, InitialisationIsCountedPerThread)
{
    ASSERT_EQ(comInitializationDepth(), 0);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // A nested call on an already initialised thread still counts, but answers S_FALSE instead of
    // S_OK.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(comInitializationDepth(), 2);
    int otherThread = -1;
    HRESULT otherCreate = S_OK;
    // A fresh thread starts at depth 0 whatever this thread did, so creation there must fail with
    // CO_E_NOTINITIALIZED.
    std::thread([&] {
        otherThread = comInitializationDepth();
        void* out = &otherThread;
        otherCreate = CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_ALL, IID_ITestCalc, &out);
    }).join();
    EXPECT_EQ(otherThread, 0);
    EXPECT_EQ(otherCreate, CO_E_NOTINITIALIZED);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(comInitializationDepth(), 0);
    CoUninitialize(); // one too many is ignored
    EXPECT_EQ(comInitializationDepth(), 0);
}

TEST(Com, AServerRegisteredThroughRegsvr32IsCreatedThroughItsClassKey)
{
    testsupport::TempRegistry temp;
    ComScope com;

    // regsvr32 loads the library from the current folder.
    ProcessResult reg = runProgram(stageTool("regsvr32"), {"/s", "TestComServer.so"}, moduleFolder());
    ASSERT_EQ(reg.exitCode, REGSVR32_OK) << reg.err;
    {
        Registry r;
        ASSERT_TRUE(r.openKey(kClassKey + "\\InprocServer32", false)) << temp.text();
        // regsvr32 was given a bare file name, but the key holds the full module path.
        EXPECT_EQ(r.readString(""), module("TestComServer"));
    }

    {
        ComPtr<ITestCalc> calc;
        ASSERT_EQ(calc.createInstance(CLSID_TestCalc, IID_ITestCalc), S_OK);
        ASSERT_TRUE(calc);
        EXPECT_EQ(liveCounters(), 1);
        calc->Add(40);
        calc->Add(2);
        ComPtr<ITestCalc> shared = calc; // a second reference to the same object
        int32_t total = 0;
        EXPECT_EQ(shared->Total(&total), S_OK);
        EXPECT_EQ(total, 42);

        ComPtr<IUnknown> unknown;
        EXPECT_EQ(calc.queryInterface(IID_IUnknown, unknown), S_OK);
        ComPtr<IClassFactory> none;
        // A refused query leaves the target empty and does not change the live object count.
        EXPECT_EQ(calc.queryInterface(IID_IClassFactory, none), E_NOINTERFACE);
        EXPECT_FALSE(none);
        EXPECT_EQ(liveCounters(), 1);
    }
    // Both ComPtrs went out of scope at the closing brace, which released the shared object.
    EXPECT_EQ(liveCounters(), 0) << "every reference released";

    ProcessResult unreg = runProgram(stageTool("regsvr32"), {"/u", "/s", "TestComServer.so"}, moduleFolder());
    ASSERT_EQ(unreg.exitCode, REGSVR32_OK) << unreg.err;
    Registry r;
    // Unregistering removes only this class's key and keeps the shared CLSID parent key.
    EXPECT_FALSE(r.keyExists(kClassKey));
    EXPECT_TRUE(r.keyExists("\\Software\\Classes\\CLSID"));
    // The pointer is set to its own address as a non-null sentinel, so the null check below proves
    // the failed call cleared it.
    void* out = &out;
    EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_ALL, IID_ITestCalc, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
}

TEST(Com, CreationFailuresAnswerTheirCodesAndNoObject)
{
    testsupport::TempRegistry temp;
    ComScope com;
    struct Case {
        const char* what;
        std::string registeredPath; // "" registers nothing
        IUnknown* outer;
        uint32_t context;
        IID iid;
        HRESULT expected;
    };
    // The TempRegistry's address is reinterpreted only to get a non-null outer pointer; that case
    // expects aggregation to be refused.
    IUnknown* someOuter = reinterpret_cast<IUnknown*>(&temp);
    // A relative path fails as not found even though the library exists. The platform library
    // loads but lacks DllGetClassObject. A local-server-only request finds no class because only
    // InprocServer32 is written.
    const Case cases[] = {
        {"not registered", "", nullptr, CLSCTX_ALL, IID_ITestCalc, REGDB_E_CLASSNOTREG},
        {"library missing", temp.folder() + "/gone.so", nullptr, CLSCTX_ALL, IID_ITestCalc, CO_E_DLLNOTFOUND},
        {"relative path", "TestComServer.so", nullptr, CLSCTX_ALL, IID_ITestCalc, CO_E_DLLNOTFOUND},
        {"no DllGetClassObject", stageTool("libsonaris_platform.so"), nullptr, CLSCTX_ALL, IID_ITestCalc, CO_E_ERRORINDLL},
        {"outer object", module("TestComServer"), someOuter, CLSCTX_ALL, IID_ITestCalc, CLASS_E_NOAGGREGATION},
        {"local server only", module("TestComServer"), nullptr, CLSCTX_LOCAL_SERVER, IID_ITestCalc,
         REGDB_E_CLASSNOTREG},
        {"interface not served", module("TestComServer"), nullptr, CLSCTX_ALL, IID_IClassFactory, E_NOINTERFACE},
        {"works", module("TestComServer"), nullptr, CLSCTX_INPROC_SERVER, IID_ITestCalc, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Registry reg;
        // Deleting the key first stops one case's registration from leaking into the next; the
        // "not registered" case depends on this.
        reg.deleteKey(kClassKey);
        if (!c.registeredPath.empty())
            registerServerAt(c.registeredPath);
        void* out = &out;
        HRESULT hr = CoCreateInstance(CLSID_TestCalc, c.outer, c.context, c.iid, &out);
        EXPECT_EQ(hr, c.expected);
        if (SUCCEEDED(hr)) {
            ASSERT_NE(out, nullptr);
            // A successful object is released here so that the final live count can return to 0.
            static_cast<ITestCalc*>(out)->Release();
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
    EXPECT_EQ(liveCounters(), 0);
    // A null output pointer is rejected with E_POINTER before any lookup.
    EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_ALL, IID_ITestCalc, nullptr), E_POINTER);
}

TEST(RegSvr32, ReportsTheOutcomeInAMessageBoxUnlessSilent)
{
    testsupport::TempRegistry temp;
    ScopedFolder cwd(moduleFolder());
    struct Case {
        std::vector<std::string> args;
        const char* failEnv;
        int expectedCode;
        const char* expectedText; // "" when no box
        int expectedIcon;
    };
    const Case cases[] = {
        {{"TestComServer.so"}, "0", REGSVR32_OK, "Успешное выполнение DllRegisterServer в \"TestComServer.so\".",
         MB_ICONINFORMATION},
        {{"/u", "TestComServer.so"}, "0", REGSVR32_OK,
         "Успешное выполнение DllUnregisterServer в \"TestComServer.so\".", MB_ICONINFORMATION},
        {{"/s", "TestComServer.so"}, "0", REGSVR32_OK, "", 0},
        {{"Missing.so"}, "0", REGSVR32_LOAD_FAILED, "Не удалось загрузить модуль \"Missing.so\".", MB_ICONERROR},
        {{"/s", "Missing.so"}, "0", REGSVR32_LOAD_FAILED, "", 0},
        {{"TestFull.so"}, "0", REGSVR32_ENTRY_MISSING, "точка входа DllRegisterServer не найдена", MB_ICONERROR},
        {{"TestComServer.so"}, "1", REGSVR32_CALL_FAILED, "с кодом ошибки 0x80004005", MB_ICONERROR},
        {{"/u", "/s", "TestComServer.so"}, "1", REGSVR32_CALL_FAILED, "", 0},
        {{}, "0", REGSVR32_BAD_ARGUMENTS, "Использование: regsvr32", MB_ICONERROR},
        {{"/x", "TestComServer.so"}, "0", REGSVR32_BAD_ARGUMENTS, "Использование: regsvr32", MB_ICONERROR},
        {{"a.so", "b.so"}, "0", REGSVR32_BAD_ARGUMENTS, "Использование: regsvr32", MB_ICONERROR},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined + "fail=" + c.failEnv);
        // With "1" the test server's register and unregister entry points fail, and the expected
        // text carries 0x80004005, E_FAIL.
        ScopedEnv fail("SONARIS_TESTSERVER_FAIL", c.failEnv);
        testsupport::ScriptedMessageBoxes boxes;
        EXPECT_EQ(runRegSvr32(c.args), c.expectedCode);
        // An empty expected text means no box at all; /s suppresses boxes for success and failure
        // alike.
        if (*c.expectedText == '\0') {
            EXPECT_TRUE(boxes.boxes().empty());
            continue;
        }
        ASSERT_EQ(boxes.boxes().size(), 1u);
        // The text is matched as a substring, so a case may give only the distinctive part of the
        // message.
        EXPECT_NE(boxes.boxes()[0].text.find(c.expectedText), std::string::npos) << boxes.boxes()[0].text;
        EXPECT_EQ(boxes.boxes()[0].caption, "RegSvr32");
        // Every box has the OK button only, together with an information or error icon.
        EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | c.expectedIcon);
    }
}

TEST(RegSvr32, WithoutADisplayTheOutcomeGoesToStandardError)
{
    testsupport::TempRegistry temp;
    // With the offscreen platform and no DISPLAY, the message is printed to standard error,
    // prefixed with the "RegSvr32: " caption.
    ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
    ScopedEnv display("DISPLAY", "");
    struct Case {
        std::vector<std::string> args;
        int expectedCode;
        const char* expectedText;
    };
    const Case cases[] = {
        {{"TestComServer.so"}, REGSVR32_OK, "RegSvr32: Успешное выполнение DllRegisterServer в \"TestComServer.so\"."},
        {{"Missing.so"}, REGSVR32_LOAD_FAILED, "RegSvr32: Не удалось загрузить модуль \"Missing.so\"."},
    };
    for (const auto& c : cases) {
        // The last argument, the module name, is enough to tell the two cases apart.
        SCOPED_TRACE(c.args.back());
        ProcessResult r = runProgram(stageTool("regsvr32"), c.args, moduleFolder());
        EXPECT_EQ(r.exitCode, c.expectedCode) << "no box waits for an answer nobody can give";
        EXPECT_NE(r.err.find(c.expectedText), std::string::npos) << r.err;
    }
}
