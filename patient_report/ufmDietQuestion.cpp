/*
 * Builds the diet question as a fixed-size dialog: a label over a sunken line over two centred
 * buttons. Every way of ending it maps to one of two results: "Да" gives 1, while "Нет" and the
 * close button give 2.
 */
#include "ufmDietQuestion.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Modal results of the class library: mrOk and mrCancel.
constexpr int kModalResultYes = 1;
constexpr int kModalResultNo = 2;
} // namespace

TFilterFrm::TFilterFrm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Фильтр"));

    Label1 = new QLabel(QStringLiteral("ВЫ СОБЛЮДАЕТЕ СПЕЦИАЛЬНУЮ ДИЕТУ ДЛЯ СНИЖЕНИЯ МАССЫ ТЕЛА? "), this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    QFont font = Label1->font();
    font.setPixelSize(13);
    Label1->setFont(font);
    // With word wrap on, the fixed width of 320 pixels breaks the long question into lines and
    // sets the dialog's width.
    Label1->setFixedWidth(320);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    FilterFrm = new QPushButton(QStringLiteral("Да"), this);
    FilterFrm->setObjectName("FilterFrm");
    Button2 = new QPushButton(QStringLiteral("Нет"), this);
    Button2->setObjectName("Button2");
    setTabOrder(FilterFrm, Button2);
    // Focus starts on "Да", so a key that presses the focused button answers yes.
    FilterFrm->setFocus();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FilterFrm);
    buttons->addWidget(Button2);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Bevel1);
    layout->addLayout(buttons);
    // The dialog takes the size of its layout, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(FilterFrm, &QPushButton::clicked, this, &TFilterFrm::FilterFrmClick);
    connect(Button2, &QPushButton::clicked, this, &TFilterFrm::Button2Click);
}

void TFilterFrm::FilterFrmClick()
{
    done(kModalResultYes);
}

void TFilterFrm::Button2Click()
{
    done(kModalResultNo);
}

void TFilterFrm::reject()
{
    done(kModalResultNo);
}

void TFilterFrm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Returning before QDialog::keyPressEvent skips its Escape handling, which would call
        // reject and answer "Нет".
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
