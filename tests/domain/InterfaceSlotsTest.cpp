// The questionnaire interfaces are called by slot position from plug-ins
// built apart: each operation must sit in its agreed slot.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "ISNAnkety.h"
#include "ISNExpansion.h"
#include "VtableSlots.h"

namespace {

// Pairs an operation's name with its agreed slot and with the slot measured from the compiled
// interface.
struct SlotRow {
    const char* operation;
    std::ptrdiff_t expected;
    std::ptrdiff_t actual;
};

// EXPECT keeps going after a mismatch, so every misplaced operation is reported in one run, each
// labelled by its name through SCOPED_TRACE.
void expectSlots(const std::vector<SlotRow>& rows)
{
    for (const SlotRow& row : rows) {
        SCOPED_TRACE(row.operation);
        EXPECT_EQ(row.actual, row.expected);
    }
}

// #op turns the member name into the trace text, and vtable::slotOf measures the slot from the
// member pointer &Iface::op.
#define SLOT(Iface, op, n) SlotRow{#op, n, vtable::slotOf(&Iface::op)}

} // namespace

TEST(InterfaceSlots, Ankety)
{
    expectSlots({
        SLOT(ISNAnkety, setID, 0),
        SLOT(ISNAnkety, getID, 1),
        SLOT(ISNAnkety, getAntropometry, 2),
        SLOT(ISNAnkety, getPersonalData, 3),
        SLOT(ISNAnkety, getPhisicActivity, 4),
        SLOT(ISNAnkety, getAnswer, 5),
    });
}

// Clear sits at 12, between the time accessors and the visit identifier, and getGD comes before
// setGD, unlike every other pair here. A new operation has to go after slot 14, not next to a
// related one.
TEST(InterfaceSlots, PersonalDataHasClearBeforeTheVisitIdentifier)
{
    expectSlots({
        SLOT(ISNPersonalData, setNum, 0),
        SLOT(ISNPersonalData, getNum, 1),
        SLOT(ISNPersonalData, setFIO, 2),
        SLOT(ISNPersonalData, getFIO, 3),
        SLOT(ISNPersonalData, setBirthDate, 4),
        SLOT(ISNPersonalData, getBirthDate, 5),
        SLOT(ISNPersonalData, setSex, 6),
        SLOT(ISNPersonalData, getSex, 7),
        SLOT(ISNPersonalData, setDateOpr, 8),
        SLOT(ISNPersonalData, getDateOpr, 9),
        SLOT(ISNPersonalData, setTimeOpr, 10),
        SLOT(ISNPersonalData, getTimeOpr, 11),
        SLOT(ISNPersonalData, Clear, 12),
        SLOT(ISNPersonalData, getGD, 13),
        SLOT(ISNPersonalData, setGD, 14),
    });
}

// Four set/get pairs in the order height, weight, waist, hip take slots 0–7, and Clear closes the
// table at 8.
TEST(InterfaceSlots, Antropometry)
{
    expectSlots({
        SLOT(ISNAntropometry, setHeight, 0),
        SLOT(ISNAntropometry, getHeight, 1),
        SLOT(ISNAntropometry, setWeight, 2),
        SLOT(ISNAntropometry, getWeight, 3),
        SLOT(ISNAntropometry, setTalia, 4),
        SLOT(ISNAntropometry, getTalia, 5),
        SLOT(ISNAntropometry, setBedro, 6),
        SLOT(ISNAntropometry, getBedro, 7),
        SLOT(ISNAntropometry, Clear, 8),
    });
}

// Here Clear at 4 comes before the query isAnswered at 5.
TEST(InterfaceSlots, Answer)
{
    expectSlots({
        SLOT(ISNAnswer, setPortion, 0),
        SLOT(ISNAnswer, getPortion, 1),
        SLOT(ISNAnswer, setFrequency, 2),
        SLOT(ISNAnswer, getFrequency, 3),
        SLOT(ISNAnswer, Clear, 4),
        SLOT(ISNAnswer, isAnswered, 5),
    });
}

// Unlike the other interfaces, all three setters come first, then the three getters, then
// CalcCoefficients, the three flags, Clear and the three group clears.
TEST(InterfaceSlots, PhisicActivity)
{
    expectSlots({
        SLOT(ISNPhisicActivity, setWork, 0),
        SLOT(ISNPhisicActivity, setOther, 1),
        SLOT(ISNPhisicActivity, setWeekend, 2),
        SLOT(ISNPhisicActivity, getWork, 3),
        SLOT(ISNPhisicActivity, getOther, 4),
        SLOT(ISNPhisicActivity, getWeekend, 5),
        SLOT(ISNPhisicActivity, CalcCoefficients, 6),
        SLOT(ISNPhisicActivity, isWorkSet, 7),
        SLOT(ISNPhisicActivity, isOtherSet, 8),
        SLOT(ISNPhisicActivity, isWeekendSet, 9),
        SLOT(ISNPhisicActivity, Clear, 10),
        SLOT(ISNPhisicActivity, ClearWork, 11),
        SLOT(ISNPhisicActivity, ClearOther, 12),
        SLOT(ISNPhisicActivity, ClearWeekend, 13),
    });
}

// The first operation of ISNUnknown and of each plug-in interface is at 0, so none of these
// interfaces has another operation in its table before its first one.
TEST(InterfaceSlots, PlugInInterfaces)
{
    expectSlots({
        SLOT(ISNUnknown, QueryInterface, 0),
        SLOT(ISNExpansion, Install, 0),
        SLOT(ISNExpansion, Uninstall, 1),
        SLOT(ISNExpansion, getDescription, 2),
        SLOT(ISNExpansion, getVersion, 3),
        SLOT(ISNReport, loadAnkety, 0),
        SLOT(ISNReport, Preview, 1),
        SLOT(ISNReport, Print, 2),
        SLOT(ISNReport, getReport, 3),
        SLOT(ISNReportDialog, Open, 0),
        SLOT(ISNReportDialog, Close, 1),
        SLOT(ISNReportDialog, isDialogOpen, 2),
        SLOT(ISNExport, Export, 0),
    });
}

// IClassFactory continues after the three IUnknown slots, so CreateInstance is at 3 and LockServer
// at 4.
TEST(InterfaceSlots, ComInterfaces)
{
    expectSlots({
        SLOT(plat::IUnknown, QueryInterface, 0),
        SLOT(plat::IUnknown, AddRef, 1),
        SLOT(plat::IUnknown, Release, 2),
        SLOT(plat::IClassFactory, CreateInstance, 3),
        SLOT(plat::IClassFactory, LockServer, 4),
    });
}
