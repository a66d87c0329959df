#pragma once
// Writing files in folders that other accounts may write too: a database
// folder on a share, the exchange folders of the external system.
//
// Two rules hold for every call here:
//  - No symbolic link in the file's own place is followed. A new file is
//    created exclusively, so a planted link (dangling or not) makes the
//    create fail with EEXIST instead of creating or truncating what it
//    names; an existing file is opened only when the name itself is a
//    regular file; a replace renames a new file over the name, which
//    replaces a link there and leaves what it names alone. (The folders of
//    the path are the administrator's and are followed as usual.)
//  - A file created in a folder set up for a group (setgid and
//    group-writable) is readable and writable by the group whatever the
//    process's umask, so the other operators of the group can replace it
//    or append to it. Elsewhere a new file gets the mode less the umask.
//
// Every call returns -1 (or false) with errno set when it fails;
// descriptors are close-on-exec. Safe to call from several threads.
#include <fcntl.h>
#include <string>
#include <sys/types.h>

namespace plat {

// Creates a file that must not exist yet: open(O_CREAT | O_EXCL |
// O_NOFOLLOW) with the given access (O_RDWR or O_WRONLY, optionally with
// O_APPEND) and mode (less the umask), then shared with the folder's group
// as above. EEXIST when anything, a link included, has the name.
int createNewFile(const std::string& path, int access = O_RDWR, mode_t mode = 0666);

// Opens an existing file for reading and/or writing (flags: O_RDONLY,
// O_WRONLY or O_RDWR, optionally O_APPEND) without following a link in its
// place (ELOOP) and without waiting on a pipe; anything but a regular file
// is refused (EISDIR for a folder, EINVAL for a device, pipe or socket).
int openExistingFile(const std::string& path, int flags);

// Opens the file with the given access: the existing regular file as
// openExistingFile does, else a new one as createNewFile does.
int openOrCreateFile(const std::string& path, int access);

// Puts the file "from" in the place of "to" by rename: a file, link or
// nothing at "to" is replaced as a name (what a link names is left alone);
// both must be in one folder or file system. The folder's entry is then
// flushed to disk.
bool renameOver(const std::string& from, const std::string& to);

// Whether the folder is set up for a group (setgid and group-writable):
// files made there get group read and write.
bool isGroupFolder(const std::string& folder);

// Adds group read and write to the open file when its folder is a group
// folder (for a file made by other means, e.g. mkstemp). False with errno
// when the file's mode could not be changed.
bool shareWithFolderGroup(int fd, const std::string& folder);

// The folder part of a path ("." for a bare name, "/" for a file in the root).
std::string folderOfPath(const std::string& path);

} // namespace plat
