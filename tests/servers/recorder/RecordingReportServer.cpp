// A report server for tests: serves both report-server classes under their
// real class identifiers and writes every call it receives, with its
// arguments, as one line to the file named by SONARIS_REPORT_LOG (nothing
// is written while the variable is unset). The lines are read by
// tests/support/ReportRecorder.h, which documents their form.
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "ISNBaseReport.h"
#include "ISNLumeto.h"
#include "platform/core/Utf16.h"
#include "platform/dynlib/DynamicLibrary.h"

using namespace plat;

namespace {

// Counter shared by every recorder of both classes. Each new object takes the next value, starting
// at 1, and the atomic increment keeps the numbers distinct when objects are made on several
// threads.
std::atomic<int> g_lastInstance {0};

void appendLine(const std::string& line)
{
    // The variable is read for every line, so a test can set or change the log file between calls
    // without reloading the library.
    const char* file = std::getenv("SONARIS_REPORT_LOG");
    if (!file || !*file)
        return;
    // The file is opened and closed for each line. O_APPEND puts each write at the current end,
    // and O_CREAT makes a missing log with mode 0644 less the umask. A file that cannot be opened
    // drops the line silently.
    int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // One write per line: lines of several writers never interleave.
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        // A write interrupted by a signal before any byte went out is retried.
        if (n < 0 && errno == EINTR)
            continue;
        // Any other error, or a write of zero bytes, ends the attempt and the rest of the line is
        // lost rather than looping forever.
        if (n <= 0)
            break;
        // A partial write moves past the bytes already written, so only the remainder is sent
        // again.
        p += n;
        left -= size_t(n);
    }
    ::close(fd);
}

// Arguments in the log's notation.
std::string arg(int32_t v) { return std::to_string(v); }
// The cast makes the byte print as a number from 0 to 255, never as a character.
std::string arg(uint8_t v) { return std::to_string(unsigned(v)); }
std::string arg(float v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v); // shortest text that reads back to the same float
    // r.ptr marks the end of the digits because to_chars writes no terminator; 0.1f comes out as
    // 0.1 and 1.5f as 1.5.
    return std::string(buf, r.ptr);
}
std::string arg(const char16_t* text)
{
    // A null pointer is written as the bare word null, which stays distinct from an empty text
    // written as two quotes.
    if (!text)
        return "null";
    std::string out = "\"";
    // The text is converted to UTF-8 first, so the bytes of non-ASCII characters are 0x80 or above
    // and pass through unchanged.
    for (char c : utf16ToUtf8(text)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            // Other control bytes become a \x escape with two uppercase hex digits, so 0x1B is
            // written as \x1B and every record stays on one line.
            if (static_cast<unsigned char>(c) < 0x20) {
                const char* hex = "0123456789ABCDEF";
                out += "\\x";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Shared base of both recorders. It logs its own creation and destruction, and call turns each
// overridden operation into one log line. The ComObject base is given the interface identifier
// passed by the subclass.
template <class Interface>
class Recorder : public ComObject<Interface> {
public:
    Recorder(const IID& iid, const char* server) : ComObject<Interface>(iid), m_server(server)
    {
        event("create");
    }
    ~Recorder() override { event("destroy"); }

protected:
    template <class... Args>
    plat::HRESULT call(int slot, const char* operation, Args... args)
    {
        // A line holds the instance, server, slot and operation joined by tabs, and the fold
        // appends a tab and arg(value) for each argument in order. For example, instance 2 of
        // SNBaseReport receiving setProduct(0, u"Milk", 1.5f) writes 2, SNBaseReport, 15,
        // setProduct, 0, "Milk" and 1.5, separated by tabs.
        std::string line = prefix() + std::to_string(slot) + '\t' + operation;
        ((line += '\t', line += arg(args)), ...);
        appendLine(line + '\n');
        // Reserved operations answer E_NOTIMPL and all others S_OK, whatever the arguments.
        return isReserved(operation) ? E_NOTIMPL : S_OK;
    }

private:
    // Reserved operations are told apart by their name prefix, so the names passed to call must
    // start with Reserved exactly where the interface has ReservedNN.
    static bool isReserved(const char* operation) { return std::string_view(operation).starts_with("Reserved"); }
    std::string prefix() const { return std::to_string(m_instance) + '\t' + m_server + '\t'; }
    // Creation and destruction lines carry - in the slot column and the event word in the
    // operation column.
    void event(const char* what) { appendLine(prefix() + "-\t" + what + '\n'); }

    // This is initialised before the constructor body runs, so the create line already carries
    // this object's number.
    int m_instance = ++g_lastInstance;
    // Points at the string literal given by the subclass; it is neither copied nor freed.
    const char* m_server;
};

// Each override passes call the slot number of its interface position, the same numbers SlotTest
// checks, so the log's slot column names the table entry the caller reached.
class BaseReportRecorder final : public Recorder<ISNBaseReport> {
public:
    BaseReportRecorder() : Recorder(IID_ISNBaseReport, "SNBaseReport") {}

    HRESULT Preview() override { return call(3, "Preview"); }
    HRESULT Print() override { return call(4, "Print"); }
    HRESULT setNum(int32_t v) override { return call(5, "setNum", v); }
    HRESULT setMale(int32_t v) override { return call(6, "setMale", v); }
    HRESULT setHeight(int32_t v) override { return call(7, "setHeight", v); }
    HRESULT setBedro(int32_t v) override { return call(8, "setBedro", v); }
    HRESULT setTalia(int32_t v) override { return call(9, "setTalia", v); }
    HRESULT setOsnObmenUp(int32_t v) override { return call(10, "setOsnObmenUp", v); }
    HRESULT setOsnObmenDown(int32_t v) override { return call(11, "setOsnObmenDown", v); }
    HRESULT setEnergPotrWorkUp(int32_t v) override { return call(12, "setEnergPotrWorkUp", v); }
    HRESULT setEnergPotrWeekendUp(int32_t v) override { return call(13, "setEnergPotrWeekendUp", v); }
    HRESULT setProductCount(int32_t v) override { return call(14, "setProductCount", v); }
    HRESULT setProduct(int32_t row, const char16_t* name, float avg) override
    {
        return call(15, "setProduct", row, name, avg);
    }
    HRESULT setProductStandard(int32_t row, float v) override { return call(16, "setProductStandard", row, v); }
    HRESULT setFreqCount(int32_t v) override { return call(17, "setFreqCount", v); }
    HRESULT setFreq(int32_t row, const char16_t* name, float v) override { return call(18, "setFreq", row, name, v); }
    HRESULT setChemCount(int32_t v) override { return call(19, "setChemCount", v); }
    // Arguments are logged in parameter order, so this line has the float before the title, unlike
    // setAnalys.
    HRESULT setChem(int32_t row, float total, const char16_t* title) override
    {
        return call(20, "setChem", row, total, title);
    }
    HRESULT setChemGroup(int32_t row, int32_t group, float v) override
    {
        return call(21, "setChemGroup", row, group, v);
    }
    HRESULT setAnalysCount(int32_t v) override { return call(22, "setAnalysCount", v); }
    HRESULT setAnalys(int32_t row, const char16_t* title, float v) override
    {
        return call(23, "setAnalys", row, title, v);
    }
    // Reserved entries still log their call before returning E_NOTIMPL, so a caller that lands on
    // a wrong slot shows up in the log.
    HRESULT Reserved24() override { return call(24, "Reserved24"); }
    HRESULT setFIO(const char16_t* v) override { return call(25, "setFIO", v); }
    HRESULT Reserved26() override { return call(26, "Reserved26"); }
    HRESULT setBirthDate(const char16_t* v) override { return call(27, "setBirthDate", v); }
    HRESULT Reserved28() override { return call(28, "Reserved28"); }
    HRESULT setDateOpr(const char16_t* v) override { return call(29, "setDateOpr", v); }
    HRESULT setShowAntropometry(int32_t v) override { return call(30, "setShowAntropometry", v); }
    HRESULT setShowEnergy(int32_t v) override { return call(31, "setShowEnergy", v); }
    HRESULT setShowFood(int32_t v) override { return call(32, "setShowFood", v); }
    HRESULT setShowChemistry(int32_t v) override { return call(33, "setShowChemistry", v); }
    HRESULT setShowStandard(int32_t v) override { return call(34, "setShowStandard", v); }
    HRESULT setShowFrequency(int32_t v) override { return call(35, "setShowFrequency", v); }
    HRESULT setShowAnalys(int32_t v) override { return call(36, "setShowAnalys", v); }
    HRESULT Reserved37() override { return call(37, "Reserved37"); }
    HRESULT setWeight(float v) override { return call(38, "setWeight", v); }
    HRESULT Reserved39() override { return call(39, "Reserved39"); }
    HRESULT setImt(float v) override { return call(40, "setImt", v); }
    HRESULT Reserved41() override { return call(41, "Reserved41"); }
    HRESULT setWorkCoef(float v) override { return call(42, "setWorkCoef", v); }
    HRESULT Reserved43() override { return call(43, "Reserved43"); }
    HRESULT setWeekendCoef(float v) override { return call(44, "setWeekendCoef", v); }
    HRESULT setEnergPotrWorkDown(int32_t v) override { return call(45, "setEnergPotrWorkDown", v); }
    HRESULT setEnergPotrWeekendDown(int32_t v) override { return call(46, "setEnergPotrWeekendDown", v); }
    HRESULT Reserved47() override { return call(47, "Reserved47"); }
    HRESULT setStandardTitle(const char16_t* v) override { return call(48, "setStandardTitle", v); }
};

// Every odd slot from 5 to 37 is a Reserved entry, matching the layout checked for ISNLumeto.
class LumetoRecorder final : public Recorder<ISNLumeto> {
public:
    LumetoRecorder() : Recorder(IID_ISNLumeto, "Lumeto") {}

    HRESULT Preview() override { return call(3, "Preview"); }
    HRESULT Print() override { return call(4, "Print"); }
    HRESULT Reserved5() override { return call(5, "Reserved5"); }
    HRESULT setNum(int32_t v) override { return call(6, "setNum", v); }
    HRESULT Reserved7() override { return call(7, "Reserved7"); }
    HRESULT setFIO(const char16_t* v) override { return call(8, "setFIO", v); }
    HRESULT Reserved9() override { return call(9, "Reserved9"); }
    HRESULT setDateOpr(const char16_t* v) override { return call(10, "setDateOpr", v); }
    HRESULT Reserved11() override { return call(11, "Reserved11"); }
    HRESULT setAge(int32_t v) override { return call(12, "setAge", v); }
    HRESULT Reserved13() override { return call(13, "Reserved13"); }
    HRESULT setImt(float v) override { return call(14, "setImt", v); }
    HRESULT Reserved15() override { return call(15, "Reserved15"); }
    HRESULT setActivityCoef(float v) override { return call(16, "setActivityCoef", v); }
    HRESULT Reserved17() override { return call(17, "Reserved17"); }
    // The risk values are uint8_t and so go through the byte overload of arg.
    HRESULT setObesityRisk(uint8_t v) override { return call(18, "setObesityRisk", v); }
    HRESULT Reserved19() override { return call(19, "Reserved19"); }
    HRESULT setDiabetesRisk(uint8_t v) override { return call(20, "setDiabetesRisk", v); }
    HRESULT Reserved21() override { return call(21, "Reserved21"); }
    HRESULT setCardioRisk(uint8_t v) override { return call(22, "setCardioRisk", v); }
    HRESULT Reserved23() override { return call(23, "Reserved23"); }
    HRESULT setOsteoporosisRisk(uint8_t v) override { return call(24, "setOsteoporosisRisk", v); }
    HRESULT Reserved25() override { return call(25, "Reserved25"); }
    HRESULT setHypovitCRisk(uint8_t v) override { return call(26, "setHypovitCRisk", v); }
    HRESULT Reserved27() override { return call(27, "Reserved27"); }
    HRESULT setHypovitBRisk(uint8_t v) override { return call(28, "setHypovitBRisk", v); }
    HRESULT Reserved29() override { return call(29, "Reserved29"); }
    HRESULT setPolyhypovitRisk(uint8_t v) override { return call(30, "setPolyhypovitRisk", v); }
    HRESULT Reserved31() override { return call(31, "Reserved31"); }
    HRESULT setMalnutritionRisk(uint8_t v) override { return call(32, "setMalnutritionRisk", v); }
    HRESULT Reserved33() override { return call(33, "Reserved33"); }
    HRESULT setGraphicCount(int32_t v) override { return call(34, "setGraphicCount", v); }
    HRESULT Reserved35() override { return call(35, "Reserved35"); }
    HRESULT setGraphicValue(int32_t index, int32_t v) override { return call(36, "setGraphicValue", index, v); }
    HRESULT Reserved37() override { return call(37, "Reserved37"); }
    HRESULT setFilter(int32_t v) override { return call(38, "setFilter", v); }
};

// QueryInterface's result is returned unchanged. The object is released right after it, so the
// interface pointer written to out, not this function, keeps it.
template <class Object>
HRESULT create(const IID& iid, void** out)
{
    auto* object = new Object;
    HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

std::string libraryFile()
{
    // The address of appendLine lies in this library, so moduleFileName yields the path of the
    // file holding this server, and that path is what gets registered.
    return moduleFileName(reinterpret_cast<const void*>(&appendLine));
}

} // namespace

SONARIS_EXPORT HRESULT DllGetClassObject(const GUID& clsid, const GUID& iid, void** out)
{
    // Only CLSID_Lumeto is picked out here. Every other class identifier goes to serveClassObject
    // with CLSID_SNBaseReport, and the requested clsid is passed along too.
    if (clsid == CLSID_Lumeto)
        return serveClassObject(clsid, CLSID_Lumeto, create<LumetoRecorder>, iid, out);
    return serveClassObject(clsid, CLSID_SNBaseReport, create<BaseReportRecorder>, iid, out);
}

SONARIS_EXPORT HRESULT DllRegisterServer()
{
    // Both classes register the same library file. A failure on the first returns at once and
    // leaves Lumeto unregistered.
    HRESULT hr = registerInprocServer(CLSID_SNBaseReport, libraryFile(), "SNBaseReport (recording)");
    if (FAILED(hr))
        return hr;
    return registerInprocServer(CLSID_Lumeto, libraryFile(), "Lumeto (recording)");
}

SONARIS_EXPORT HRESULT DllUnregisterServer()
{
    // Both removals are attempted even when the first fails; the first failure is returned,
    // otherwise the second result.
    HRESULT a = unregisterInprocServer(CLSID_SNBaseReport);
    HRESULT b = unregisterInprocServer(CLSID_Lumeto);
    return FAILED(a) ? a : b;
}
