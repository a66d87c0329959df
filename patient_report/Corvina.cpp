// The exports of the patient report plug-in library.
#include <string>

#include "SNModule.h"
#include "Sncorvina.h"
#include "platform/com/Com.h"
#include "platform/dbase/Database.h"
#include "platform/dynlib/DynamicLibrary.h"

SONARIS_EXPORT void _CreateInstance(ISNUnknown** out)
{
    plat::CoInitialize(nullptr);
    auto* patient = new TSNPatient;
    *out = static_cast<ISNReportEx*>(patient);

    // Every table of the plug-in lives in the library's own folder.
    SNOpenModule(SNModuleFolder());
}

SONARIS_EXPORT void _FreeInstance(ISNUnknown* object)
{
    // The patient report keeps no work tables.
    SNCloseModule();
    plat::CoUninitialize();
    delete static_cast<TSNPatient*>(static_cast<ISNReportEx*>(object));
}
