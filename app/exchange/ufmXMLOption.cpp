/*
 * Dialog for three exchange settings: the input folder, the output folder and the system
 * identifier. The constructor builds the labels, edits and save button in a grid with a size fixed
 * by its content. Each showing started by the application queues FormActivate, which loads the
 * settings document into xmlDocument and fills the edits. ButtonOKClick writes the edits back into
 * that same document and saves it. The save therefore relies on the load done at showing time.
 */
#include "ufmXMLOption.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "SNExchangeSettings.h"
#include "platform/ui/ModalResult.h"

namespace {

// Sets the object name and returns the same pointer, so a widget is created and named in one
// expression.
template <class T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

} // namespace

TFormXMLOption::TFormXMLOption(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormXMLOption"));
    setWindowTitle(QStringLiteral("Настройки обмена"));
    setModal(true);

    Label1 = named(new QLabel(QStringLiteral("Входящий каталог"), this), "Label1");
    EditInput = named(new QLineEdit(this), "EditInput");
    Label2 = named(new QLabel(QStringLiteral("Исходящий каталог"), this), "Label2");
    EditOutput = named(new QLineEdit(this), "EditOutput");
    Label3 = named(new QLabel(QStringLiteral("GUID системы"), this), "Label3");
    EditGUID = named(new QLineEdit(this), "EditGUID");
    ButtonOK = named(new QPushButton(QStringLiteral("Сохранить"), this), "ButtonOK");
    ButtonOK->setDefault(true);
    Label1->setBuddy(EditInput);
    Label2->setBuddy(EditOutput);
    Label3->setBuddy(EditGUID);
    // Under the fixed size constraint below, this width sets the width of the whole dialog.
    for (QLineEdit* edit : {EditInput, EditOutput, EditGUID})
        edit->setMinimumWidth(320);

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(EditInput, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(EditOutput, 1, 1);
    fields->addWidget(Label3, 2, 0);
    fields->addWidget(EditGUID, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // A fixed dialog border: the size follows the content, not the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ButtonOK, &QPushButton::clicked, this, &TFormXMLOption::ButtonOKClick);
}

void TFormXMLOption::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore after
    // minimizing; only the application's own show refills the edits.
    if (event->spontaneous())
        return;
    // Run from the event loop once the window is up, so that an error is
    // shown over the dialog by the application's error box.
    QMetaObject::invokeMethod(
        this, [this] {
            // A dialog hidden before the queued call runs loads nothing.
            if (isVisible())
                FormActivate();
        },
        Qt::QueuedConnection);
}

void TFormXMLOption::FormActivate()
{
    // The same document is later written into by ButtonOKClick, so its other contents are saved
    // back unchanged.
    LoadExchangeSettings(xmlDocument);
    EditInput->setText(QString::fromStdString(ReadExchangeSetting(xmlDocument, g_ExchangeInput)));
    EditOutput->setText(QString::fromStdString(ReadExchangeSetting(xmlDocument, g_ExchangeOutput)));
    EditGUID->setText(QString::fromStdString(ReadExchangeSetting(xmlDocument, g_ExchangeSysGuid)));
}

void TFormXMLOption::ButtonOKClick()
{
    // Made first, so the dialog closes with OK even when a write or the save throws.
    plat::ModalResultScope closesWithOk(this, QDialog::Accepted);
    WriteExchangeSetting(xmlDocument, g_ExchangeInput, EditInput->text().toStdString());
    WriteExchangeSetting(xmlDocument, g_ExchangeOutput, EditOutput->text().toStdString());
    WriteExchangeSetting(xmlDocument, g_ExchangeSysGuid, EditGUID->text().toStdString());
    // Saves the whole document loaded at showing time, with the three changed settings in it.
    SaveExchangeSettings(xmlDocument);
}
