/*
 * Builds the options dialog in code: a group of six ticked section boxes, an editable list of
 * standards and three buttons, in a layout of fixed size. The constructor fills the list from the
 * table standart through FormCreate before it connects any signal. A preview or print copies every
 * setting into the plug-in object and then calls its Preview or Print. Editing the standard's text
 * clears m_bTablesBuilt, so the next output rebuilds the work tables.
 */
#include "ufmBaseForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "SNModule.h"
#include "Snbasereport.h"
#include "platform/dbase/Database.h"
#include "platform/ui/ErrorBox.h"

namespace {

template <class T>
T* named(T* widget, const char* name)
{
    // The object names matter: PreviewOrPrintButtonClick tells the print button from the preview
    // button by objectName.
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QCheckBox* ticked(QCheckBox* box)
{
    // Every section starts included, matching the plug-in object's defaults.
    box->setChecked(true);
    return box;
}

// Enter in the standard's text must not press a button.
QPushButton* plainButton(QPushButton* button)
{
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

TBaseForm::TBaseForm(QWidget* owner, TSNBaseReport* report, ISNAnkety* /*ankety*/)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint),
      m_pReport(report)
{
    setObjectName(QStringLiteral("BaseForm"));
    setWindowTitle(QStringLiteral("Базовый отчет"));

    GroupBox1 = named(new QGroupBox(QStringLiteral("Включить в отчет"), this), "GroupBox1");
    AntrCheckBox = ticked(named(new QCheckBox(QStringLiteral("Антропометрия"), GroupBox1), "AntrCheckBox"));
    EnrgEvalCheckBox = ticked(
        named(new QCheckBox(QStringLiteral("Оценка потребности в энергии"), GroupBox1), "EnrgEvalCheckBox"));
    FoodCheckBox = ticked(named(new QCheckBox(QStringLiteral("Продукты"), GroupBox1), "FoodCheckBox"));
    FreqCheckBox = ticked(named(new QCheckBox(QStringLiteral("Частота потребления"), GroupBox1), "FreqCheckBox"));
    ChemCheckBox = ticked(named(new QCheckBox(QStringLiteral("Химический состав"), GroupBox1), "ChemCheckBox"));
    cbShowAnalys = ticked(named(new QCheckBox(QStringLiteral("Графический анализ"), GroupBox1), "cbShowAnalys"));
    auto* sections = new QVBoxLayout(GroupBox1);
    for (QCheckBox* box : {AntrCheckBox, EnrgEvalCheckBox, FoodCheckBox, FreqCheckBox, ChemCheckBox, cbShowAnalys})
        sections->addWidget(box);

    GroupBox2 = named(new QGroupBox(QStringLiteral("Сравнение со стандартами"), this), "GroupBox2");
    StandartComboBox = named(new QComboBox(GroupBox2), "StandartComboBox");
    // Editable without inserting: a typed title stays only in the edit text, and that text becomes
    // the standard. A title that is not in standart gives every norm as zero.
    StandartComboBox->setEditable(true);
    StandartComboBox->setInsertPolicy(QComboBox::NoInsert);
    StandartComboBox->setMinimumContentsLength(30);
    // The items of the form as designed, which the table's titles replace.
    StandartComboBox->addItems({QStringLiteral("Первый стандарт"), QStringLiteral("Второй стандарт")});
    // No item is chosen and the text is empty, so the report starts without a standard.
    StandartComboBox->setCurrentIndex(-1);
    StandartComboBox->clearEditText();
    auto* standards = new QVBoxLayout(GroupBox2);
    standards->addWidget(StandartComboBox);

    PreviewButton = plainButton(named(new QPushButton(QStringLiteral("Просмотр..."), this), "PreviewButton"));
    PrintButton = plainButton(named(new QPushButton(QStringLiteral("Печать"), this), "PrintButton"));
    CloseButton = plainButton(named(new QPushButton(QStringLiteral("Закрыть"), this), "CloseButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PreviewButton);
    buttons->addWidget(PrintButton);
    buttons->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttons);
    // SetFixedSize keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The list is filled before the signals below are connected, so clearing and refilling it
    // never reaches OnChangeSettings.
    FormCreate();

    // Only the standard's text marks the tables stale. The section boxes need no rebuild because
    // they only set include flags.
    connect(StandartComboBox, &QComboBox::editTextChanged, this, [this] { OnChangeSettings(); });
    // Each button passes itself as the sender, and the slot tells the two apart by object name.
    connect(PreviewButton, &QPushButton::clicked, this, [this] { PreviewOrPrintButtonClick(PreviewButton); });
    connect(PrintButton, &QPushButton::clicked, this, [this] { PreviewOrPrintButtonClick(PrintButton); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
}

void TBaseForm::FormCreate()
{
    try {
        // A failure is reported and the constructor goes on, so the dialog opens with whatever the
        // list holds; a standard can still be typed.
        LoadStandards();
    } catch (const std::exception& error) {
        plat::showException(error);
    } catch (...) {
        plat::showUnknownException();
    }
}

void TBaseForm::LoadStandards()
{
    plat::DbQuery query(g_pConnection);
    query.setSql("select TITLE from standart");
    query.open();
    // Clearing first removes the placeholder items, so only the table's titles remain.
    StandartComboBox->clear();
    for (query.first(); !query.eof(); query.next())
        StandartComboBox->addItem(QString::fromStdString(query.fieldByName("TITLE").asString()));
    query.close();
    // Resetting the index and the text after filling leaves no standard chosen until the user
    // picks or types one.
    StandartComboBox->setCurrentIndex(-1);
    StandartComboBox->clearEditText();
}

void TBaseForm::PreviewOrPrintButtonClick(QObject* Sender)
{
    // Without a plug-in object a click does nothing.
    if (!m_pReport)
        return;
    try {
        // For an editable box currentText is the edit text, so a typed title is passed on
        // unchanged.
        m_pReport->m_strStandard = StandartComboBox->currentText().toStdString();
        m_pReport->m_bShowAntropometry = AntrCheckBox->isChecked();
        m_pReport->m_bShowEnergy = EnrgEvalCheckBox->isChecked();
        m_pReport->m_bShowFood = FoodCheckBox->isChecked();
        m_pReport->m_bShowFrequency = FreqCheckBox->isChecked();
        m_pReport->m_bShowChemistry = ChemCheckBox->isChecked();
        m_pReport->m_bShowAnalys = cbShowAnalys->isChecked();
        // A null Sender, or any sender not named PrintButton, previews.
        if (Sender && Sender->objectName() == QLatin1String("PrintButton")) {
            m_pReport->Print();
            // The dialog closes only after Print returns; an exception from Print skips close.
            close();
        } else {
            m_pReport->Preview();
        }
    } catch (const std::exception& error) {
        plat::showException(error);
    } catch (...) {
        plat::showUnknownException();
    }
}

void TBaseForm::OnChangeSettings()
{
    // This fires on every keystroke and on every choice of an item. Each time it only clears the
    // flag, so the rebuild happens once, at the next output.
    if (m_pReport)
        m_pReport->m_bTablesBuilt = false;
}

void TBaseForm::CloseButtonClick()
{
    // close only hides the dialog, because nothing here asks Qt to delete it on close.
    close();
}
