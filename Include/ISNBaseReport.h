#pragma once
// The base report server: a COM server (library SNBaseReport.so) that the
// base report plug-in feeds with one questionnaire's values and the rows
// of its work tables, then asks to preview or print the laid-out report.
//
// The plug-in and the server are built apart and the plug-in calls these
// operations by their position in the virtual table (the slot numbers
// below, counted with the three IUnknown operations as 0 to 2), so the
// order of the declarations is a binary contract: never reorder, insert or
// remove one. Slots 24, 26, 28, 37, 39, 41, 43 and 47 are never called;
// they hold placeholder operations that answer E_NOTIMPL.
//
// Argument kinds: int32_t whole numbers; float 32-bit values; flags are
// int32_t 0 or 1; texts are zero-terminated UTF-16, valid only during the
// call and never null (an empty text is ""); a row is the 0-based index
// of a table row in query order. Every operation returns an HRESULT.
//
// The server keeps what it is given between calls. A table's count comes
// before its rows and starts the table afresh; Preview and Print lay out
// what the instance holds at that moment.
#include <cstdint>

#include "platform/com/Com.h"

inline constexpr plat::CLSID CLSID_SNBaseReport = plat::guid("{2B4444BC-4241-4EF3-9673-27EA9DE4E4E1}");
inline constexpr plat::IID IID_ISNBaseReport = plat::guid("{3B59F323-72DE-4787-9720-DCD643520682}");

class ISNBaseReport : public plat::IUnknown {
public:
    using HRESULT = plat::HRESULT;

    virtual HRESULT Preview() = 0;                                              // slot 3
    virtual HRESULT Print() = 0;                                                // slot 4
    // Case-record number.
    virtual HRESULT setNum(int32_t num) = 0;                                    // slot 5
    // 1 for a man.
    virtual HRESULT setMale(int32_t male) = 0;                                  // slot 6
    // Height, hip and waist circumference in cm.
    virtual HRESULT setHeight(int32_t height) = 0;                              // slot 7
    virtual HRESULT setBedro(int32_t bedro) = 0;                                // slot 8
    virtual HRESULT setTalia(int32_t talia) = 0;                                // slot 9
    // Basal metabolism band, kcal a day.
    virtual HRESULT setOsnObmenUp(int32_t up) = 0;                              // slot 10
    virtual HRESULT setOsnObmenDown(int32_t down) = 0;                          // slot 11
    // Energy needs, upper bounds, kcal a day.
    virtual HRESULT setEnergPotrWorkUp(int32_t up) = 0;                         // slot 12
    virtual HRESULT setEnergPotrWeekendUp(int32_t up) = 0;                      // slot 13
    // Foods: name and grams a day; the standard's grams a day.
    virtual HRESULT setProductCount(int32_t count) = 0;                         // slot 14
    virtual HRESULT setProduct(int32_t row, const char16_t* name, float avg) = 0; // slot 15
    virtual HRESULT setProductStandard(int32_t row, float standard) = 0;       // slot 16
    // Report groups: name and times a day.
    virtual HRESULT setFreqCount(int32_t count) = 0;                            // slot 17
    virtual HRESULT setFreq(int32_t row, const char16_t* name, float freq) = 0; // slot 18
    // Nutrients: daily total and title; share of report group 0 to 9, per cent.
    virtual HRESULT setChemCount(int32_t count) = 0;                            // slot 19
    virtual HRESULT setChem(int32_t row, float total, const char16_t* title) = 0; // slot 20
    virtual HRESULT setChemGroup(int32_t row, int32_t group, float share) = 0;  // slot 21
    // Analysis: title and deviation from the optimum, per cent.
    virtual HRESULT setAnalysCount(int32_t count) = 0;                          // slot 22
    virtual HRESULT setAnalys(int32_t row, const char16_t* title, float value) = 0; // slot 23
    virtual HRESULT Reserved24() = 0;                                           // slot 24
    virtual HRESULT setFIO(const char16_t* fio) = 0;                            // slot 25
    virtual HRESULT Reserved26() = 0;                                           // slot 26
    // Dates as texts: two-digit day and month and the four-digit year, in
    // this order, with the system's date separator between them.
    virtual HRESULT setBirthDate(const char16_t* date) = 0;                     // slot 27
    virtual HRESULT Reserved28() = 0;                                           // slot 28
    virtual HRESULT setDateOpr(const char16_t* date) = 0;                       // slot 29
    // Which sections the report shows.
    virtual HRESULT setShowAntropometry(int32_t show) = 0;                      // slot 30
    virtual HRESULT setShowEnergy(int32_t show) = 0;                            // slot 31
    virtual HRESULT setShowFood(int32_t show) = 0;                              // slot 32
    virtual HRESULT setShowChemistry(int32_t show) = 0;                         // slot 33
    virtual HRESULT setShowStandard(int32_t show) = 0;                          // slot 34
    virtual HRESULT setShowFrequency(int32_t show) = 0;                         // slot 35
    virtual HRESULT setShowAnalys(int32_t show) = 0;                            // slot 36
    virtual HRESULT Reserved37() = 0;                                           // slot 37
    // Weight in kg.
    virtual HRESULT setWeight(float weight) = 0;                                // slot 38
    virtual HRESULT Reserved39() = 0;                                           // slot 39
    // Body-mass index.
    virtual HRESULT setImt(float imt) = 0;                                      // slot 40
    virtual HRESULT Reserved41() = 0;                                           // slot 41
    // Activity coefficients of a working day and a day off.
    virtual HRESULT setWorkCoef(float coef) = 0;                                // slot 42
    virtual HRESULT Reserved43() = 0;                                           // slot 43
    virtual HRESULT setWeekendCoef(float coef) = 0;                             // slot 44
    // Energy needs, lower bounds, kcal a day.
    virtual HRESULT setEnergPotrWorkDown(int32_t down) = 0;                     // slot 45
    virtual HRESULT setEnergPotrWeekendDown(int32_t down) = 0;                  // slot 46
    virtual HRESULT Reserved47() = 0;                                           // slot 47
    // Caption of the standard's column.
    virtual HRESULT setStandardTitle(const char16_t* title) = 0;                // slot 48

protected:
    ~ISNBaseReport() = default;
};
