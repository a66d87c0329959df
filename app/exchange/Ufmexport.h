#pragma once
// The small progress window of the Excel export, and the export itself:
// for every questionnaire of the main window's list, in the list's order,
// the base report plug-in fills an export record that the writer puts into
// the workbook. A click on "Отмена" stops the run after the questionnaire
// in progress; the workbook is then discarded instead of shown.
#include <cstdint>
#include <string>

#include <QWidget>
#include <vector>

#include "Snexportchem.h"

class ISNAnketyBase;
class ISNExport;
struct REPORT_EXPORT;
class QCloseEvent;
class QProgressBar;
class QPushButton;

// What the export reads from the window that starts it, anew after every
// questionnaire: the open database, the base folder holding the workbook
// template, and the questionnaires of its list in the list's order.
class IExportSource {
public:
    // The full path of the open database file.
    virtual std::string exportDatabaseName() const = 0;
    // The base folder, ending in "/".
    virtual std::string exportBaseFolder() const = 0;
    // The rows of the list (0 without a list) and the questionnaire ID of
    // one (0 for a row without one).
    virtual int exportRowCount() const = 0;
    virtual int32_t exportRowId(int row) const = 0;
    // The full name a row of the list shows, to name a questionnaire that
    // cannot be read.
    virtual std::string exportRowName(int row) const
    {
        (void)row;
        return {};
    }

protected:
    ~IExportSource() = default;
};

class TExportForm : public QWidget {
    Q_OBJECT
public:
    // owner: the main window that made it; source: what it reads while the
    // export runs, which must outlive the form.
    TExportForm(QWidget* owner, const IExportSource& source);
    ~TExportForm() override;

    QProgressBar* ProgressBar1;
    QPushButton* CancelButton;

    // The store the questionnaires are loaded from.
    void setBase(ISNAnketyBase* base);
    // Shows the window, exports every questionnaire of the list and hides
    // the window again (also when an error stops the run; the error goes
    // on to the caller).
    void Run();
    // Sets the cancel flag; the run sees it after the current row.
    void CancelButtonClick();

    bool isCancelled() const { return m_bCancel; }

protected:
    // The window has no close box; a close asked by the system while the
    // export runs is refused.
    void closeEvent(QCloseEvent* event) override;

private:
    // A questionnaire written without its figures, and why.
    struct MissingFigures {
        int row;            // the running number of its row
        std::string name;
        int32_t number;     // case-record number, 0 when unknown
        std::string why;
    };
    // Loads one questionnaire and has the plug-in fill its record; says
    // what of the row can be written, and why figures are missing.
    TSNExportChem::Row ExportOne(int32_t id, ISNExport* exporter, REPORT_EXPORT& record, std::string& why);
    static std::string MissingFiguresText(const std::vector<MissingFigures>& missing);

    const IExportSource& m_Source;
    ISNAnketyBase* m_pBase = nullptr;
    bool m_bCancel = false;
    bool m_bRunning = false;
};
