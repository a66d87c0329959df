#include "SNModule.h"

SN_MODULE_LOCAL std::string g_szFolder;
SN_MODULE_LOCAL plat::DbConnection* g_pConnection = nullptr;
