#pragma once
// The exchange settings dialog "Настройки обмена": the input and output
// folders and the system's identifier of the file "velmar.exe.con" in the
// current folder. The edits are refilled from the file each time the
// dialog is shown; "Сохранить" writes the three texts as typed into the
// document read then and saves it whole. Closing the window by its close
// box ends the dialog without saving.
#include <QDialog>

#include "platform/xml/XmlDocument.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

class TFormXMLOption : public QDialog {
    Q_OBJECT
public:
    explicit TFormXMLOption(QWidget* owner);

    QLabel* Label1;          // "Входящий каталог"
    QLineEdit* EditInput;
    QLabel* Label2;          // "Исходящий каталог"
    QLineEdit* EditOutput;
    QLabel* Label3;          // "GUID системы"
    QLineEdit* EditGUID;
    QPushButton* ButtonOK;   // "Сохранить", closes with OK
    plat::XmlDocument xmlDocument;

    // Loads the settings file and shows its three settings. An error (no
    // file, a missing attribute) leaves the edits that follow as they were.
    void FormActivate();
    // Stores the edits' texts into the loaded document and saves it; the
    // dialog closes with OK even when that fails.
    void ButtonOKClick();

protected:
    // Each showing activates the form once it is up.
    void showEvent(QShowEvent* event) override;
};
