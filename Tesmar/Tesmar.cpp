// The base report plug-in library (Tesmar.so): its two exports. The
// library keeps one live instance at a time: _CreateInstance sets the
// plug-in folder, opens the connection over it and creates the base
// report server; _FreeInstance drops the work tables, closes the
// connection, releases the server and destroys the object.
#include <exception>
#include <string>

#include "ISNBaseReport.h"
#include "SNAssert.h"
#include "SNModule.h"
#include "SNWorkTable.h"
#include "Snbasereport.h"
#include "TesmarModule.h"
#include "platform/com/Com.h"
#include "platform/dbase/Database.h"
#include "platform/dynlib/DynamicLibrary.h"

SONARIS_EXPORT void _CreateInstance(ISNUnknown** out)
{
    plat::CoInitialize(nullptr);
    auto* object = new TSNBaseReport;
    if (out)
        *out = static_cast<ISNUnknown*>(object);

    SNOpenModule(SNModuleFolder());

    const plat::HRESULT hr = g_cptrReport.createInstance(CLSID_SNBaseReport, IID_ISNBaseReport, nullptr,
                                                         plat::CLSCTX_ALL);
    SN_ASSERTE(plat::SUCCEEDED(hr) && "Ошибка загрузки библиотеки SNBaseReport!");
}

SONARIS_EXPORT void _FreeInstance(ISNUnknown* object)
{
    // The work tables of the plug-in folder: its own (REPORT, CHEMRPT,
    // BRFREQ) and the analysis tables (ANLSRPT, ANLSRPTG). Whatever a drop
    // raises, the connection, the server, COM and the object are released;
    // the error goes on to the host afterwards.
    const std::exception_ptr failure = SNDropWorkTables({
        {"report.dbf", "REPORT"},   {"chemrpt.dbf", "CHEMRPT"},   {"brFreq.dbf", "BRFREQ"},
        {"AnlsRpt.dbf", "ANLSRPT"}, {"AnlsRptG.dbf", "ANLSRPTG"},
    });
    SNCloseModule();
    g_cptrReport.reset();
    plat::CoUninitialize();
    delete static_cast<TSNBaseReport*>(object);
    if (failure)
        std::rethrow_exception(failure);
}
