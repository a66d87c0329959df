/*
 * Builds the full-screen picture viewer and its paging control. TUpDown keeps a position between
 * its minimum and maximum and sends clicked() after each arrow press. TPictureForm copies that
 * position into its current picture number and reloads, so paging and loading share
 * m_nCurrentPicture. Both static entry points check the food number and its picture list, then
 * make a form: ShowPictures loads the first picture into Image1 and runs the dialog modally, while
 * LoadHintPicture only loads into the caller's label and never shows the form. A left click on the
 * picture or the background, or any typed character, rejects the dialog.
 */
#include "PictureUnit.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <cmath>

#include "Definitions.h"

// ------------------------------------------------------------------ TUpDown

TUpDown::TUpDown(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PrevButton = new QToolButton(this);
    PrevButton->setObjectName(QStringLiteral("PrevButton"));
    PrevButton->setText(QStringLiteral("◀"));
    NextButton = new QToolButton(this);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    NextButton->setText(QStringLiteral("▶"));
    // Both arrows get an 18-pixel glyph and grow with the control, which the viewer sizes to a
    // tenth of the screen width.
    for (QToolButton* b : {PrevButton, NextButton}) {
        // Keys go to the form that holds the control, not to the arrows.
        b->setFocusPolicy(Qt::NoFocus);
        QFont arrows = b->font();
        arrows.setPixelSize(18);
        b->setFont(arrows);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(b);
    }
    connect(PrevButton, &QToolButton::clicked, this, [this] { step(-1); });
    connect(NextButton, &QToolButton::clicked, this, [this] { step(+1); });
}

void TUpDown::setMin(int value)
{
    m_nMin = value;
    // Raising the minimum pulls a lower position up to it: position 1 after setMin(3) becomes 3.
    m_nPosition = std::max(m_nPosition, m_nMin);
}

void TUpDown::setMax(int value)
{
    m_nMax = value;
    // Lowering the maximum pulls the position down; the maximum itself may end below the minimum,
    // which setPosition allows for.
    m_nPosition = std::min(m_nPosition, m_nMax);
}

void TUpDown::setPosition(int value)
{
    // The upper bound is never below m_nMin, so std::clamp never gets hi < lo (undefined
    // behaviour); with min 1 and max 0 every position becomes 1.
    m_nPosition = std::clamp(value, m_nMin, std::max(m_nMin, m_nMax));
}

void TUpDown::step(int delta)
{
    setPosition(m_nPosition + delta);   // stops at either end, no wrap-around
    // clicked() is sent even at an end where the position stays put, so the viewer then reloads
    // the same picture.
    emit clicked();
}

// ------------------------------------------------------------- TPictureForm

namespace {

QSize primaryScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the form is laid out for 800 x 600, which gives a scale of exactly
    // 1.0.
    return screen ? screen->geometry().size() : QSize(800, 600);
}

} // namespace

TPictureForm::TPictureForm(QWidget* owner, const std::string& appFolder, int pictureCount,
                           const int32_t* pictureNumbers)
    : TPictureForm(owner, appFolder, pictureCount, pictureNumbers, primaryScreenSize())
{
}

TPictureForm::TPictureForm(QWidget* owner, const std::string& appFolder, int pictureCount,
                           const int32_t* pictureNumbers, QSize screen)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      m_nPictureCount(pictureCount),
      m_nScreenWidth(screen.width()),
      m_nScreenHeight(screen.height()),
      // The product is formed in extended precision and kept as a 32-bit
      // float: 1024 pixels give 1.27999997 rather than 1.28.
      m_fScale(static_cast<float>(static_cast<long double>(screen.width()) * 0.00125L)),
      m_pPictureNumbers(pictureNumbers),
      m_strAppFolder(appFolder)
{
    setObjectName(QStringLiteral("PictureForm"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    // The whole screen, centred on the desktop.
    const int W = m_nScreenWidth, H = m_nScreenHeight;
    // The form takes the given size even when the desktop differs; centring offsets it by half the
    // difference, e.g. a 1024-wide form on a 1280-wide desktop starts 128 pixels in.
    resize(W, H);
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        const QRect desktop = primary->geometry();
        move(desktop.x() + (desktop.width() - W) / 2, desktop.y() + (desktop.height() - H) / 2);
    }

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    // The filter sends left-button releases on the picture to Image1Click.
    Image1->installEventFilter(this);

    UpDown1 = new TUpDown(this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setMin(1);
    UpDown1->setMax(pictureCount);
    UpDown1->setPosition(1);
    // The pager is a tenth of the screen wide, centred, a twelfth of the height above the bottom,
    // at least 24 pixels tall: on 800 x 600 it is 80 x 25 at (360, 550).
    UpDown1->setGeometry(W / 2 - W / 20, H - H / 12, W / 10, std::max(24, H / 24));
    // Hidden only when the count is exactly 1.
    UpDown1->setVisible(pictureCount != 1);

    connect(UpDown1, &TUpDown::clicked, this, &TPictureForm::UpDown1Click);
}

std::string TPictureForm::PicturePath() const
{
    // m_nCurrentPicture is 1-based, so picture 1 reads entry 0; a number 17 gives the file p17.jpg
    // in the album folder.
    return m_strAppFolder + g_AlbumDir + "p" + std::to_string(m_pPictureNumbers[m_nCurrentPicture - 1]) + ".jpg";
}

bool TPictureForm::LoadPicture(QLabel* image)
{
    QImage jpeg;
    if (!jpeg.load(QString::fromStdString(PicturePath()), "JPEG"))
        return false;   // not there or not a JPEG picture: nothing changes
    m_Jpeg = jpeg;
    // A caller's label (the hint panel) gets the picture unscaled; the label's own settings decide
    // how it is drawn.
    if (image) {
        m_Picture = QPixmap::fromImage(m_Jpeg);
        image->setPixmap(m_Picture);
        return true;
    }
    // Scaled by the 32-bit scale, the product taken in extended precision
    // and truncated toward zero; centred with truncating halves.
    const int width = static_cast<int>(std::trunc(static_cast<long double>(m_Jpeg.width()) * m_fScale));
    const int height = static_cast<int>(std::trunc(static_cast<long double>(m_Jpeg.height()) * m_fScale));
    Image1->setGeometry((m_nScreenWidth - width) / 2, (m_nScreenHeight - height) / 2, width, height);
    m_Picture = QPixmap::fromImage(m_Jpeg);
    Image1->setPixmap(m_Picture);
    return true;
}

void TPictureForm::Image1Click()
{
    // A rejected dialog ends the exec() in ShowPictures, whose viewer then goes away with that
    // function's scope.
    reject();
}

void TPictureForm::FormKeyPress(QChar)
{
    reject();
}

void TPictureForm::UpDown1Click()
{
    // The position is already held in 1..count, so with a count of at least 1 the path stays
    // within the list.
    m_nCurrentPicture = UpDown1->Position();
    // A picture that does not load leaves the previous one on the screen.
    LoadPicture();
}

bool TPictureForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only left-button releases on the picture close it; every other event keeps its normal
    // handling.
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Image1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPictureForm::mouseReleaseEvent(QMouseEvent* event)
{
    // A click on the white background outside the picture closes the viewer the same way.
    if (event->button() == Qt::LeftButton)
        Image1Click();
    else
        QDialog::mouseReleaseEvent(event);
}

void TPictureForm::keyPressEvent(QKeyEvent* event)
{
    // A typed character (Enter, Escape and Backspace included) closes the
    // viewer; keys without a character (arrows, Shift) do nothing.
    if (!event->text().isEmpty())
        FormKeyPress(event->text().front());
    else
        QDialog::keyPressEvent(event);
}

void TPictureForm::ShowPictures(QWidget* owner, const std::string& appFolder, int food)
{
    // Food numbers are 1-based indexes into the vocabulary tables.
    if (food < 1 || food > g_ProductCount)
        return;
    const int32_t* pictures = g_PictureLists[food - 1];
    if (!pictures)
        return;
    TPictureForm viewer(owner, appFolder, g_PictureCounts[food - 1], pictures);
    // The first picture must load before anything is shown, so a missing file never opens an empty
    // full-screen window.
    if (!viewer.LoadPicture())
        return;
    // Full screen is added to the window's current state; exec() then blocks until a click or a
    // key rejects the dialog.
    viewer.setWindowState(viewer.windowState() | Qt::WindowFullScreen);
    viewer.exec();
}

bool TPictureForm::LoadHintPicture(QWidget* owner, const std::string& appFolder, int food, QLabel* image)
{
    if (food < 1 || food > g_ProductCount || !g_PictureLists[food - 1])
        return false;
    // This form is never shown; it only builds the path of the first picture and loads it.
    TPictureForm loader(owner, appFolder, g_PictureCounts[food - 1], g_PictureLists[food - 1]);
    return loader.LoadPicture(image);
}
