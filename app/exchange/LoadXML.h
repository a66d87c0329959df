#pragma once
// The XML import: a folder of XML files from the external health-record
// system, one patient visit each, becomes a fresh questionnaire database
// "anketa.dbf" in that folder. Each file gives the personal data, the
// visit GUID and four body measurements of one questionnaire; activity and
// food answers are filled in later in the editor.
//
// The import replaces the folder's "anketa.dbf" whole and stops at the
// first error (a file that is not XML or lacks the expected structure);
// the files before it stay imported. The error reaches the application's
// error box; the dialog closes with OK all the same, so the main window
// opens the new database with the rows inserted so far.
#include <string>

#include <QDialog>

#include "ISNAnkety.h"
#include "platform/xml/XmlDocument.h"

// The database an import builds in the input folder.
inline const std::string g_XMLImportTable = "anketa";
inline const std::string g_XMLImportFile = "anketa.dbf";

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TSNAnketyBase;

// Reads the questionnaire of one visit file held in the document into the
// questionnaire, through its setters (whose results are not looked at):
// full name, case-record number, birth date and sex of the patient, the
// visit GUID, then height, weight, hip and waist. A missing named element
// reads as an empty text; a missing element where the layout of the file
// expects the first child of an element raises plat::XmlError naming the
// source and the place.
void ReadXMLAnkety(const plat::XmlDocument& document, ISNAnkety* ankety, const std::string& source);

// The birth date text of the files ("1970-05-31", anything after the
// tenth character ignored; characters counted from 1: 1-4 year, 6-7
// month, 9-10 day) rebuilt as the full-year date text that the birth date
// setter reads under the current settings ("31.05.1970" under the Russian
// ones). Pieces that are not numbers of a real day give the empty text,
// which the setter refuses.
std::string RebuildXMLDate(const std::string& text);

// The listed name of a visit file whose name is the given bytes: the bytes
// themselves when they are UTF-8, else read as Windows-1251.
std::string displayedFileName(const std::string& bytes);

class TFormLoadXML : public QDialog {
    Q_OBJECT
public:
    // Made with the main window as owner and its questionnaire store, which
    // the import uses. Reads the exchange settings file for the folder and
    // lists its files; raises the error when the settings cannot be read,
    // and no dialog exists then.
    TFormLoadXML(QWidget* owner, TSNAnketyBase* base);

    QLabel* Label1;                 // "Каталог XML документов"
    QLineEdit* EditFolder;          // the input folder, ending in "/"
    QPushButton* ButtonOpen;        // "Считать файлы"
    QListWidget* ListBoxXMLFile;    // the files to import, in listing order
    QPushButton* ButtonProcess;     // "Обработать", closes with OK
    plat::XmlDocument xmlDocument;  // the settings file, then each input file

    void FormCreate();
    // Lists the folder's "*.XML" files (any letter case), as the file
    // system reports them. Each entry keeps the name's bytes, so that a
    // name that is not UTF-8 opens all the same.
    void ButtonOpenClick();
    // Imports the listed files into a new "anketa.dbf" of the folder; the
    // dialog closes with OK also when that fails.
    void ButtonProcessClick();

private:
    // The name of list entry index as its file is named on disk (the bytes
    // the listing found; the shown text for an entry added otherwise).
    std::string listedFileName(int index) const;

    TSNAnketyBase* m_pBase;
};
