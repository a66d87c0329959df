#include "Application.h"

#include <QApplication>
#include <QLabel>

#include "platform/core/FormatSettings.h"
#include "platform/ui/MessageBox.h"

int runVelmar(int argc, char** argv)
{
    QApplication app(argc, argv);
    plat::loadFormatSettingsFromLocale();
    plat::setApplicationTitle("Сонарис");
    QApplication::setApplicationName(QStringLiteral("Сонарис"));
    // The main window is not built yet; show the program's name so ./run
    // has something to start.
    QLabel label(QStringLiteral("Сонарис: главное окно ещё не готово."));
    label.setWindowTitle(QStringLiteral("Сонарис"));
    label.resize(420, 120);
    label.show();
    return app.exec();
}
