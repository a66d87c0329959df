#pragma once
// The patient report plug-in "Отчет пациента" (library Corvina). For the
// questionnaire it is given it checks for under-reporting, computes the
// patient's values, the food-group deviations and the eight illness
// risks, feeds them to the patient report server (Lumeto) and asks it to
// preview or print, and writes the result file for the external
// health-record system.
#include <memory>
#include <vector>

#include "ISNExpansion.h"
#include "SNReportPlugin.h"

class ISNLumeto;
class TDataModule1;

// The plug-in object's own table, which it hands out under the name
// "ISNReportEx": every operation of the contract in one interface.
class ISNReportEx : public ISNUnknown {
public:
    virtual int32_t Install() = 0;
    virtual int32_t Uninstall() = 0;
    virtual const char* getDescription() = 0;
    virtual const char* getVersion() = 0;
    virtual void loadAnkety(ISNAnkety* ankety) = 0;
    virtual int32_t Preview() = 0;
    virtual int32_t Print() = 0;
    virtual int32_t getReport() = 0;

protected:
    ~ISNReportEx() = default;
};

inline constexpr const char* IID_ISNReportEx = "ISNReportEx";

// The display name of the plug-in.
inline constexpr const char* g_PatientReportName = "Отчет пациента";
// The report server's library, in the plug-in folder.
inline constexpr const char* g_LumetoLibrary = "Lumeto.so";

class TSNPatient final : public TSNReportPlugin<TSNPatient, ISNReportEx> {
public:
    TSNPatient();   // g_PatientReportName, version "1.0"
    ~TSNPatient();
    TSNPatient(const TSNPatient&) = delete;
    TSNPatient& operator=(const TSNPatient&) = delete;

    // Beside "ISNExpansion" and "ISNReport": "ISNReportEx".
    void* FindInterface(const char* name);
    // Register / unregister the plug-in in the registry list and start
    // "regsvr32 [/u] /s Lumeto.so" in the plug-in folder, without waiting.
    int32_t Install() override;
    int32_t Uninstall() override;
    // Preview (false) and Print (true): 0 when the report was handed to
    // the server; E_FAIL when the server cannot be created (after a
    // message box), when the operator abandons the report at the
    // under-reporting warning, or without a questionnaire. Errors of the
    // preparation pass to the caller.
    int32_t GenerateAndShow(bool print);

    // Feeds the server in the order it expects; false when the report is
    // abandoned (nothing sent).
    bool Prepare(ISNLumeto* server);
    // The under-reporting dialogue: 0 intake not below the expenditure or
    // a weight-loss diet; 1 under-reported answers kept; -1 the operator
    // goes back to check the answers.
    int Filter();
    // The food groups' grams eaten, standard grams and deviations.
    void CalcGroups();
    void CalcGraphic(ISNLumeto* server);
    // The eight risks, sent to the server and written to the result file.
    void CalcRisk(ISNLumeto* server);

    std::vector<float> m_vStandard;
    std::vector<float> m_vConsumed;
    std::vector<int32_t> m_vDeviation;
    std::unique_ptr<TDataModule1> m_pDataModule;
};

// Starts "regsvr32 <arguments>" of the installation (the program beside
// the plug-in folder) with the plug-in folder as the working folder, and
// does not wait for it. False when it could not be started.
bool SNStartRegSvr32(const std::vector<std::string>& arguments);
