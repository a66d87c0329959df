#pragma once
// The help window: shows the program's HTML help. The help is a folder of
// pages under "Help/" of the base folder with its start page "index.html";
// the window is asked for the help file name of the vocabulary
// ("Help/Sonaris.chm") and shows the start page of that file's folder.
#include <string>

#include <QWidget>

class QTextBrowser;

class THelpForm : public QWidget {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* owner);

    QTextBrowser* HelpBrowser;

    // The start page for a help file name: "index.html" in its folder.
    static std::string startPageFor(const std::string& helpFile);

    // Shows the window centred over its owner's window, or raises it where
    // it is when it is open already. Escape closes it.
    void showOverOwner();

    // Shows the start page for the help file name; false when it is not
    // there (the window then says so in place of the page).
    bool openHelp(const std::string& helpFile);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
