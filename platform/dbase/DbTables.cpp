#include "platform/dbase/DbTables.h"

#include <algorithm>
#include <dirent.h>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/core/Convert.h"
#include "platform/core/OperatorStore.h"
#include "platform/dbase/Database.h"
#include "platform/dbase/SqlParser.h"

namespace plat::db {

namespace {

// The file a name found by a scan of its folder, per folder and name as
// asked ("/data/" + "chemrpt.dbf" -> "/data/CHEMRPT.dbf"): the next lookup
// of that name takes it again when it is still a plain file (and the name
// as asked is still none), without reading the folder. Kept small.
class FoundNames {
public:
    static FoundNames& instance()
    {
        static FoundNames names;
        return names;
    }
    std::string get(const std::string& asked)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_found.find(asked);
        return it == m_found.end() ? std::string() : it->second;
    }
    void put(const std::string& asked, const std::string& found)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_found.size() >= 64)
            m_found.clear();
        m_found[asked] = found;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, std::string> m_found;
};

// The file of exactly that name.
std::string exactFile(const std::string& folder, const std::string& fileName, struct stat& st)
{
    if (fileName.empty() || fileName.find('/') != std::string::npos)
        return std::string();
    std::string exact = joinPath(folder, fileName);
    return ::stat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? exact : std::string();
}

// The file of that name in another letter case: the one found before
// when it is still there, else the first a look through the folder finds.
std::string fileInAnotherCase(const std::string& folder, const std::string& fileName, struct stat& st)
{
    if (fileName.empty() || fileName.find('/') != std::string::npos)
        return std::string();
    const std::string exact = joinPath(folder, fileName);
    std::string known = FoundNames::instance().get(exact);
    if (!known.empty() && ::stat(known.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return known;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::string();
    std::vector<std::string> found;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() == fileName.size() || !std::all_of(name.begin(), name.end(), [](char c) { return uint8_t(c) < 0x80; }))
            if (sameText(name, fileName))
                found.push_back(name);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    for (const std::string& name : found) {
        std::string path = joinPath(folder, name);
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            FoundNames::instance().put(exact, path);
            return path;
        }
    }
    return std::string();
}

} // namespace

bool endsWithDbf(std::string_view name)
{
    return name.size() > 4 && sameText(name.substr(name.size() - 4), ".dbf");
}

std::string joinPath(const std::string& folder, const std::string& file)
{
    if (folder.empty() || folder.back() == '/')
        return folder + file;
    return folder + "/" + file;
}

void checkTableName(const std::string& name)
{
    bool bad = name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos;
    if (bad)
        throw DbSyntaxError("'" + name + "' is not a valid table name.");
}

std::string findTable(const std::string& folder, const std::string& table, struct stat& found)
{
    checkTableName(table);
    // A table is its name + ".dbf"; a name that ends in ".dbf" (the
    // nutrient table "ChemBase.dbf") may also be the file itself. The
    // files named exactly so come first, and only then is the folder read
    // for those names in another letter case: a table a plug-in names with
    // its extension is found at once, not after a look through the folder
    // for a ".dbf.dbf" that is not there.
    const std::string file = table + ".dbf";
    const bool itself = endsWithDbf(table);
    std::string path = exactFile(folder, file, found);
    if (path.empty() && itself)
        path = exactFile(folder, table, found);
    if (path.empty())
        path = fileInAnotherCase(folder, file, found);
    if (path.empty() && itself)
        path = fileInAnotherCase(folder, table, found);
    return path;
}

std::string requireTable(const std::string& folder, const std::string& table, struct stat& found)
{
    std::string path = findTable(folder, table, found);
    if (path.empty())
        throw DbFileError("Таблица «" + table + "» не найдена в папке «" + folder + "».",
                          "Table '" + table + "' was not found in the folder '" + folder + "'.");
    return path;
}

std::string requireTableToRead(const std::string& folder, const std::string& table, struct stat& found)
{
    std::string path = findTable(folder, table, found);
    if (path.empty()) {
        if (const std::string installed = installedPathOf(folder, StoreKind::Data); !installed.empty())
            path = findTable(installed, table, found);
    }
    return path.empty() ? requireTable(folder, table, found) : path;
}

std::string findFile(const std::string& folder, const std::string& fileName, struct stat& st)
{
    std::string path = exactFile(folder, fileName, st);
    return path.empty() ? fileInAnotherCase(folder, fileName, st) : path;
}

} // namespace plat::db

namespace plat {

std::string findTableFile(const std::string& folder, const std::string& fileName)
{
    struct stat found {};
    return db::findFile(folder, fileName, found);
}

std::string dbQuoteName(std::string_view name)
{
    if (sql::isPlainName(name))
        return std::string(name);
    std::string out = "[";
    for (char c : name) {
        out.push_back(c);
        if (c == ']')
            out.push_back(']');
    }
    out.push_back(']');
    return out;
}

std::string sqlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out.push_back(c);
        if (c == '\'')
            out.push_back('\'');
    }
    return out;
}

} // namespace plat
