#pragma once
// Module state of the base report plug-in beside the folder and the
// connection of SNModule.h: the one reference the library keeps to the
// base report server. Empty when the library is loaded; _CreateInstance
// fills it, _FreeInstance releases it, and the library's unload releases
// it if it still holds one.
#include "ISNBaseReport.h"
#include "SNModule.h"
#include "platform/com/Com.h"

extern SN_MODULE_LOCAL plat::ComPtr<ISNBaseReport> g_cptrReport;
