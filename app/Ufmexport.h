#pragma once
// The small progress window of the Excel export, and the export itself:
// for every questionnaire of the main window's list, in the list's order,
// the base report plug-in fills an export record that the writer puts into
// the workbook. A click on "Отмена" stops the run after the questionnaire
// in progress; the workbook is then discarded instead of shown.
#include <QWidget>

class ISNAnketyBase;
class QCloseEvent;
class QProgressBar;
class QPushButton;
class TMainForm;

class TExportForm : public QWidget {
    Q_OBJECT
public:
    // owner: the main window that made it; its list and store are read
    // while the export runs.
    explicit TExportForm(TMainForm* owner);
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
    TMainForm* m_pMainForm;
    ISNAnketyBase* m_pBase = nullptr;
    bool m_bCancel = false;
    bool m_bRunning = false;
};
