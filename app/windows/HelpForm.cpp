/*
 * A top-level help window that owns one text browser and shows the HTML start page found in the
 * folder of a given help file name. openHelp derives the page with startPageFor and loads it or
 * shows an error text. showOverOwner places the window and raises it, and keyPressEvent lets a
 * bare Escape close it.
 */
#include "HelpForm.h"

#include <QKeyEvent>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "Definitions.h"

THelpForm::THelpForm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QString::fromStdString(g_AppTitle + " - Справка"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    HelpBrowser = new QTextBrowser(this);
    HelpBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    HelpBrowser->setOpenLinks(true);
    // Links to outside pages go to the system's browser; links to local pages open in this window.
    HelpBrowser->setOpenExternalLinks(true);
    layout->addWidget(HelpBrowser);
    resize(760, 600);
}

void THelpForm::keyPressEvent(QKeyEvent* event)
{
    // The page passes on the keys it has no use for; Escape closes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void THelpForm::showOverOwner()
{
    // A window already open stays where the operator put it.
    if (!isVisible()) {
        if (QWidget* owner = parentWidget()) {
            QRect place = frameGeometry();
            // The window is centred on the frame of the owner's top-level window rather than on
            // the owner widget itself.
            place.moveCenter(owner->window()->frameGeometry().center());
            move(place.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
}

std::string THelpForm::startPageFor(const std::string& helpFile)
{
    // Without a slash the start page is a bare "index.html", relative to the current folder.
    // "Help/Sonaris.chm" gives "Help/index.html".
    const std::string::size_type slash = helpFile.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : helpFile.substr(0, slash + 1);
    return folder + "index.html";
}

bool THelpForm::openHelp(const std::string& helpFile)
{
    const QString page = QString::fromStdString(startPageFor(helpFile));
    if (!QFileInfo(page).isFile()) {
        // The source is cleared first so that the last page does not stay behind the error text.
        HelpBrowser->setSource(QUrl());
        HelpBrowser->setPlainText(QStringLiteral("Не удается открыть файл справки %1.").arg(page));
        return false;
    }
    HelpBrowser->setSource(QUrl::fromLocalFile(page));
    return true;
}
