#pragma once
// The contract between the program (the host) and every report plug-in.
// A plug-in is a shared library exporting two C functions:
//
//   extern "C" void _CreateInstance(ISNUnknown** out);   // always stores an object
//   extern "C" void _FreeInstance(ISNUnknown* object);
//
// The plug-in object derives from ISNUnknown first and then from each
// interface it implements; QueryInterface hands out the pointer of the
// interface asked for by name. The host calls the operations by their
// position in the virtual table, so the order of the declarations below
// is a binary contract: never reorder, insert or remove an operation.
//
// Plain abstract classes: no reference counting, no virtual destructor
// (the destructors are protected: nobody deletes an object through an
// interface; _FreeInstance does). Texts a plug-in returns point to its own
// constant text, valid while the library is loaded; texts of the export
// record are std::string (UTF-8), constructed and destroyed by the host.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ISNAnkety.h"
#include "platform/com/Com.h"

class QApplication;

// Result codes of the interfaces (the COM codes).
using plat::E_FAIL;
using plat::E_NOINTERFACE;
using plat::S_FALSE;
using plat::S_OK;

// Names that QueryInterface answers (compared exactly, case-sensitively).
inline constexpr const char* IID_ISNExpansion = "ISNExpansion";
inline constexpr const char* IID_ISNReport = "ISNReport";
inline constexpr const char* IID_ISNReportDialog = "ISNReportDialog";
inline constexpr const char* IID_ISNExport = "ISNExport";

// Names of the two exports.
inline constexpr const char* SN_CREATE_INSTANCE = "_CreateInstance";
inline constexpr const char* SN_FREE_INSTANCE = "_FreeInstance";

class ISNUnknown {
public:
    // Writes the pointer of the interface named by name (of this object)
    // to *out and returns S_OK; E_NOINTERFACE, *out untouched, for a name
    // the plug-in does not answer. 0 or more is success.
    virtual int32_t QueryInterface(const char* name, void** out) = 0;  // slot 0

protected:
    ~ISNUnknown() = default;
};

class ISNExpansion {
public:
    // Register / unregister the plug-in in the registry list of installed
    // plug-ins; both return 0.
    virtual int32_t Install() = 0;                                      // slot 0
    virtual int32_t Uninstall() = 0;                                    // slot 1
    // The display name: registry value name and "Отчеты" menu caption.
    virtual const char* getDescription() = 0;                           // slot 2
    virtual const char* getVersion() = 0;                               // slot 3

protected:
    ~ISNExpansion() = default;
};

class ISNReport {
public:
    // The plug-in keeps the pointer and reads the questionnaire only when
    // asked for the report; it stays valid until _FreeInstance returns.
    virtual void loadAnkety(ISNAnkety* ankety) = 0;                     // slot 0
    virtual int32_t Preview() = 0;                                      // slot 1
    virtual int32_t Print() = 0;                                        // slot 2
    virtual int32_t getReport() = 0;                                    // slot 3 (returns 0)

protected:
    ~ISNReport() = default;
};

class ISNReportDialog {
public:
    // Runs the plug-in's modal options dialog; the plug-in uses only the
    // application's main window (the owner of its dialog).
    virtual int32_t Open(QApplication* application) = 0;                // slot 0
    virtual int32_t Close() = 0;                                        // slot 1
    // True from the end of Open until Close.
    virtual bool isDialogOpen() = 0;                                    // slot 2

protected:
    ~ISNReportDialog() = default;
};

struct REPORT_EXPORT;

class ISNExport {
public:
    // Fills one export record for the questionnaire.
    virtual int32_t Export(const ISNAnkety* ankety, REPORT_EXPORT* record) = 0;  // slot 0

protected:
    ~ISNExport() = default;
};

// One row of the Excel export: personal data, anthropometry, the four
// energy-need bounds and 25 daily nutrient totals. Constructed and
// destroyed by the host; a fresh record holds empty texts and zeros.
struct REPORT_EXPORT {
    int32_t NUMBER = 0;
    std::string FIO;
    double BIRTHDATE = 0;
    std::string SEX;
    int32_t HEIGHT = 0;
    float WEIGHT = 0;
    int32_t TALIA = 0;
    int32_t BEDRO = 0;
    int32_t EnergPotrWorkDown = 0;
    int32_t EnergPotrWorkUp = 0;
    int32_t EnergPotrWeekendDown = 0;
    int32_t EnergPotrWeekendUp = 0;
    float CALORIES = 0;
    float PROTEIN = 0;
    float FAT = 0;
    float SFA = 0;
    float PUFA = 0;
    float N6_PUFA = 0;
    float N3_PUFA = 0;
    float CHOL = 0;
    float SUGAR = 0;
    float ADSUG = 0;
    float STARCH = 0;
    float CARBOHYD = 0;
    float CELLULOS = 0;
    float SODIUM = 0;
    float POTASSM = 0;
    float CALCIUM = 0;
    float MAGNESM = 0;
    float PHOSFATZ = 0;
    float IRON = 0;
    float RETINOL = 0;
    float VITAM_B1 = 0;
    float VITAM_B2 = 0;
    float NIACIN = 0;
    float VITAM_C = 0;
    float ETHANOL = 0;
};

// The layout modules built apart agree on (x86-64).
static_assert(sizeof(REPORT_EXPORT) == 216);
static_assert(offsetof(REPORT_EXPORT, FIO) == 8);
static_assert(offsetof(REPORT_EXPORT, BIRTHDATE) == 40);
static_assert(offsetof(REPORT_EXPORT, SEX) == 48);
static_assert(offsetof(REPORT_EXPORT, HEIGHT) == 80);
static_assert(offsetof(REPORT_EXPORT, WEIGHT) == 84);
static_assert(offsetof(REPORT_EXPORT, EnergPotrWorkDown) == 96);
static_assert(offsetof(REPORT_EXPORT, CALORIES) == 112);
static_assert(offsetof(REPORT_EXPORT, ETHANOL) == 208);

// The plug-in's exports.
using SNCreateInstanceFn = void (*)(ISNUnknown** out);
using SNFreeInstanceFn = void (*)(ISNUnknown* object);
