#pragma once
// The splash window: the program's picture with its version and copyright,
// shown while the program starts. It closes and deletes itself when its
// timer fires (3 seconds; the timer runs only while window messages are
// processed, so the window also stays until the main window is up).
#include <string>

#include <QWidget>

class QLabel;
class QTimer;

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    // programFile: the file whose version block is shown; empty for the
    // running program. Made without an owner; deletes itself.
    explicit TSplashForm(const std::string& programFile = {});

    QLabel* Image1;
    QLabel* lbVersion;
    QLabel* lbCopyright;
    QTimer* Timer1;

    void FormCreate();
    void Timer1Timer();

private:
    std::string m_strProgramFile;
};

// The entry point's part: creates the splash window, shows it and paints
// its picture at once, before the main window is created.
TSplashForm* ShowSplash();
