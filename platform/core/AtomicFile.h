#pragma once
// Whole-file reading and atomic replacement, for the small text files the
// platform keeps (INI files, the registry file).
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

enum class ReadResult { Ok, Missing, Failed, NotRegular, TooLarge };

// The largest text file the platform reads (XML, INI and registry files
// are a few kilobytes; anything near this is not one of them).
constexpr size_t TextFileSizeLimit = size_t(16) << 20;
// The limit as the operator reads it.
constexpr const char* TextFileSizeLimitText = "16 МБ";

// Reads the whole file. Missing: there is no such file (errno ENOENT);
// Failed: it cannot be read (errno says why); NotRegular: it is a folder,
// a device, a pipe or a socket (opened without waiting for a writer, never
// read); TooLarge: it holds more than the limit (never read further).
ReadResult readWholeFile(const std::string& path, std::string& content, size_t limit = TextFileSizeLimit);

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

// An exclusive lock for a read-change-replace of a file, taken on the file
// itself (made empty when it is missing). The constructor waits for the
// lock and takes it again when a replace by another writer renamed a new
// file into the path meanwhile; held() is false (errno set) when the file
// cannot be opened or locked.
class UpdateLock {
public:
    explicit UpdateLock(const std::string& path);
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace plat
