#pragma once
// The program's main window. It owns the questionnaire store and the
// questionnaire being edited, and shows either the list of the open
// database's questionnaires or the three-page questionnaire editor. Its
// menus and tool bar start the commands on databases and questionnaires,
// the reports, the view settings, the import, the export and the help.
#include <memory>
#include <string>

#include <QMainWindow>

#include "Snankety.h"
#include "Ufmexport.h"

class QAction;
class QCloseEvent;
class QFrame;
class QLabel;
class QMenu;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;
class TAnketySelectForm;
class TCommonFrm;
class TFizAktiv;
class TFoodPage;
class TFormLoadXML;
class TFormXMLOption;
class THelpForm;
class TSNAnketyBase;
struct TViewMenu;

namespace plat {
class FileDialog;
}

class TMainForm : public QMainWindow, public IExportSource {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Components ----
    QMenuBar* MainMenu1;
    QMenu* N1;                 // "База данных"
    QAction* MenuNew;
    QAction* MenuNewAnkety;
    QAction* MenuOpen;
    QAction* MenuOpenXML;
    QAction* MenuSave;
    QAction* MenuClose;
    QMenu* MenuExport;         // "Экспорт"
    QAction* ChemExportMenu;
    QAction* MenuXMLOption;
    QAction* MenuExit;
    QMenu* MenuView1;          // "Вид"
    QAction* MenuViewToolBar;
    QAction* MenuViewHint;
    QAction* MenuGoToPic;
    QAction* MenuShowPic;
    QMenu* ReportMenu;         // "Отчеты"
    QMenu* N2;                 // "Помощь"
    QAction* N8;
    QAction* N9;

    QWidget* ControlBar1;
    QToolBar* ListViewToolBar;
    QToolButton* LVTB_New;
    QToolButton* LVTB_Edit;
    QToolButton* LVTB_Del;
    QToolButton* LVTB_Save;
    QToolButton* LVTB_BaseReport;
    QToolButton* LVTB_AnketySelect;

    QStatusBar* StatusBar1;
    QLabel* StatusPanel0;      // the status bar's one panel

    QFrame* Panel101;
    QTabWidget* PageControl1;
    QWidget* TabSheet5;        // "Общая информациия"
    QWidget* TabSheet3;        // "Физическая активность"
    QWidget* TabSheet4;        // "Частота потребления пищи"
    TCommonFrm* CommonFrame;
    TFizAktiv* FizAktivFrame;
    // The food-frequency page; it keeps its own position (current group,
    // row and food) and writes the answers straight into m_Ankety.
    TFoodPage* FoodPage;

    plat::FileDialog* OpenDialog1;
    plat::FileDialog* SaveDialog1;

    QMenu* PopupMenu1;
    QAction* MenuItem1;        // "Новая анкета"
    QAction* MenuItem2;        // "Редактировать"
    QAction* MenuItem3;        // "Удалить"
    QAction* N5;               // "Базовый отчет", Tag 1
    QAction* MenuItem5;        // "Анализ результатов", Tag 2

    // ---- State of the window ----
    std::string m_strAppFolder;          // base folder, ends in "/"
    std::string m_strFileName;           // the open questionnaire table; empty without one
    TAnketySelectForm* m_pAnketySelect = nullptr;
    std::unique_ptr<TSNAnketyBase> m_pBase;
    bool m_bSaved = true;                // nothing to save; LVTB_Save enabled exactly when false
    bool m_bNewAnkety = false;           // never stored: saving inserts
    TSNAnkety m_Ankety;                  // the questionnaire in the editor
    bool m_bEditMode = false;            // the editor is shown
    // The weight hints could not be loaded: the program ends instead of
    // entering its message loop.
    bool m_bTerminate = false;

    // ---- Operations of the window ----
    void FormCreate();
    void FormCanResize();
    // The close rule; false when the close is abandoned.
    bool FormClose();

    void ShowClosedBase();
    void ShowOpenedBase();
    void ShowList();
    void ShowEditor();
    void UpdateCaption(const std::string& path);

    // ---- Questionnaire editing commands ----
    int AskSaveChanges();
    bool SaveAnkety();
    bool ValidateAnkety();
    bool InsertAnkety();
    bool UpdateAnkety();
    void ClearAnkety();
    void ShowAnkety();

    // ---- Personal-data page ----
    void AnketyChange(QObject* sender);
    void EnterPress(QObject* sender, int key);
    void CommonFramebtnNextClick();
    bool ApplyPersonalData();
    bool ApplyAntropometry();

    // ---- Physical-activity page ----
    void Frame21btnNextClick();
    void ApplyPhisicActivity();

    // ---- Handlers ----
    void N1Click();
    void MenuNewClick();
    void MenuOpenClick();
    void MenuCloseClick();
    void MenuSaveClick();
    void MenuExitClick();
    void ToolNewClick();
    void LVTB_NewClick();
    void LVTB_EditClick();
    void LVTB_DelClick();
    void LVTB_SaveClick();
    void LVTB_AnketySelectClick();
    void N8Click();
    void N9Click();
    void MenuOpenXMLClick();
    void MenuXMLOptionClick();

    // ---- View settings ----
    void ReadViewSettings();
    void ApplyViewSettings();
    void WriteViewSettings();
    void MenuViewToolBarClick();
    void MenuViewHintClick();
    void MenuGoToPicClick();
    void MenuShowPicClick();

    // ---- Food page ----
    // The picture viewer for the current food.
    void ShowPictures();

    // ---- Reports ----
    void BuildReportMenu();
    void ReportMenuItemClick(QAction* item);
    void LVTB_ReportClick(QObject* sender);

    // ---- Export ----
    // "Потребности в энергии и химический состав по всем анкетам в базе":
    // with a database open and at least one questionnaire in the list, runs
    // the Excel export in a progress window owned by the window.
    void ChemExportMenuClick();

    // The help window, made at the first "Справка"; null before.
    THelpForm* m_pHelp = nullptr;
    // The import and exchange-settings dialogs, made at their first use
    // and kept; null before.
    TFormLoadXML* m_pLoadXML = nullptr;
    TFormXMLOption* m_pXMLOption = nullptr;

    // The file of that name, found without regard to the letter case of its
    // name (table files are); empty when there is none.
    static std::string existingTableFile(const std::string& fileName);
    // The folder part of a file name, with its trailing "/".
    static std::string folderOf(const std::string& fileName);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the export reads: m_strFileName, m_strAppFolder and the list.
    std::string exportDatabaseName() const override;
    std::string exportBaseFolder() const override;
    int exportRowCount() const override;
    int32_t exportRowId(int row) const override;
    std::string exportRowName(int row) const override;

    TViewMenu viewMenu() const;
    // Runs the named report on the questionnaire of the editor, or on the
    // one selected in the list.
    void runReportOnChoice(const std::string& name);
    void createMenus();
    void createToolBar();
    void createClientArea();
    void setModified();
    void setSaved();
    // Shows the next page of the editor with the focus on its first control.
    void showNextPage();
    void dropDeclinedChanges();
    // A portion being typed on the food page reaches the questionnaire (and
    // marks it modified) before a command saves it, reports on it or
    // leaves the editor, not afterwards when the hidden page lets go of the
    // focus.
    void settleEditor();
    // Asks before unsaved changes are dropped: false when the command must
    // end (Cancel, or Yes with a failing save).
    bool AskBeforeDroppingChanges();
    void deleteList();
    // One of the nine input controls of the personal-data page, whose Enter
    // key moves the focus on.
    bool isEnterField(const QObject* object) const;
    // The food page shows the answer of its current food anew (after a
    // questionnaire has been loaded into m_Ankety).
    void refreshFoodPage();
};
