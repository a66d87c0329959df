#pragma once
// The analysis report plug-in "Анализ результатов" (library Brandel): the
// plug-in object and the report it shows. The report has no options
// dialog and no export, so the program shows it through Preview. Preview
// and Print rebuild the analysis tables ANLSRPT and ANLSRPTG for the
// loaded questionnaire in the plug-in folder, chart them on the analysis
// form and preview or print its composite report; with SONARIS_REPORT_PDF
// naming a folder, both write the report there as a PDF instead.
//
// Module state: g_szFolder (the folder of the library) and g_pConnection
// (the plug-in's one connection over it), set by _CreateInstance and
// cleared by _FreeInstance, which also drops the two work tables.
#include <cstdint>
#include <memory>

#include "SNReportPlugin.h"

class TAnalysForm;

class TSNAnalys final : public TSNReportPlugin<TSNAnalys> {
public:
    TSNAnalys();   // "Анализ результатов", version "1.1"
    ~TSNAnalys() = default;

    // Without a questionnaire nothing happens. Otherwise the work tables
    // are rebuilt, the form is filled (LoadForm) and its report previewed
    // (print false; returns when the preview is closed) or printed.
    // Always 0.
    int32_t GenerateAndShow(bool print);
    // The analysis form for the tables of the plug-in folder: both charts
    // filled from the work tables, their ranges set, the patient's header.
    std::unique_ptr<TAnalysForm> LoadForm();
    // Left axis ranges of the two charts.
    void SetupMainFactor(TAnalysForm* form);
    void SetupGroups(TAnalysForm* form);
};

// The report's composite report through the program's one report output:
// the print preview (print false) or the print dialog, or a new PDF file
// "Brandel-<date and time>.pdf" of the folder SONARIS_REPORT_PDF names.
void SNShowAnalysReport(TAnalysForm* form, bool print);
