#pragma once
// Whole-file reading and atomic replacement, for the small text files the
// platform keeps (INI files, the registry file).
#include <string>
#include <string_view>

namespace plat {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file. Missing: there is no such file.
ReadResult readWholeFile(const std::string& path, std::string& content);

// What replaceFile does with a symbolic link in the file's place.
enum class LinkPolicy {
    // The file the link names is replaced; the link keeps pointing at it
    // (a user's own settings file kept elsewhere).
    Follow,
    // The link itself is replaced by the new file and what it names is
    // left alone (a folder others may write into, where a planted link
    // must not lead the program to overwrite another file).
    Replace,
};

// Replaces the file's content through a temporary file in the same folder,
// flushed to disk and renamed over the file, so that a reader sees the old
// or the new content and never a part. An existing file keeps its
// permissions. A file the user may not write is refused, as on Windows; so
// is anything but a regular file (or, with LinkPolicy::Replace, a link).
// Returns false (with errno set) when the file cannot be written.
bool replaceFile(const std::string& path, std::string_view content, LinkPolicy links = LinkPolicy::Follow);

} // namespace plat
