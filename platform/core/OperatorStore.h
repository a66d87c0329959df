#pragma once
// The operator's own copies of files under the installation.
//
// The installed tree (the program, its libraries, the plug-in folders and
// their tables, the data folders) belongs to the administrator and is
// read-only to operators, as a program folder is on Windows. What the
// program or a plug-in writes under it goes instead to the operator's own
// copy of that path, the way Windows redirects such writes into the user's
// store: a file is read from the operator's copy where one exists, else
// from the installation, and written only to the operator's copy.
//
// The copy keeps the file's path below the installation folder, under the
// store of its kind in the operator's home (XDG base folders):
//   Config  ${XDG_CONFIG_HOME:-~/.config}/sonaris/      settings files
//   Data    ${XDG_DATA_HOME:-~/.local/share}/sonaris/   tables, databases
//   State   ${XDG_STATE_HOME:-~/.local/state}/sonaris/  logs
// so /opt/sonaris/Tesmar/REPORT.dbf (Data) becomes
// ~/.local/share/sonaris/Tesmar/REPORT.dbf. A relative XDG value is
// ignored, as the XDG rules say. Paths outside the installation (a
// database on a share, the exchange folders) are used as they are.
//
// The installation folder is the folder of the platform library, which
// the program, plug-ins, servers and tools all load from the top of the
// installed tree.
#include <string>

namespace plat {

enum class StoreKind { Config, Data, State };

// The top folder of the installed tree (absolute, no trailing "/").
std::string installationFolder();
// Tests put another folder in its place; an empty text restores the
// library's folder.
void setInstallationFolder(const std::string& folder);

// The operator's store of that kind: ".../sonaris" (no trailing "/").
std::string operatorStoreFolder(StoreKind kind);

// The path of the operator's own copy of a file or folder under the
// installation (named absolutely, or relatively to the current folder),
// with a trailing "/" kept; any other path unchanged. Creates nothing.
std::string operatorCopyPath(const std::string& path, StoreKind kind);

// The installed path of which this is the operator's copy; empty when the
// path lies in no store of that kind.
std::string installedPathOf(const std::string& copyPath, StoreKind kind);

// For reading: the operator's copy where it exists, else the path.
std::string pathToRead(const std::string& path, StoreKind kind);

// For writing: the operator's copy, with the folders above it made
// (private to the operator). When the copy does not exist yet and the
// installed file does, the installed file is copied first, so a change
// keeps what the installed file held. A folder (a path ending in "/") is
// made itself. Returns the path unchanged outside the installation; throws
// plat::FileError (naming the folder) when the store cannot be made.
std::string pathToWrite(const std::string& path, StoreKind kind);

} // namespace plat
