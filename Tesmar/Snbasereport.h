#pragma once
// The base report plug-in object ("Базовый отчет"). It answers all four
// interface names of the plug-in contract: the registration operations,
// the report (fed into the base report server, which lays it out and
// previews or prints it), the options dialog and the export record.
//
// The object's primary table (ISNUnknown) lists every operation in this
// order: QueryInterface, Install, Uninstall, getDescription, getVersion,
// loadAnkety, Preview, Print, getReport, Open, Close, isDialogOpen, Export;
// the other four interface pointers lead to the same operations.
//
// Report generation: the work tables REPORT, CHEMRPT and BRFREQ are built
// by the first Preview or Print of an instance and again after the options
// dialog changes the standard (m_bTablesBuilt); ANLSRPT and ANLSRPTG are
// rebuilt for every Preview or Print. Every value and row is sent to the
// server again each time.
#include <QPointer>
#include <cstdint>
#include <string>

#include "ISNExpansion.h"
#include "SNReportPlugin.h"

class ISNBaseReport;
class QWidget;
class TBaseForm;

class TSNBaseReport final : public TSNReportPlugin<TSNBaseReport>,
                            public ISNReportDialog,
                            public ISNExport {
public:
    TSNBaseReport();   // "Базовый отчет", version "2.0"
    ~TSNBaseReport();
    TSNBaseReport(const TSNBaseReport&) = delete;
    TSNBaseReport& operator=(const TSNBaseReport&) = delete;

    // Beside "ISNExpansion" and "ISNReport": "ISNReportDialog", "ISNExport".
    void* FindInterface(const char* name);

    // Shows the options dialog modally, owned by the application's main
    // window; it stays (hidden) until Close. Returns 0.
    int32_t Open(QApplication* application) override;
    // Disposes of the dialog: 0, or 1 when there is none.
    int32_t Close() override;
    bool isDialogOpen() override;

    // Fills the record for the questionnaire (a null one gives empty texts
    // and zeros); always 0.
    int32_t Export(const ISNAnkety* ankety, REPORT_EXPORT* record) override;

    // Pushes the questionnaire's values and the work tables' rows into the
    // server (none when there is no server); false without a questionnaire.
    bool Generate();
    // Generate, the include flags, then the server's Print or Preview
    // (Preview and Print); always 0.
    int32_t GenerateAndShow(bool print);

    // True from the end of Open until Close.
    bool m_bDialogOpen = false;
    // The options dialog, from the first Open until Close.
    QPointer<TBaseForm> m_pBaseForm;
    // REPORT, CHEMRPT and BRFREQ are up to date.
    bool m_bTablesBuilt = false;
    // The sections the report includes (set by the dialog).
    bool m_bShowAntropometry = true;
    bool m_bShowEnergy = true;
    bool m_bShowFood = true;
    bool m_bShowFrequency = true;
    bool m_bShowChemistry = true;
    bool m_bShowAnalys = true;
    // Title of the standard to compare the foods with; "" = none.
    std::string m_strStandard;

private:
    void SendPersonalValues(ISNBaseReport* server);
    void SendFoods(ISNBaseReport* server);
    void SendFrequencies(ISNBaseReport* server);
    void SendNutrients(ISNBaseReport* server);
    void SendAnalysis(ISNBaseReport* server);
};

// The window that owns the plug-in's dialog: the application's active
// window, else its first visible main window; null when there is none.
QWidget* SNMainWindow(QApplication* application);
