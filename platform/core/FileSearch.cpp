/*
 * Lists a folder's entries whose names match a "*" and "?" wildcard pattern, and tests a single
 * name against such a pattern. Both entry points case-fold the name and the pattern before handing
 * them to one backtracking matcher, so findFiles and matchesWildcard always agree on what matches.
 */
#include "platform/core/FileSearch.h"

#include <dirent.h>

#include <QString>

namespace plat {

namespace {

bool match(const QString& name, int n, const QString& pattern, int p)
{
    // Iterative matching with backtracking to the last "*".
    int starP = -1, starN = -1;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // Remember the star and the name position it began at; the star first matches nothing.
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            // On a mismatch after a star, the star swallows one more character and the pattern
            // resumes after it. For "a*c" against "abbc", starN steps forward over the "b"s until
            // "c" lines up.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool matchesWildcard(const std::string& name, const std::string& pattern)
{
    return match(QString::fromStdString(name).toCaseFolded(), 0, QString::fromStdString(pattern).toCaseFolded(), 0);
}

std::vector<std::string> findFiles(const std::string& pattern)
{
    const size_t slash = pattern.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string(".") : pattern.substr(0, slash + 1);
    const QString namePattern =
        QString::fromStdString(slash == std::string::npos ? pattern : pattern.substr(slash + 1)).toCaseFolded();

    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (match(QString::fromStdString(name).toCaseFolded(), 0, namePattern, 0))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace plat
