#pragma once
// File search with a wildcard pattern, in the manner of the Windows file
// search (FindFirst / FindNext).
#include <string>
#include <vector>

namespace plat {

// The bare names (without folder) of the entries that match the pattern.
// The folder part of the pattern, up to its last "/", is the folder
// searched (the current folder when there is none); the rest is matched
// against each entry's name without regard to case, "*" standing for any
// run of characters and "?" for one. Every kind of entry counts: hidden
// files, folders, links. Names come in the order in which the file system
// reports them. A folder that does not exist or cannot be read gives none.
std::vector<std::string> findFiles(const std::string& pattern);

// Whether a name matches a wildcard pattern as findFiles compares them.
bool matchesWildcard(const std::string& name, const std::string& pattern);

} // namespace plat
