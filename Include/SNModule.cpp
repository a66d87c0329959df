/*
 * Holds each library's own module state: its folder and its single database connection.
 * SNOpenModule sets both and SNCloseModule releases the connection. The other functions find the
 * library's file and folder from an address inside it, and the operator's writable copy of a
 * folder.
 */
#include "SNModule.h"

#include "platform/core/OperatorStore.h"
#include "platform/dbase/Database.h"
#include "platform/dynlib/DynamicLibrary.h"

SN_MODULE_LOCAL std::string g_szFolder;
SN_MODULE_LOCAL plat::DbConnection* g_pConnection = nullptr;

std::string SNModuleFileName()
{
    // This function is compiled into every module that links the shared
    // sources, hidden from the others, so its own address names the module.
    return plat::moduleFileName(reinterpret_cast<const void*>(&SNModuleFileName));
}

std::string SNModuleFolder()
{
    const std::string file = SNModuleFileName();
    const auto slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

std::string SNWorkFolder(const std::string& folder)
{
    // The trailing "/" makes pathToWrite treat the value as a folder. An unchanged result means
    // there is no operator copy, so the folder comes back as given. Otherwise the copy comes back
    // without its last "/", e.g. "/home/u/x/" gives "/home/u/x".
    const std::string work = plat::pathToWrite(folder + "/", plat::StoreKind::Data);
    return work == folder + "/" ? folder : work.substr(0, work.size() - 1);
}

void SNOpenModule(const std::string& folder)
{
    // Releases a connection left by an earlier instance before the pointer is overwritten.
    SNCloseModule();
    g_szFolder = folder;
    // The data source is the work folder, not g_szFolder itself, so tables are created in the
    // operator's copy.
    g_pConnection = new plat::DbConnection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + SNWorkFolder(g_szFolder)
                                           + ";Extended Properties=dBASE 5.0");
    g_pConnection->open();
}

void SNCloseModule()
{
    // Deleting a null pointer does nothing, so closing twice, or before any open, is harmless.
    delete g_pConnection;
    g_pConnection = nullptr;
}
