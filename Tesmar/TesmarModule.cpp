/*
 * Defines the single base report server reference that TesmarModule.h declares.
 */
#include "TesmarModule.h"

SN_MODULE_LOCAL plat::ComPtr<ISNBaseReport> g_cptrReport;
