/*
 * Tests the owner-drawn grid and the multi-line tab control, each shown as the active window
 * through pagetest::showActive so that focus and keys behave as they do for an operator. The grid
 * fixture has 3 columns with a zero-width middle one, 1 fixed header row, 12 rows with a taller
 * row 3, and room for only about five rows. Grid tests scroll with setTopRow and check that
 * CellRect and MouseToCell agree, where scrolling stops, and how keys move a selection that the
 * SelectCell handler may refuse. Tab tests check how tabs wrap into lines and that clicks and
 * arrows select, reported through currentChanged.
 */
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>

#include "DrawGrid.h"
#include "PageTestSupport.h"
#include "TabControl.h"

namespace {

// ---- Owner-drawn grid ----

class DrawGridTest : public ::testing::Test {
protected:
    // Column 1 has width 0, so its CellRect is empty in every row and the hit-test loop skips it.
    // The 1 + 5*26 + 10 = 141 pixel height leaves most of the 12 rows out of view, so the grid has
    // to scroll.
    void SetUp() override
    {
        grid.setColCount(3);
        grid.setColWidth(0, 40);
        grid.setColWidth(1, 0);
        grid.setColWidth(2, 100);
        grid.setFixedRows(1);
        grid.setDefaultRowHeight(25);
        grid.setRowCount(12);
        grid.setRowHeight(3, 40);
        grid.resize(200, 1 + 5 * 26 + 10); // header and about five rows
        ASSERT_TRUE(pagetest::showActive(grid));
    }
    TDrawGrid grid;
};

TEST_F(DrawGridTest, EveryVisibleCellIsFoundUnderItsOwnRectangle)
{
    // The three tops are the unscrolled grid, a position below the taller row 3, and the last
    // possible top row, which is the scroll bar maximum plus one as
    // ScrollingStopsWhenTheLastRowIsInView asserts.
    for (int top : {1, 4, grid.verticalScrollBar()->maximum() + 1}) {
        grid.setTopRow(top);
        for (int row = 0; row < grid.RowCount(); ++row) {
            for (int col = 0; col < grid.ColCount(); ++col) {
                const QRect cell = grid.CellRect(col, row);
                // Rows scrolled out above the top have a null rectangle, and column 1 has an empty
                // one; neither has a centre a mouse could hit.
                if (cell.isNull() || cell.isEmpty())
                    continue;
                int c = -1, r = -1;
                // The centre of each visible rectangle must map back to that same column and row,
                // or clicks would land on a neighbouring cell.
                ASSERT_TRUE(grid.MouseToCell(cell.center(), c, r));
                EXPECT_EQ(c, col) << "top " << top << " row " << row;
                EXPECT_EQ(r, row) << "top " << top << " col " << col;
            }
        }
        // Rows scrolled out above have no rectangle; the header always has one.
        for (int row = 1; row < grid.TopRow(); ++row)
            EXPECT_TRUE(grid.CellRect(0, row).isNull());
        // The fixed header keeps its place at the origin whatever the top row is.
        EXPECT_EQ(grid.CellRect(0, 0), QRect(0, 0, 40, 25));
        // The first scrolled row starts at 26, one pixel below the 25-pixel header.
        EXPECT_EQ(grid.CellRect(2, grid.TopRow()).top(), 26);
    }
}

TEST_F(DrawGridTest, ScrollingStopsWhenTheLastRowIsInView)
{
    // A top row past the end is clamped, so TopRow reads back the largest top that still shows row
    // 11 inside the viewport.
    grid.setTopRow(100);
    const int top = grid.TopRow();
    EXPECT_FALSE(grid.CellRect(0, 11).isNull());
    EXPECT_LE(grid.CellRect(0, 11).bottom(), grid.viewport()->height());
    // One row further up the last row would not fit.
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), top - 1);
}

TEST_F(DrawGridTest, KeysMoveTheSelectionTheOwnerAllows)
{
    // The owner allows only column 2, so the Left key below is refused and Col stays 2.
    QObject::connect(&grid, &TDrawGrid::SelectCell, [](int col, int, bool* ok) { *ok = col == 2; });
    ASSERT_TRUE(grid.setSelection(2, 1));
    QSignalSpy scrolled(&grid, &TDrawGrid::TopLeftChanged);
    grid.setFocus();
    // Eight Down presses from row 1 reach row 9, which lies below the visible rows, so the grid
    // must scroll and emit TopLeftChanged.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 9);
    EXPECT_GT(grid.TopRow(), 1) << "the selected row is scrolled into view";
    EXPECT_GE(scrolled.count(), 1);
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.Col(), 2);
    // Ctrl+Home returns to the first non-fixed row, 1, and scrolls back to the top.
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.TopRow(), 1);
}

// ---- Tabs in several lines ----

TEST(TabControl, WrapsItsTabsIntoLinesThatFillTheWidth)
{
    TTabControl tabs;
    for (int i = 0; i < 10; ++i)
        tabs.addTab(QStringLiteral("Группа продуктов %1").arg(i + 1));
    // heightForWidth gives the height that all wrapped lines need at that width, so every tab
    // fits.
    tabs.resize(500, tabs.heightForWidth(500));
    ASSERT_TRUE(pagetest::showActive(tabs));
    int lines = 0;
    int lastTop = -1;
    for (int i = 0; i < tabs.count(); ++i) {
        const QRect r = tabs.tabRect(i);
        EXPECT_TRUE(tabs.rect().contains(r)) << "tab " << i << " is not fully visible";
        // A change of top marks a new line, and each line must start at x 0.
        if (r.top() != lastTop) {
            ++lines;
            lastTop = r.top();
            EXPECT_EQ(r.left(), 0);
        }
        // The last tab of a line is either the last tab overall or one whose successor sits on
        // another line. Its right edge must be 499, the last pixel of a 500-wide rect, because
        // QRect::right is left + width - 1.
        const bool lastOfLine = i + 1 == tabs.count() || tabs.tabRect(i + 1).top() != r.top();
        if (lastOfLine) {
            EXPECT_EQ(r.right(), 499) << "line of tab " << i << " does not fill the width";
        }
    }
    EXPECT_GT(lines, 1);
    // A narrower control fits fewer tabs per line, so it needs more lines and more height.
    EXPECT_GT(tabs.heightForWidth(300), tabs.heightForWidth(500));
}

TEST(TabControl, ClicksAndArrowKeysSelectATab)
{
    TTabControl tabs;
    for (const char* name : {"Один", "Два", "Три"})
        tabs.addTab(QString::fromUtf8(name));
    tabs.resize(300, tabs.heightForWidth(300));
    ASSERT_TRUE(pagetest::showActive(tabs));
    QSignalSpy changed(&tabs, &TTabControl::currentChanged);
    EXPECT_EQ(tabs.currentIndex(), 0);
    QTest::mouseClick(&tabs, Qt::LeftButton, Qt::KeyboardModifiers(), tabs.tabRect(2).center());
    EXPECT_EQ(tabs.currentIndex(), 2);
    QTest::keyClick(&tabs, Qt::Key_Left);
    EXPECT_EQ(tabs.currentIndex(), 1);
    QTest::keyClick(&tabs, Qt::Key_Right);
    QTest::keyClick(&tabs, Qt::Key_Right);
    EXPECT_EQ(tabs.currentIndex(), 2);
    // Click to 2, Left to 1 and Right to 2 each change the index, but the second Right is already
    // at the last tab and emits nothing, which gives 3 signals.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 1);
}

} // namespace
