// What a keyboard-only operator does in the main window (Enter through the
// personal-data page, Enter on buttons, the menu bar from the keyboard,
// the full name's length, the portion edit settled before the window
// changes state), and what must stay readable at the window's minimum size.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

#include "Definitions.h"
#include "DrawGrid.h"
#include "FizAktivFrameEx.h"
#include "FoodPage.h"
#include "MainWindowFixture.h"

namespace mainwin_test {
namespace {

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

} // namespace
} // namespace mainwin_test
