// What a keyboard-only operator does in the main window (Enter through the
// personal-data page, Enter on buttons, the menu bar from the keyboard,
// the full name's length, the portion edit settled before the window
// changes state), and what must stay readable at the window's minimum size.
#include <QApplication>
#include <QButtonGroup>
#include <QTextBrowser>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

#include "Definitions.h"
#include "DrawGrid.h"
#include "FizAktivFrameEx.h"
#include "FoodPage.h"
#include "HelpForm.h"
#include "MainWindowFixture.h"
#include "About.h"
#include "ufmXMLOption.h"
#include <cctype>

namespace mainwin_test {
namespace {

// Types a text key by key, letters outside ASCII included.
void typeKeys(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

class KeyboardAndScreen : public MainWindowFixture {
public:
    // The window shown and active, as an operator has it.
    void showWindow(QSize size = QSize(800, 600))
    {
        form->resize(size);
        form->show();
        QApplication::setActiveWindow(form.get());
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // The part of a widget's rectangle that its ancestors up to the page
    // let show, in the widget's own coordinates.
    static QRect visiblePart(const QWidget* widget, const QWidget* page)
    {
        QRect visible = widget->rect();
        for (const QWidget* w = widget; w != page; w = w->parentWidget()) {
            const QWidget* parent = w->parentWidget();
            visible &= QRect(widget->mapFrom(parent, QPoint(0, 0)), parent->size());
        }
        return visible;
    }

    // A label's text fits its width and the label is not cut by its page.
    static void expectReadable(const QLabel* label, const QWidget* page)
    {
        SCOPED_TRACE(label->objectName().toStdString() + " \"" + label->text().toStdString() + "\"");
        const QFontMetrics fm(label->font());
        EXPECT_GE(label->contentsRect().width(), fm.horizontalAdvance(label->text()));
        EXPECT_EQ(visiblePart(label, page), label->rect()) << "cut off by the page";
        EXPECT_TRUE(label->isVisibleTo(page));
    }
};

TEST_F(KeyboardAndScreen, TheRemainingTimeReadsWholeOnEveryActivityPageAtTheMinimumSize)
{
    createDatabase("a.dbf");
    form->ToolNewClick();
    showWindow(form->minimumSize());
    ASSERT_EQ(form->size(), QSize(680, 600));
    form->PageControl1->setCurrentIndex(1);
    TFizAktiv* frame = form->FizAktivFrame;
    QWidget* page = form->TabSheet3;
    // Working day 8 h: the rest of the day then leaves 16 hours.
    TFizAktiv::SetPicker(frame->dtWorkDay, QTime(8, 0, 1));
    frame->dtWorkEasy->setTime(QTime(8, 0, 1));
    for (int sub = 0; sub < 3; ++sub) {
        SCOPED_TRACE("activity page " + std::to_string(sub));
        if (sub > 0) {
            ASSERT_TRUE(frame->btnNext->isEnabled());
            QTest::mouseClick(frame->btnNext, Qt::LeftButton);
            // Each page's budget used up, so Next leads on.
            if (sub == 1) {
                EXPECT_EQ(frame->lbHourRemain->text(), QStringLiteral("16"));
                frame->dtOtherRest->setTime(QTime(16, 0, 1));
            }
        }
        ASSERT_EQ(frame->ActivePage(), sub);
        EXPECT_EQ(frame->btnPrev->isVisible(), sub > 0);
        QApplication::processEvents();
        expectReadable(frame->pnlRemain, page);
        expectReadable(frame->lbHourRemain, page);
        expectReadable(frame->lbMinRemain, page);
        // The two values sit inside the panel's text, not over its words.
        const QRect panel = frame->pnlRemain->contentsRect();
        EXPECT_TRUE(panel.contains(frame->lbHourRemain->geometry()));
        EXPECT_TRUE(panel.contains(frame->lbMinRemain->geometry()));
        EXPECT_EQ(visiblePart(frame->btnNext, page), frame->btnNext->rect());
        EXPECT_EQ(visiblePart(frame->btnPrev, page), frame->btnPrev->rect());
    }
}

// The rightmost column that a drawn cell darkens, painted without a clip
// into an image wider than the cell; -1 for a blank cell.
int rightmostInk(TFoodPage* page, int row, int width, int height)
{
    QImage image(width + 300, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        page->DrawGrid1DrawCell(&painter, 1, row, QRect(0, 0, width, height));
    }
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < height; ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return x;
    return -1;
}

TEST_F(KeyboardAndScreen, TheCurrentFoodsNameFitsItsColumnAtTheMinimumSize)
{
    createDatabase("a.dbf");
    form->ToolNewClick();
    showWindow(form->minimumSize());
    form->PageControl1->setCurrentIndex(2);
    QApplication::processEvents();
    TFoodPage* page = form->FoodPage;
    const int width = page->DrawGrid1->ColWidth(1);
    ASSERT_EQ(width, page->Panel1->width() - 32 - 73 - 119 - 8);
    int shrunk = 0;
    for (int group = 1; group <= g_GroupCount; ++group) {
        ASSERT_TRUE(page->SelectGroup(group));
        for (int row = 1; row <= g_GroupSizes[group - 1]; ++row) {
            ASSERT_TRUE(page->SelectRow(row));
            const int food = page->m_nFood;
            SCOPED_TRACE(g_ProductNames[food - 1]);
            EXPECT_LT(rightmostInk(page, row, width, page->DrawGrid1->RowHeight(row)), width);
            const QString name = QString::fromStdString(g_ProductNames[food - 1]);
            EXPECT_LE(QFontMetrics(page->NameFont(food, true)).horizontalAdvance(name) + 3, width);
            if (page->NameFont(food, true).pointSize() < 14)
                ++shrunk;
        }
    }
    EXPECT_GT(shrunk, 0) << "the narrow column holds long names only written smaller";

    // In a wide window the names keep the sizes of their rows.
    form->resize(1600, 900);
    QApplication::processEvents();
    ASSERT_TRUE(page->SelectGroup(1));
    EXPECT_EQ(page->NameFont(1, true).pointSize(), 14);
    EXPECT_EQ(page->NameFont(2, false).pointSize(), 12);
}

// ---- Keyboard ----

TEST_F(KeyboardAndScreen, EnterThroughAStoredQuestionnaireReplacesEachValueAndPressesNext)
{
    createDatabase("a.dbf");
    enterAndSave({});
    form->LVTB_AnketySelectClick();
    list()->selectRow(0);
    form->LVTB_EditClick();
    showWindow();
    TCommonFrm* f = form->CommonFrame;
    ASSERT_EQ(f->WeightEdit->text(), QStringLiteral("72"));

    // The operator types over each stored value and moves on with Enter.
    f->btnNext->setFocus();
    f->NumEdit->setFocus();
    const struct {
        QWidget* field;
        const char* typed;
    } chain[] = {{f->NumEdit, "205"},     {f->FIOEdit, "Петров Петр Петрович"},
                 {f->BirthdayEdit, "01021980"}, {f->rbtnMan, ""},
                 {f->HeightEdit, "180"},  {f->WeightEdit, "80"},
                 {f->TaliaEdit, "90"},    {f->BedroEdit, "101"}};
    for (const auto& step : chain) {
        SCOPED_TRACE(step.field->objectName().toStdString());
        ASSERT_EQ(QApplication::focusWidget(), step.field);
        if (auto* edit = qobject_cast<QLineEdit*>(step.field)) {
            EXPECT_EQ(edit->selectedText(), edit->text()) << "the whole stored text is selected";
            typeKeys(edit, QString::fromUtf8(step.typed));
        }
        QTest::keyClick(step.field, Qt::Key_Return);
    }
    ASSERT_EQ(QApplication::focusWidget(), f->btnNext);
    QTest::keyClick(f->btnNext, Qt::Key_Return);

    EXPECT_EQ(form->PageControl1->currentIndex(), 1) << "Enter on Next went on to the activity page";
    ISNPersonalData* data = form->m_Ankety.getPersonalData();
    EXPECT_EQ(data->getNum(), 205);
    EXPECT_EQ(data->getFIO(), "Петров Петр Петрович");
    EXPECT_EQ(f->BirthdayEdit->text(), QStringLiteral("01.02.1980"));
    ISNAntropometry* body = form->m_Ankety.getAntropometry();
    EXPECT_EQ(body->getHeight(), 180);
    EXPECT_EQ(body->getWeight(), 80.0f) << "not 7280";
    EXPECT_EQ(body->getTalia(), 90);
    EXPECT_EQ(body->getBedro(), 101);
}

TEST_F(KeyboardAndScreen, EnterOnAFocusedButtonPressesItOnEveryPageAndInTheDialogs)
{
    createDatabase("a.dbf");
    form->ToolNewClick();
    showWindow();
    {
        QFile settings(QStringLiteral("velmar.exe.con"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                       "<exchange input=\"In/\" output=\"Out/\" sysguid=\"\"/>\n");
    }
    TFormXMLOption options(form.get());
    TAboutForm about(form.get());
    struct Press {
        const char* name;
        QPushButton* button;
        int page;            // editor page to show first; -1 for a dialog
        QWidget* dialog;
    };
    TFoodPage* food = form->FoodPage;
    ASSERT_TRUE(food->SelectRow(2));
    const Press presses[] = {
        {"food: next question", food->NextButton, 2, nullptr},
        {"food: previous question", food->PrevButton, 2, nullptr},
        {"activity: next", form->FizAktivFrame->btnNext, 1, nullptr},
        {"activity: back", form->FizAktivFrame->btnPrev, 1, nullptr},
        {"exchange settings: save", options.ButtonOK, -1, &options},
        {"about box: OK", about.Button1, -1, &about},
    };
    for (const Press& p : presses) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::string(p.name) + (key == Qt::Key_Enter ? ", keypad Enter" : ", Enter"));
            if (p.dialog) {
                p.dialog->show();
                QApplication::setActiveWindow(p.dialog);
                ASSERT_TRUE(QTest::qWaitForWindowActive(p.dialog));
                QApplication::processEvents();
            } else {
                form->PageControl1->setCurrentIndex(p.page);
            }
            p.button->show();
            p.button->setEnabled(true);
            p.button->setFocus();
            ASSERT_TRUE(p.button->hasFocus());
            QSignalSpy clicked(p.button, &QPushButton::clicked);
            QTest::keyClick(p.button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_EQ(clicked.count(), 1);
            if (p.dialog) {
                EXPECT_FALSE(p.dialog->isVisible()) << "the button closed its dialog";
            }
        }
    }
    // The food page's buttons did what they do: two steps on, two back.
    EXPECT_EQ(food->m_nFood, 2);
}

TEST_F(KeyboardAndScreen, F10AndAltOpenTheMenuBarAndTheArrowsReachEveryMenu)
{
    createDatabase("a.dbf");
    form->ToolNewClick();
    showWindow();
    form->CommonFrame->NumEdit->setFocus();

    QTest::keyClick(form->CommonFrame->NumEdit, Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), form->N1) << "F10 drops down \"База данных\"";
    // Right moves through the menus: "Вид", "Отчеты", "Помощь".
    for (QMenu* next : {form->MenuView1, form->ReportMenu, form->N2}) {
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : form->MainMenu1,
                        Qt::Key_Right);
        EXPECT_EQ(form->MainMenu1->activeAction(), next->menuAction()) << next->title().toStdString();
    }
    // "Помощь" opens on "Справка"; Enter opens the help.
    ASSERT_EQ(QApplication::activePopupWidget(), form->N2);
    if (!form->N2->activeAction())
        QTest::keyClick(form->N2, Qt::Key_Down);
    ASSERT_EQ(form->N2->activeAction(), form->N8);
    QTest::keyClick(form->N2, Qt::Key_Return);
    ASSERT_NE(form->m_pHelp, nullptr);
    EXPECT_TRUE(form->m_pHelp->isVisible());
    form->m_pHelp->close();

    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->CommonFrame->NumEdit->setFocus();
    QTest::keyClick(form->CommonFrame->NumEdit, Qt::Key_Alt);
    EXPECT_EQ(form->MainMenu1->activeAction(), form->N1->menuAction()) << "Alt takes the menu bar";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::activePopupWidget(), form->N1);
    QTest::keyClick(form->N1, Qt::Key_Escape);
}

TEST_F(KeyboardAndScreen, TheFullNameStopsAtTheWidthOfItsColumnAndSavesWhole)
{
    createDatabase("a.dbf");
    form->ToolNewClick();
    showWindow();
    type({});
    QLineEdit* fio = form->CommonFrame->FIOEdit;
    const QString name = QStringLiteral("Константинопольская-Мельникова Александр"); // 40
    ASSERT_EQ(name.size(), 40);
    fio->setFocus();
    typeKeys(fio, name + QStringLiteral("ович"));
    EXPECT_EQ(fio->text(), name);

    // The same when the program's text already fills the column and the
    // operator clicks behind it and types on.
    fio->setText(name);
    QTest::mouseClick(fio, Qt::LeftButton, Qt::NoModifier, QPoint(fio->width() - 3, fio->height() / 2));
    fio->end(false);
    typeKeys(fio, QStringLiteral("ович"));
    EXPECT_EQ(fio->text(), name);

    ASSERT_TRUE(form->SaveAnkety());
    EXPECT_TRUE(boxes.boxes().empty());
    TSNAnkety stored;
    ISNAnkety* into = &stored;
    ASSERT_TRUE(form->m_pBase->Load(form->m_Ankety.getID(), into));
    EXPECT_EQ(stored.getPersonalData()->getFIO(), name.toStdString());
}

// What the operator does with a portion typed but not yet confirmed.
struct PortionThenCommand {
    const char* name;
    int answer;          // to the save question; 0 when none is asked
    bool listShown;
    bool saved;          // m_bSaved afterwards
};

class PortionSettled : public KeyboardAndScreen, public ::testing::WithParamInterface<PortionThenCommand> {};

TEST_P(PortionSettled, BeforeTheWindowChangesState)
{
    const PortionThenCommand& c = GetParam();
    createDatabase("a.dbf");
    enterAndSave({});
    showWindow();
    form->PageControl1->setCurrentIndex(2);
    TFoodPage* food = form->FoodPage;
    QTest::mouseClick(food->FreqButtons->button(3), Qt::LeftButton);
    ASSERT_TRUE(food->MyEdit->hasFocus());
    QTest::keyClicks(food->MyEdit, QStringLiteral("150"));
    if (c.answer)
        boxes.answer(c.answer);

    // A tool button or a shortcut leaves the focus in the portion edit.
    if (std::string(c.name) == "save")
        QTest::keyClick(food->MyEdit, Qt::Key_S, Qt::ControlModifier);
    else
        QTest::mouseClick(form->LVTB_AnketySelect, Qt::LeftButton);

    EXPECT_EQ(form->m_Ankety.getAnswer(0)->getPortion(), 150) << "the typed portion was stored first";
    EXPECT_EQ(boxes.boxes().size(), c.answer ? 1u : 0u);
    EXPECT_EQ(form->m_pAnketySelect->isVisible(), c.listShown);
    EXPECT_EQ(form->m_bSaved, c.saved);
    // Save follows the state table: disabled in the list, and in the
    // editor exactly while there is something to save.
    EXPECT_EQ(form->LVTB_Save->isEnabled(), !c.listShown && !c.saved);
    QApplication::processEvents();
    EXPECT_EQ(form->m_bSaved, c.saved) << "nothing changes once the editor is hidden";
    EXPECT_EQ(form->LVTB_Save->isEnabled(), !c.listShown && !c.saved);

    if (c.saved) {
        TSNAnkety stored;
        ISNAnkety* into = &stored;
        ASSERT_TRUE(form->m_pBase->Load(form->m_Ankety.getID(), into));
        EXPECT_EQ(stored.getAnswer(0)->getPortion(), 150);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PortionSettled,
    ::testing::Values(PortionThenCommand{"back to the list, not saved", plat::IDNO, true, false},
                      PortionThenCommand{"back to the list, saved", plat::IDYES, true, true},
                      PortionThenCommand{"save", 0, false, true}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST_F(KeyboardAndScreen, TheHelpWindowOpensCentredOverTheMainWindowAndEscapeClosesIt)
{
    showWindow();
    form->move(40, 30);
    form->N8Click();
    ASSERT_NE(form->m_pHelp, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->m_pHelp));
    // Centres agree to the pixels that halving odd sizes loses.
    auto expectCentred = [&] {
        const QPoint over = form->frameGeometry().center();
        const QPoint help = form->m_pHelp->frameGeometry().center();
        EXPECT_LE(std::abs(help.x() - over.x()), 2) << help.x() << " over " << over.x();
        EXPECT_LE(std::abs(help.y() - over.y()), 2) << help.y() << " over " << over.y();
    };
    expectCentred();
    QTest::keyClick(form->m_pHelp->HelpBrowser, Qt::Key_Escape);
    EXPECT_FALSE(form->m_pHelp->isVisible());

    // Opened again after the main window has moved: centred over it again.
    form->move(120, 90);
    form->N8Click();
    expectCentred();
}

} // namespace
} // namespace mainwin_test
