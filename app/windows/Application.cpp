#include "Application.h"

#include <QLibraryInfo>
#include <QTranslator>

#include "Definitions.h"
#include "Main.h"
#include "Ufmsplash.h"
#include "platform/core/Errors.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/ErrorBox.h"
#include "platform/ui/KeyboardConventions.h"
#include "platform/ui/MessageBox.h"

VelmarApplication::VelmarApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    plat::installKeyboardConventions(*this);
}

bool VelmarApplication::notify(QObject* receiver, QEvent* event)
{
    return plat::deliverShowingErrors([&] { return QApplication::notify(receiver, event); });
}

bool installRussianTranslations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

int runVelmar(int argc, char** argv)
{
    VelmarApplication app(argc, argv);
    // An error that leaves the start itself is shown by the error box and
    // ends the program.
    try {
        plat::loadFormatSettingsFromLocale();
        plat::setApplicationTitle(g_AppTitle);
        QApplication::setApplicationName(QString::fromStdString(g_AppTitle));
        installRussianTranslations(app);

        ShowSplash();
        TMainForm mainForm;
        mainForm.FormCreate();
        // The hints could not be loaded: the box has been shown, and the
        // program ends where the message loop would start.
        if (mainForm.m_bTerminate)
            return 0;
        mainForm.show();
        return app.exec();
    } catch (const std::exception& e) {
        plat::showException(e);
    }
    return 0;
}
