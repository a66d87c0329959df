/*
 * Builds the self-closing splash window from the program picture shared with the about code, fills
 * its version labels from the given program file, and starts a timer whose first timeout closes
 * it.
 */
#include "Ufmsplash.h"

#include <QLabel>
#include <QTimer>

#include "About.h"

TSplashForm::TSplashForm(const std::string& programFile)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_strProgramFile(programFile)
{
    setObjectName(QStringLiteral("SplashForm"));
    // close() then frees the window, so a pointer to it must not be used after the timeout.
    setAttribute(Qt::WA_DeleteOnClose);
    const about_detail::ProgramPicture picture = about_detail::createProgramPicture(this);
    Image1 = picture.Image1;
    lbVersion = picture.lbVersion;
    lbCopyright = picture.lbCopyright;

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &TSplashForm::Timer1Timer);
    Timer1->start();

    about_detail::centreOnDesktop(this);
    FormCreate();
}

void TSplashForm::FormCreate()
{
    about_detail::fillVersionLabels({Image1, lbVersion, lbCopyright}, m_strProgramFile);
}

void TSplashForm::Timer1Timer()
{
    Timer1->stop();
    close();   // deletes the window (WA_DeleteOnClose)
}

TSplashForm* ShowSplash()
{
    auto* splash = new TSplashForm();
    splash->show();
    // repaint() paints at once, before the event loop runs, so the picture shows while the main
    // window is being built.
    splash->repaint();
    return splash;
}
