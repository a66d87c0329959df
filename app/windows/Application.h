#pragma once
// The program's entry point and its application object, kept out of
// main() so tests can reach them.
#include <QApplication>

class QCoreApplication;

// The application object: an error that leaves an event handler is shown
// by the standard error box (its text, caption "Сонарис", stop icon) and
// the message loop goes on. Its windows follow the keyboard conventions of
// platform/ui/KeyboardConventions.h.
class VelmarApplication : public QApplication {
public:
    VelmarApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Installs Qt's own Russian texts (the standard buttons of message boxes
// and dialogs: "Да", "Нет", "Отмена"). False when the translation file is
// not found; the program then shows Qt's English texts.
bool installRussianTranslations(QCoreApplication& app);

int runVelmar(int argc, char** argv);
