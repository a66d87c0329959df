#pragma once
// Module state that every plug-in library keeps for itself: its folder and
// its one database connection. Each library that links the shared sources
// has its own copy (hidden from other modules); the library's
// _CreateInstance sets both, _FreeInstance clears them, and the shared
// report computations read them.
#include <string>

namespace plat {
class DbConnection;
}

#define SN_MODULE_LOCAL __attribute__((visibility("hidden")))

// The folder of the plug-in library, without a trailing "/". Every table
// of the plug-in lives there.
extern SN_MODULE_LOCAL std::string g_szFolder;

// The plug-in's one connection over its work folder SNWorkFolder(g_szFolder);
// null while no instance exists. Every query and command of the plug-in
// runs on it: the work tables are made there, and a table the work folder
// does not hold (the delivered reference tables) is read from g_szFolder.
extern SN_MODULE_LOCAL plat::DbConnection* g_pConnection;

// The full file name of the library this code is compiled into (of the
// program, when a plug-in's code is linked into it): what a plug-in's
// Install writes to the registry list of plug-ins and what a report
// server registers as its library.
SN_MODULE_LOCAL std::string SNModuleFileName();
// Its folder (the file name without its last part), for _CreateInstance
// to set g_szFolder.
SN_MODULE_LOCAL std::string SNModuleFolder();

// The folder where the plug-in's work tables are made: the operator's own
// copy of the plug-in folder when that lies in the installation (made when
// missing; the installation is read-only to operators), else the folder.
// Every operator thus has work tables of their own.
SN_MODULE_LOCAL std::string SNWorkFolder(const std::string& folder);

// Sets g_szFolder to folder and opens g_pConnection over its work folder (a connection
// an earlier instance left open is closed first): what _CreateInstance
// does with SNModuleFolder(). Errors of the connection pass to the caller.
SN_MODULE_LOCAL void SNOpenModule(const std::string& folder);
// Closes and deletes g_pConnection; g_szFolder stays.
SN_MODULE_LOCAL void SNCloseModule();
