#pragma once
// The options dialog of the base report ("Базовый отчет"): which sections
// the report includes and which standard the foods are compared with;
// "Просмотр..." previews the report and leaves the dialog open, "Печать"
// prints it and closes the dialog, "Закрыть" closes it. The dialog always
// starts with every section ticked and no standard; the plug-in object
// takes the dialog's state at each preview or print.
#include <QDialog>

class ISNAnkety;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class TSNBaseReport;

class TBaseForm : public QDialog {
public:
    // owner: the host's main window (may be null).
    TBaseForm(QWidget* owner, TSNBaseReport* report, ISNAnkety* ankety);

    // Fills the list of standards from the table standart; an error is
    // shown in the error box and the dialog opens all the same.
    void FormCreate();
    // The TITLE of every row of standart, in table order; no item chosen,
    // the text left empty. Database errors propagate.
    void LoadStandards();
    // Hands the settings to the plug-in object, then prints (Sender named
    // "PrintButton") and closes, or previews and stays open. An error is
    // shown in the error box; the dialog stays open with its settings.
    void PreviewOrPrintButtonClick(QObject* Sender);
    // The standard text changed: the next preview or print rebuilds the
    // report's work tables.
    void OnChangeSettings();
    void CloseButtonClick();

    TSNBaseReport* m_pReport;

    QGroupBox* GroupBox1;
    QCheckBox* AntrCheckBox;
    QCheckBox* EnrgEvalCheckBox;
    QCheckBox* FoodCheckBox;
    QCheckBox* FreqCheckBox;
    QCheckBox* ChemCheckBox;
    QCheckBox* cbShowAnalys;
    QGroupBox* GroupBox2;
    QComboBox* StandartComboBox;
    QPushButton* PreviewButton;
    QPushButton* PrintButton;
    QPushButton* CloseButton;
};
