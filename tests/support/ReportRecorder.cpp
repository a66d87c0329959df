/*
 * Reads the recording server's tab-separated call log back into ReportCall values and manages the
 * recorder's lifetime. The constructor makes a temporary folder, points SONARIS_REPORT_LOG at
 * calls.log inside it, keeping any earlier value for the destructor, and registers the server
 * library through regsvr32. lines reads the log's raw lines, parseReportLog splits each into
 * fields, and the ReportCall accessors decode single arguments from their logged form.
 */
#include "ReportRecorder.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include "platform/com/RegSvr32.h"

namespace testsupport {

namespace {

// Always gives at least one field: "a\t\tb" gives "a", "", "b", and a trailing tab gives an empty
// last field.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return out;
        start = tab + 1;
    }
}

// Value of one hexadecimal digit of either case, for the \xHH escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    throw std::runtime_error("bad escape in the report log");
}

} // namespace

int32_t ReportCall::intArg(size_t i) const
{
    if (i >= args.size())
        throw std::runtime_error(str() + ": no argument " + std::to_string(i));
    const std::string& a = args[i];
    int32_t v = 0;
    // from_chars must take the whole text, so "12a" and "" throw, and a number beyond int32_t's
    // range throws through its error code.
    auto r = std::from_chars(a.data(), a.data() + a.size(), v);
    if (r.ec != std::errc() || r.ptr != a.data() + a.size())
        throw std::runtime_error(str() + ": argument " + std::to_string(i) + " is not a whole number");
    return v;
}

float ReportCall::floatArg(size_t i) const
{
    if (i >= args.size())
        throw std::runtime_error(str() + ": no argument " + std::to_string(i));
    const std::string& a = args[i];
    float v = 0;
    auto r = std::from_chars(a.data(), a.data() + a.size(), v);
    // A quoted argument is refused even when its content looks numeric: 1.5 gives 1.5, while "1.5"
    // in quotes throws.
    if (r.ec != std::errc() || r.ptr != a.data() + a.size() || a.empty() || a[0] == '"')
        throw std::runtime_error(str() + ": argument " + std::to_string(i) + " is not a number");
    return v;
}

bool ReportCall::isNullText(size_t i) const
{
    return i < args.size() && args[i] == "null";
}

std::string ReportCall::textArg(size_t i) const
{
    if (i >= args.size())
        throw std::runtime_error(str() + ": no argument " + std::to_string(i));
    const std::string& a = args[i];
    if (a.size() < 2 || a.front() != '"' || a.back() != '"')
        throw std::runtime_error(str() + ": argument " + std::to_string(i) + " is not a text");
    std::string out;
    // Walks between the quotes, turning each backslash and its escape into one byte, so a\x41b in
    // quotes gives aAb.
    for (size_t k = 1; k + 1 < a.size(); ++k) {
        if (a[k] != '\\') {
            out += a[k];
            continue;
        }
        // The escaped letter and the closing quote must both still follow the backslash.
        if (k + 2 >= a.size())
            throw std::runtime_error("bad escape in the report log");
        char e = a[++k];
        switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x':
            // Two hex digits and the closing quote must still follow the x.
            if (k + 3 >= a.size())
                throw std::runtime_error("bad escape in the report log");
            out += static_cast<char>(hexValue(a[k + 1]) * 16 + hexValue(a[k + 2]));
            k += 2;
            break;
        default: throw std::runtime_error("bad escape in the report log");
        }
    }
    return out;
}

std::string ReportCall::str() const
{
    std::string out = operation + "(";
    for (size_t i = 0; i < args.size(); ++i)
        out += (i ? ", " : "") + args[i];
    return out + ")";
}

std::vector<ReportCall> parseReportLog(const std::vector<std::string>& lines)
{
    std::vector<ReportCall> calls;
    for (const std::string& line : lines) {
        std::vector<std::string> f = splitTabs(line);
        if (f.size() < 4)
            throw std::runtime_error("malformed report log line: " + line);
        ReportCall c;
        // The instance field must be a whole number; the slot stays -1 when it is logged as "-",
        // as for create and destroy.
        auto r = std::from_chars(f[0].data(), f[0].data() + f[0].size(), c.instance);
        if (r.ec != std::errc() || r.ptr != f[0].data() + f[0].size())
            throw std::runtime_error("malformed report log line: " + line);
        c.server = f[1];
        if (f[2] != "-") {
            r = std::from_chars(f[2].data(), f[2].data() + f[2].size(), c.slot);
            if (r.ec != std::errc() || r.ptr != f[2].data() + f[2].size())
                throw std::runtime_error("malformed report log line: " + line);
        }
        c.operation = f[3];
        // Every field after the operation is an argument, kept as written; a line of exactly four
        // fields has none.
        c.args.assign(f.begin() + 4, f.end());
        calls.push_back(std::move(c));
    }
    return calls;
}

ReportRecorder::ReportRecorder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sonaris-reportlog-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_folder = pattern;
    m_file = m_folder + "/calls.log";
    // An earlier SONARIS_REPORT_LOG is kept so the destructor can put it back; child processes
    // started after this point inherit the new value.
    if (const char* old = std::getenv("SONARIS_REPORT_LOG")) {
        m_saved = old;
        m_hadSaved = true;
    }
    ::setenv("SONARIS_REPORT_LOG", m_file.c_str(), 1);
    // Any regsvr32 exit code other than REGSVR32_OK throws, naming the library and the code.
    int rc = registerServer();
    if (rc != plat::REGSVR32_OK)
        throw std::runtime_error("regsvr32 could not register " + libraryPath() + " (exit code "
                                 + std::to_string(rc) + ")");
}

ReportRecorder::~ReportRecorder()
{
    if (m_hadSaved)
        ::setenv("SONARIS_REPORT_LOG", m_saved.c_str(), 1);
    else
        ::unsetenv("SONARIS_REPORT_LOG");
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

std::string ReportRecorder::libraryPath()
{
    std::error_code ec;
    // The library is looked up in modules beside this executable, which is found through the
    // /proc/self/exe link.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path() / "modules" / "RecordingReportServer.so").string();
}

int ReportRecorder::registerServer()
{
    return plat::runRegSvr32({"/s", libraryPath()});
}

int ReportRecorder::unregisterServer()
{
    return plat::runRegSvr32({"/u", "/s", libraryPath()});
}

std::vector<std::string> ReportRecorder::lines() const
{
    std::vector<std::string> out;
    // A log not yet written gives no lines.
    std::ifstream in(m_file, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::vector<ReportCall> ReportRecorder::calls() const
{
    return parseReportLog(lines());
}

std::vector<ReportCall> ReportRecorder::calls(const std::string& server) const
{
    std::vector<ReportCall> out;
    // calls() returns a fresh vector, so its elements can be moved out.
    for (ReportCall& c : calls())
        if (c.server == server)
            out.push_back(std::move(c));
    return out;
}

void ReportRecorder::clear() const
{
    // The temporary stream truncates on opening and closes at the end of the statement, leaving an
    // empty log.
    std::ofstream(m_file, std::ios::binary | std::ios::trunc);
}

} // namespace testsupport
