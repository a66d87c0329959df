/*
 * Builds the first editor page's frame in code: a sunken panel holding a grid of captioned fields
 * under two bold headings. Each control gets an object name, a Tag and a place in the tab order.
 * Two static helpers serve the birth-date field: one builds the input mask for the date separator
 * and order, the other turns a stored date into text that fills that mask. The constructor reads
 * the format settings once, so the mask does not follow later changes to them.
 */
#include "CommonFrame.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/Tag.h"
#include "platform/ui/TypingLimit.h"

namespace {

// Gives the widget the object name passed as Latin-1 text and returns it, so that creating and
// naming stay one expression.
template <class T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

QString TCommonFrm::birthDateMask(char dateSeparator, bool yearFirst)
{
    // Qt's mask letters: "0" an optional digit, "9" a required one; every
    // separator is escaped so that it stays a literal whatever it is.
    const QString sep = QStringLiteral("\\") + QChar::fromLatin1(dateSeparator);
    if (yearFirst)
        return QStringLiteral("9999") + sep + QStringLiteral("09") + sep + QStringLiteral("09;_");
    // Example: with '.' and day first the mask is 09\.09\.9999;_, and with year first
    // 9999\.09\.09;_; the part after ';' makes '_' the character shown in empty places.
    return QStringLiteral("09") + sep + QStringLiteral("09") + sep + QStringLiteral("9999;_");
}

QString TCommonFrm::birthDateText(double date)
{
    // Any value from 0 up to, but not including, 1 is day 0 with at most a time part, which stands
    // for a birth date that was never entered.
    if (date >= 0 && date < 1)
        return QString();
    const char* pattern = "dd/mm/yyyy";
    // Only the order of the parts changes; DMY keeps the default pattern, and every pattern has
    // two-digit day and month and a four-digit year, matching the mask's places.
    switch (plat::dateOrder()) {
    case plat::DateOrder::MDY: pattern = "mm/dd/yyyy"; break;
    case plat::DateOrder::YMD: pattern = "yyyy/mm/dd"; break;
    case plat::DateOrder::DMY: break;
    }
    return QString::fromStdString(plat::formatDateTime(pattern, date));
}

TCommonFrm::TCommonFrm(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("CommonFrame"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    QPalette pal = Panel1->palette();
    // The panel's background takes the palette's input-field colour, so the fields and the panel
    // behind them share one colour.
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    Panel1->setPalette(pal);
    outer->addWidget(Panel1);

    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);

    NumEdit = named(new QLineEdit(Panel1), "NumEdit");
    FIOEdit = named(new QLineEdit(Panel1), "FIOEdit");
    BirthdayEdit = named(new QLineEdit(Panel1), "BirthdayEdit");
    BirthdayEdit->setInputMask(
        birthDateMask(plat::formatSettings().dateSeparator, plat::dateOrder() == plat::DateOrder::YMD));
    rbtnMan = named(new QRadioButton(QStringLiteral("муж"), Panel1), "rbtnMan");
    rbtnWomen = named(new QRadioButton(QStringLiteral("жен"), Panel1), "rbtnWomen");
    rbtnMan->setChecked(true);
    HeightEdit = named(new QLineEdit(Panel1), "HeightEdit");
    WeightEdit = named(new QLineEdit(Panel1), "WeightEdit");
    TaliaEdit = named(new QLineEdit(Panel1), "TaliaEdit");
    BedroEdit = named(new QLineEdit(Panel1), "BedroEdit");
    plat::limitTyping(FIOEdit, FIOWidth);
    for (QLineEdit* e : {HeightEdit, WeightEdit, TaliaEdit, BedroEdit}) {
        // The four measurements take at most three characters each, for example a height of 175.
        plat::limitTyping(e, 3);
        e->setFixedWidth(60);
    }
    btnNext = named(new QPushButton(QStringLiteral("Дальше >>"), Panel1), "btnNext");
    EditGUID = named(new QLineEdit(Panel1), "EditGUID");
    // EditGUID is read-only, disabled and hidden; it is still placed in the grid, but a hidden
    // widget takes no space in the layout.
    EditGUID->setReadOnly(true);
    EditGUID->setEnabled(false);
    EditGUID->hide();

    plat::setTag(NumEdit, 0);
    plat::setTag(FIOEdit, 1);
    plat::setTag(BirthdayEdit, 2);
    plat::setTag(rbtnMan, 3);
    // Both sex buttons share Tag 3, so the Enter handling treats them as one field.
    plat::setTag(rbtnWomen, 3);
    plat::setTag(HeightEdit, 4);
    plat::setTag(WeightEdit, 5);
    plat::setTag(TaliaEdit, 6);
    plat::setTag(BedroEdit, 7);

    NumEdit->setFixedWidth(120);
    FIOEdit->setMinimumWidth(300);
    BirthdayEdit->setFixedWidth(120);

    int row = 0;
    grid->addWidget(heading(QStringLiteral("Личные данные"), Panel1), row++, 0, 1, 3);
    auto addRow = [&](const QString& caption, QWidget* field, QWidget* second = nullptr) {
        grid->addWidget(new QLabel(caption, Panel1), row, 0);
        // The field spans columns 1 and 2 unless a second widget, the women's button, takes column
        // 2.
        grid->addWidget(field, row, 1, 1, second ? 1 : 2, Qt::AlignLeft);
        if (second)
            grid->addWidget(second, row, 2, Qt::AlignLeft);
        ++row;
    };
    addRow(QStringLiteral("Номер истории болезни:"), NumEdit);
    addRow(QStringLiteral("Фамилия, имя, отчество:"), FIOEdit);
    addRow(QStringLiteral("Дата рождения:"), BirthdayEdit);
    addRow(QStringLiteral("Пол:"), rbtnMan, rbtnWomen);
    grid->addWidget(heading(QStringLiteral("Антропометрия"), Panel1), row++, 0, 1, 3);
    addRow(QStringLiteral("Рост, см:"), HeightEdit);
    addRow(QStringLiteral("Вес, кг:"), WeightEdit);
    addRow(QStringLiteral("Окружность талии, см:"), TaliaEdit);
    addRow(QStringLiteral("Обхват бедер, см:"), BedroEdit);
    grid->addWidget(EditGUID, row++, 1, 1, 2);
    grid->addWidget(btnNext, row, 2, Qt::AlignRight);
    // Column 2 takes all the extra width, so the captions and fields stay packed to the left and
    // btnNext sits at the right edge.
    grid->setColumnStretch(2, 1);

    setTabOrder(NumEdit, FIOEdit);
    setTabOrder(FIOEdit, BirthdayEdit);
    setTabOrder(BirthdayEdit, rbtnMan);
    setTabOrder(rbtnMan, rbtnWomen);
    setTabOrder(rbtnWomen, HeightEdit);
    setTabOrder(HeightEdit, WeightEdit);
    setTabOrder(WeightEdit, TaliaEdit);
    setTabOrder(TaliaEdit, BedroEdit);
    setTabOrder(BedroEdit, btnNext);

    // The frame keeps its size; the page centres it.
    setFixedSize(sizeHint());
}
