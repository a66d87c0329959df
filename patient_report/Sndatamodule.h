#pragma once
// The patient report plug-in's data module: the query of the food-group
// standards and the XML document of the result file. Owned by the plug-in
// object; the query gets its connection and statement when it is used.
#include "platform/dbase/Database.h"
#include "platform/xml/XmlDocument.h"

class TDataModule1 {
public:
    TDataModule1() = default;
    TDataModule1(const TDataModule1&) = delete;
    TDataModule1& operator=(const TDataModule1&) = delete;

    plat::DbQuery ADOQuery1;
    plat::XmlDocument XMLDocument;
};
