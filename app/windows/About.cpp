#include "About.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "platform/version/VersionResource.h"

// ---------------------------------------------------------- TSPVersionInfo

TSPVersionInfo::TSPVersionInfo() : TSPVersionInfo(std::string())
{
}

TSPVersionInfo::TSPVersionInfo(const std::string& programFile)
{
    const std::string path = programFile.empty() ? plat::runningProgramPath() : programFile;
    // With no program path the block and the prefix both stay empty, and every query answers an
    // empty string.
    if (path.empty())
        return;
    m_VersionData = plat::readVersionResource(path);
    ReadTranslation();
}

TSPVersionInfo::TSPVersionInfo(std::vector<uint8_t> versionData) : m_VersionData(std::move(versionData))
{
    ReadTranslation();
}

void TSPVersionInfo::ReadTranslation()
{
    if (m_VersionData.empty())
        return;
    // The first (language, code page) pair; later translations are not
    // looked at. The value is binary: a zero byte in it does not end it.
    const auto translation = plat::VersionResource(m_VersionData).value("\\VarFileInfo\\Translation");
    if (!translation || translation->size() < 4)
        return;
    const uint8_t* p = translation->data();
    // Each value is a little-endian 16-bit word: bytes 19 04 give 0x0419.
    const unsigned language = p[0] | p[1] << 8;
    const unsigned codePage = p[2] | p[3] << 8;
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Each word becomes four hexadecimal digits, most significant first. Language 0x0419 and code
    // page 0x04e3 give "041904e3", the shape of the path shown in the header.
    for (unsigned word : {language, codePage})
        for (int shift = 12; shift >= 0; shift -= 4)
            hex += digits[(word >> shift) & 0xF];
    m_strStringPrefix = "\\StringFileInfo\\" + hex + "\\";
}

std::string TSPVersionInfo::getValue(const std::string& subBlock) const
{
    if (m_VersionData.empty())
        return {};
    // Each query parses the stored block anew; a path that is not there gives an empty string.
    return plat::VersionResource(m_VersionData).text(subBlock).value_or(std::string());
}

std::string TSPVersionInfo::getProductVersion() const
{
    // With an empty prefix, when no translation was found, this looks up the bare name
    // "ProductVersion" and so answers empty.
    return getValue(m_strStringPrefix + "ProductVersion");
}

std::string TSPVersionInfo::getLegalCopyright() const
{
    return getValue(m_strStringPrefix + "LegalCopyright");
}

// ------------------------------------------------ the picture with labels

namespace about_detail {

ProgramPicture createProgramPicture(QWidget* form)
{
    ProgramPicture p;
    p.Image1 = new QLabel(form);
    p.Image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap picture(QStringLiteral(":/Sonaris.png"));
    p.Image1->setPixmap(picture);
    // The picture sits in the form's top-left corner at its own size. A missing resource gives a
    // null pixmap and a zero-sized label.
    p.Image1->setGeometry(0, 0, picture.width(), picture.height());

    // Both labels sit on the white strip along the picture's bottom.
    QPalette white = form->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);

    p.lbVersion = new QLabel(form);
    p.lbVersion->setObjectName(QStringLiteral("lbVersion"));
    // With automatic filling the label paints its palette's Window colour, so the white backing is
    // drawn behind the text.
    p.lbVersion->setAutoFillBackground(true);
    p.lbVersion->setPalette(white);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(13);
    p.lbVersion->setFont(tahoma);
    // Fixed positions in the form's own pixels, measured from the picture's top-left corner.
    p.lbVersion->setGeometry(16, 212, 200, 17);

    p.lbCopyright = new QLabel(form);
    p.lbCopyright->setObjectName(QStringLiteral("lbCopyright"));
    p.lbCopyright->setAutoFillBackground(true);
    p.lbCopyright->setPalette(white);
    p.lbCopyright->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont times(QStringLiteral("Times New Roman"));
    times.setPixelSize(13);
    p.lbCopyright->setFont(times);
    p.lbCopyright->setGeometry(231, 238, 220, 17);

    // The form takes the picture's size.
    form->setFixedSize(picture.isNull() ? QSize(467, 263) : picture.size());
    return p;
}

void fillVersionLabels(const ProgramPicture& picture, const std::string& programFile)
{
    const TSPVersionInfo info(programFile);
    // The prefix is added even when the version is empty, which leaves "Версия " alone.
    picture.lbVersion->setText(QString::fromStdString("Версия " + info.getProductVersion()));
    picture.lbCopyright->setText(QString::fromStdString(info.getLegalCopyright()));
}

void centreOnDesktop(QWidget* form)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        // Integer halves of the spare width and height, offset by the screen's origin so a screen
        // not at 0,0 still centres the form. With no primary screen the form stays where it is.
        form->move(desktop.x() + (desktop.width() - form->width()) / 2,
                   desktop.y() + (desktop.height() - form->height()) / 2);
    }
}

} // namespace about_detail

// -------------------------------------------------------------- TAboutForm

TAboutForm::TAboutForm(QWidget* owner, const std::string& programFile)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_strProgramFile(programFile)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе..."));
    // The labels are made first because FormCreate, called at the end of the constructor, writes
    // their texts.
    const about_detail::ProgramPicture picture = about_detail::createProgramPicture(this);
    Image1 = picture.Image1;
    lbVersion = picture.lbVersion;
    lbCopyright = picture.lbCopyright;

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(16, 233, 75, 25);
    Button1->setDefault(true);
    // Button1Click accepts the dialog, which ends exec().
    connect(Button1, &QPushButton::clicked, this, &TAboutForm::Button1Click);

    about_detail::centreOnDesktop(this);
    FormCreate();
}

void TAboutForm::FormCreate()
{
    // The three label pointers are bundled back into a ProgramPicture, so the same filler serves
    // both the about box and the splash window.
    about_detail::fillVersionLabels({Image1, lbVersion, lbCopyright}, m_strProgramFile);
}

void TAboutForm::Button1Click()
{
    accept();
}
