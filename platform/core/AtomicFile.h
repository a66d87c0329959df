#pragma once
// Whole-file reading and atomic replacement, for the small text files the
// platform keeps (INI files, the registry file).
#include <string>
#include <string_view>

namespace plat {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file. Missing: there is no such file.
ReadResult readWholeFile(const std::string& path, std::string& content);

// Replaces the file's content through a temporary file in the same folder,
// flushed to disk and renamed over the file, so that a reader sees the old
// or the new content and never a part. An existing file keeps its
// permissions; a symbolic link keeps pointing at the replaced file. A file
// the user may not write is refused, as on Windows. Returns false (with
// errno set) when the file cannot be written.
bool replaceFile(const std::string& path, std::string_view content);

} // namespace plat
