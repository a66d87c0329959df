// The two report-server interfaces keep every operation at its slot: the
// plug-ins and the servers are built apart and meet only by position.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "ISNBaseReport.h"
#include "ISNLumeto.h"

namespace {

// Under the Itanium C++ ABI a pointer to a virtual member function holds
// 1 + the byte offset of its entry in the virtual table.
template <class F>
long slotOf(F member)
{
    // A member-function pointer here must be two words, the function word and the this adjustment;
    // with any other layout the reading below would mean nothing, so the build stops instead.
    static_assert(sizeof(F) == 2 * sizeof(ptrdiff_t));
    ptrdiff_t words[2];
    // Copying the bytes reads the pointer's representation without casting the member pointer
    // itself.
    std::memcpy(words, &member, sizeof words);
    // An even first word is a plain function address, so the member is not reached through the
    // virtual table.
    if ((words[0] & 1) == 0)
        return -1; // not virtual
    // Removing the 1 and dividing by the pointer size turns the byte offset into an entry index:
    // with 8-byte pointers, Preview's word of 25 gives (25 - 1) / 8 = 3.
    return long((words[0] - 1) / ptrdiff_t(sizeof(void*)));
}

} // namespace

// Each entry pairs the index read from the interface with the position its callers use. A method
// inserted, removed or reordered in ISNBaseReport shifts every later index and fails here under
// its name.
TEST(ReportServerSlots, BaseReportOperationsSitAtTheirNumbers)
{
    using I = ISNBaseReport;
    struct Slot {
        long actual;
        long expected;
        const char* name;
    };
    // QueryInterface, AddRef and Release are expected at 0 to 2. The ReservedNN members hold their
    // own numbers so the operations after them keep their places.
    const Slot slots[] = {
        {slotOf(&I::QueryInterface), 0, "QueryInterface"}, {slotOf(&I::AddRef), 1, "AddRef"},
        {slotOf(&I::Release), 2, "Release"},
        {slotOf(&I::Preview), 3, "Preview"}, {slotOf(&I::Print), 4, "Print"}, {slotOf(&I::setNum), 5, "setNum"},
        {slotOf(&I::setMale), 6, "setMale"}, {slotOf(&I::setHeight), 7, "setHeight"},
        {slotOf(&I::setBedro), 8, "setBedro"}, {slotOf(&I::setTalia), 9, "setTalia"},
        {slotOf(&I::setOsnObmenUp), 10, "setOsnObmenUp"}, {slotOf(&I::setOsnObmenDown), 11, "setOsnObmenDown"},
        {slotOf(&I::setEnergPotrWorkUp), 12, "setEnergPotrWorkUp"},
        {slotOf(&I::setEnergPotrWeekendUp), 13, "setEnergPotrWeekendUp"},
        {slotOf(&I::setProductCount), 14, "setProductCount"}, {slotOf(&I::setProduct), 15, "setProduct"},
        {slotOf(&I::setProductStandard), 16, "setProductStandard"}, {slotOf(&I::setFreqCount), 17, "setFreqCount"},
        {slotOf(&I::setFreq), 18, "setFreq"}, {slotOf(&I::setChemCount), 19, "setChemCount"},
        {slotOf(&I::setChem), 20, "setChem"}, {slotOf(&I::setChemGroup), 21, "setChemGroup"},
        {slotOf(&I::setAnalysCount), 22, "setAnalysCount"}, {slotOf(&I::setAnalys), 23, "setAnalys"},
        {slotOf(&I::Reserved24), 24, "Reserved24"}, {slotOf(&I::setFIO), 25, "setFIO"},
        {slotOf(&I::Reserved26), 26, "Reserved26"}, {slotOf(&I::setBirthDate), 27, "setBirthDate"},
        {slotOf(&I::Reserved28), 28, "Reserved28"}, {slotOf(&I::setDateOpr), 29, "setDateOpr"},
        {slotOf(&I::setShowAntropometry), 30, "setShowAntropometry"}, {slotOf(&I::setShowEnergy), 31, "setShowEnergy"},
        {slotOf(&I::setShowFood), 32, "setShowFood"}, {slotOf(&I::setShowChemistry), 33, "setShowChemistry"},
        {slotOf(&I::setShowStandard), 34, "setShowStandard"}, {slotOf(&I::setShowFrequency), 35, "setShowFrequency"},
        {slotOf(&I::setShowAnalys), 36, "setShowAnalys"}, {slotOf(&I::Reserved37), 37, "Reserved37"},
        {slotOf(&I::setWeight), 38, "setWeight"}, {slotOf(&I::Reserved39), 39, "Reserved39"},
        {slotOf(&I::setImt), 40, "setImt"}, {slotOf(&I::Reserved41), 41, "Reserved41"},
        {slotOf(&I::setWorkCoef), 42, "setWorkCoef"}, {slotOf(&I::Reserved43), 43, "Reserved43"},
        {slotOf(&I::setWeekendCoef), 44, "setWeekendCoef"},
        {slotOf(&I::setEnergPotrWorkDown), 45, "setEnergPotrWorkDown"},
        {slotOf(&I::setEnergPotrWeekendDown), 46, "setEnergPotrWeekendDown"},
        {slotOf(&I::Reserved47), 47, "Reserved47"}, {slotOf(&I::setStandardTitle), 48, "setStandardTitle"},
    };
    // EXPECT rather than ASSERT lets one run report every misplaced operation, each tagged with
    // its name.
    for (const Slot& s : slots)
        EXPECT_EQ(s.actual, s.expected) << s.name;
}

// From slot 5 on, ISNLumeto puts a ReservedNN member before each operation, so its operations sit
// at the even numbers from 6 to 38.
TEST(ReportServerSlots, PatientReportOperationsSitAtTheirNumbers)
{
    using I = ISNLumeto;
    struct Slot {
        long actual;
        long expected;
        const char* name;
    };
    const Slot slots[] = {
        {slotOf(&I::QueryInterface), 0, "QueryInterface"}, {slotOf(&I::AddRef), 1, "AddRef"},
        {slotOf(&I::Release), 2, "Release"}, {slotOf(&I::Preview), 3, "Preview"}, {slotOf(&I::Print), 4, "Print"},
        {slotOf(&I::Reserved5), 5, "Reserved5"}, {slotOf(&I::setNum), 6, "setNum"},
        {slotOf(&I::Reserved7), 7, "Reserved7"}, {slotOf(&I::setFIO), 8, "setFIO"},
        {slotOf(&I::Reserved9), 9, "Reserved9"}, {slotOf(&I::setDateOpr), 10, "setDateOpr"},
        {slotOf(&I::Reserved11), 11, "Reserved11"}, {slotOf(&I::setAge), 12, "setAge"},
        {slotOf(&I::Reserved13), 13, "Reserved13"}, {slotOf(&I::setImt), 14, "setImt"},
        {slotOf(&I::Reserved15), 15, "Reserved15"}, {slotOf(&I::setActivityCoef), 16, "setActivityCoef"},
        {slotOf(&I::Reserved17), 17, "Reserved17"}, {slotOf(&I::setObesityRisk), 18, "setObesityRisk"},
        {slotOf(&I::Reserved19), 19, "Reserved19"}, {slotOf(&I::setDiabetesRisk), 20, "setDiabetesRisk"},
        {slotOf(&I::Reserved21), 21, "Reserved21"}, {slotOf(&I::setCardioRisk), 22, "setCardioRisk"},
        {slotOf(&I::Reserved23), 23, "Reserved23"}, {slotOf(&I::setOsteoporosisRisk), 24, "setOsteoporosisRisk"},
        {slotOf(&I::Reserved25), 25, "Reserved25"}, {slotOf(&I::setHypovitCRisk), 26, "setHypovitCRisk"},
        {slotOf(&I::Reserved27), 27, "Reserved27"}, {slotOf(&I::setHypovitBRisk), 28, "setHypovitBRisk"},
        {slotOf(&I::Reserved29), 29, "Reserved29"}, {slotOf(&I::setPolyhypovitRisk), 30, "setPolyhypovitRisk"},
        {slotOf(&I::Reserved31), 31, "Reserved31"}, {slotOf(&I::setMalnutritionRisk), 32, "setMalnutritionRisk"},
        {slotOf(&I::Reserved33), 33, "Reserved33"}, {slotOf(&I::setGraphicCount), 34, "setGraphicCount"},
        {slotOf(&I::Reserved35), 35, "Reserved35"}, {slotOf(&I::setGraphicValue), 36, "setGraphicValue"},
        {slotOf(&I::Reserved37), 37, "Reserved37"}, {slotOf(&I::setFilter), 38, "setFilter"},
    };
    for (const Slot& s : slots)
        EXPECT_EQ(s.actual, s.expected) << s.name;
}

TEST(ReportServerSlots, IdentifiersAreTheRegisteredOnes)
{
    // The identifiers are compared as text in the braced form guidToString produces, so changing
    // any of these constants in the headers fails this test.
    EXPECT_EQ(plat::guidToString(CLSID_SNBaseReport), "{2B4444BC-4241-4EF3-9673-27EA9DE4E4E1}");
    EXPECT_EQ(plat::guidToString(IID_ISNBaseReport), "{3B59F323-72DE-4787-9720-DCD643520682}");
    EXPECT_EQ(plat::guidToString(CLSID_Lumeto), "{BAF5FE5F-4B08-4CC2-8B6F-460A43B79C71}");
    EXPECT_EQ(plat::guidToString(IID_ISNLumeto), "{2CE01468-8232-4394-8F27-AD3F000CCDD7}");
}
