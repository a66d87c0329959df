// The base report object's own table: the operations it shares with the
// other report objects first, in the contract's order, then its dialog
// and export operations; and each interface pointer reaches its
// operations by slot, as a host built apart calls them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>

#include "ISNExpansion.h"
#include "Snbasereport.h"
#include "VtableSlots.h"

TEST(BaseReportObject, ItsPrimaryTableHoldsEveryOperationInContractOrder)
{
    const struct {
        const char* operation;
        std::ptrdiff_t slot;
    } rows[] = {
        {"QueryInterface", vtable::slotOf(&TSNBaseReport::QueryInterface)},
        {"Install", vtable::slotOf(&TSNBaseReport::Install)},
        {"Uninstall", vtable::slotOf(&TSNBaseReport::Uninstall)},
        {"getDescription", vtable::slotOf(&TSNBaseReport::getDescription)},
        {"getVersion", vtable::slotOf(&TSNBaseReport::getVersion)},
        {"loadAnkety", vtable::slotOf(&TSNBaseReport::loadAnkety)},
        {"Preview", vtable::slotOf(&TSNBaseReport::Preview)},
        {"Print", vtable::slotOf(&TSNBaseReport::Print)},
        {"getReport", vtable::slotOf(&TSNBaseReport::getReport)},
        {"Open", vtable::slotOf(&TSNBaseReport::Open)},
        {"Close", vtable::slotOf(&TSNBaseReport::Close)},
        {"isDialogOpen", vtable::slotOf(&TSNBaseReport::isDialogOpen)},
        {"Export", vtable::slotOf(&TSNBaseReport::Export)},
    };
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(std::size(rows)); ++i)
        EXPECT_EQ(rows[i].slot, i) << rows[i].operation;
}

TEST(BaseReportObject, EachInterfaceReachesItsOperationsBySlot)
{
    TSNBaseReport report;
    ISNUnknown* self = static_cast<ISNUnknown*>(&report);
    void* expansion = nullptr;
    ASSERT_EQ(self->QueryInterface(IID_ISNExpansion, &expansion), S_OK);
    EXPECT_STREQ(vtable::call<const char*>(static_cast<ISNExpansion*>(expansion), 2), "Базовый отчет");
    EXPECT_STREQ(vtable::call<const char*>(static_cast<ISNExpansion*>(expansion), 3), "2.0");
    // The same operations through the object's own table.
    EXPECT_STREQ(vtable::call<const char*>(self, 3), "Базовый отчет");
    EXPECT_STREQ(vtable::call<const char*>(self, 4), "2.0");

    void* reportIface = nullptr;
    ASSERT_EQ(self->QueryInterface(IID_ISNReport, &reportIface), S_OK);
    EXPECT_EQ(vtable::call<int32_t>(static_cast<ISNReport*>(reportIface), 3), 0);  // getReport
    void* dialog = nullptr;
    ASSERT_EQ(self->QueryInterface(IID_ISNReportDialog, &dialog), S_OK);
    EXPECT_FALSE(vtable::call<bool>(static_cast<ISNReportDialog*>(dialog), 2));  // isDialogOpen
    EXPECT_EQ(vtable::call<int32_t>(static_cast<ISNReportDialog*>(dialog), 1), 1);  // Close: no dialog
    void* out = &report;
    EXPECT_EQ(self->QueryInterface("ISNReportEx", &out), E_NOINTERFACE);
    EXPECT_EQ(out, &report) << "a refused name leaves the pointer untouched";
}
