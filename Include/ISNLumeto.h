#pragma once
// The patient report server: a COM server (library Lumeto.so) that the
// patient report plug-in creates for one report, feeds with the patient's
// values, the eleven food-group deviations and the eight illness risks,
// and asks to preview or print; the instance is released when Preview or
// Print returns.
//
// The plug-in and the server are built apart and the plug-in calls these
// operations by their position in the virtual table (the slot numbers
// below, counted with the three IUnknown operations as 0 to 2), so the
// order of the declarations is a binary contract: never reorder, insert or
// remove one. The odd slots 5 to 37 are never called; they hold
// placeholder operations that answer E_NOTIMPL.
//
// Argument kinds: int32_t whole numbers; float 32-bit values; a risk level
// is one byte (0 low, 1 medium, 2 high, 3 undetermined); texts are
// zero-terminated UTF-16, valid only during the call and never null.
// Every operation returns an HRESULT.
//
// Order of the calls for one report: setFilter, setNum, setFIO,
// setDateOpr, setAge, setImt, setActivityCoef, setGraphicCount,
// setGraphicValue eleven times, the eight risks in slot order, then
// Preview or Print.
#include <cstdint>

#include "platform/com/Com.h"

inline constexpr plat::CLSID CLSID_Lumeto = plat::guid("{BAF5FE5F-4B08-4CC2-8B6F-460A43B79C71}");
inline constexpr plat::IID IID_ISNLumeto = plat::guid("{2CE01468-8232-4394-8F27-AD3F000CCDD7}");

// Risk levels of the eight illnesses.
enum SNRiskLevel : uint8_t {
    SN_RISK_LOW = 0,
    SN_RISK_MEDIUM = 1,
    SN_RISK_HIGH = 2,
    SN_RISK_UNDETERMINED = 3,
};

// Points of the food-group chart.
inline constexpr int32_t SN_LUMETO_GROUP_COUNT = 11;

class ISNLumeto : public plat::IUnknown {
public:
    using HRESULT = plat::HRESULT;

    virtual HRESULT Preview() = 0;                                      // slot 3
    virtual HRESULT Print() = 0;                                        // slot 4
    virtual HRESULT Reserved5() = 0;                                    // slot 5
    // Case-record number.
    virtual HRESULT setNum(int32_t num) = 0;                            // slot 6
    virtual HRESULT Reserved7() = 0;                                    // slot 7
    virtual HRESULT setFIO(const char16_t* fio) = 0;                    // slot 8
    virtual HRESULT Reserved9() = 0;                                    // slot 9
    // Survey date in the system's short date format.
    virtual HRESULT setDateOpr(const char16_t* date) = 0;               // slot 10
    virtual HRESULT Reserved11() = 0;                                   // slot 11
    // Age in whole years.
    virtual HRESULT setAge(int32_t age) = 0;                            // slot 12
    virtual HRESULT Reserved13() = 0;                                   // slot 13
    // Body-mass index.
    virtual HRESULT setImt(float imt) = 0;                              // slot 14
    virtual HRESULT Reserved15() = 0;                                   // slot 15
    // Mean activity coefficient of the week.
    virtual HRESULT setActivityCoef(float coef) = 0;                    // slot 16
    virtual HRESULT Reserved17() = 0;                                   // slot 17
    virtual HRESULT setObesityRisk(uint8_t level) = 0;                  // slot 18
    virtual HRESULT Reserved19() = 0;                                   // slot 19
    virtual HRESULT setDiabetesRisk(uint8_t level) = 0;                 // slot 20
    virtual HRESULT Reserved21() = 0;                                   // slot 21
    virtual HRESULT setCardioRisk(uint8_t level) = 0;                   // slot 22
    virtual HRESULT Reserved23() = 0;                                   // slot 23
    virtual HRESULT setOsteoporosisRisk(uint8_t level) = 0;             // slot 24
    virtual HRESULT Reserved25() = 0;                                   // slot 25
    virtual HRESULT setHypovitCRisk(uint8_t level) = 0;                 // slot 26
    virtual HRESULT Reserved27() = 0;                                   // slot 27
    virtual HRESULT setHypovitBRisk(uint8_t level) = 0;                 // slot 28
    virtual HRESULT Reserved29() = 0;                                   // slot 29
    virtual HRESULT setPolyhypovitRisk(uint8_t level) = 0;              // slot 30
    virtual HRESULT Reserved31() = 0;                                   // slot 31
    virtual HRESULT setMalnutritionRisk(uint8_t level) = 0;             // slot 32
    virtual HRESULT Reserved33() = 0;                                   // slot 33
    // Number of chart points (11), then each group's deviation from the
    // standard, per cent, group 0 to 10.
    virtual HRESULT setGraphicCount(int32_t count) = 0;                 // slot 34
    virtual HRESULT Reserved35() = 0;                                   // slot 35
    virtual HRESULT setGraphicValue(int32_t index, int32_t value) = 0;  // slot 36
    virtual HRESULT Reserved37() = 0;                                   // slot 37
    // Under-reporting check: 1 when the operator kept answers that look
    // under-reported, else 0.
    virtual HRESULT setFilter(int32_t filter) = 0;                      // slot 38

protected:
    ~ISNLumeto() = default;
};
