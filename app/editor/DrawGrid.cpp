/*
 * Draws a grid whose cell contents come entirely from the DrawCell signal. The widget itself keeps
 * only column widths, row heights, colours, the count of fixed header rows and the current cell.
 * Fixed rows stay at the top; below them the scrolling rows start at m_topRow, and the scroll
 * bar's value is kept at m_topRow minus the fixed-row count. Every geometry method walks the rows,
 * adding each row's height plus GridLineWidth. The scroll range is recomputed whenever a count, a
 * height or the viewport's size changes, and a SelectCell receiver may refuse a selection.
 */
#include "DrawGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

TDrawGrid::TDrawGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll bar never takes the focus from whatever holds it.
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setSingleStep(1);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    m_fixedColor = palette().color(QPalette::Button);
    m_color = palette().color(QPalette::Base);
}

void TDrawGrid::setColCount(int count)
{
    // New columns get width 64; the current column is pulled back into range, and falls to 0 when
    // no columns remain.
    m_colWidths.resize(std::max(0, count), 64);
    m_col = std::clamp(m_col, 0, std::max(0, count - 1));
    viewport()->update();
}

void TDrawGrid::setRowCount(int count)
{
    m_rowCount = std::max(0, count);
    if (m_row >= m_rowCount)
        m_row = std::max(m_fixedRows, m_rowCount - 1);
    updateScrollBar();
    viewport()->update();
}

void TDrawGrid::setFixedRows(int count)
{
    m_fixedRows = std::max(0, count);
    m_topRow = std::max(m_topRow, m_fixedRows);
    m_row = std::max(m_row, m_fixedRows);
    updateScrollBar();
    viewport()->update();
}

int TDrawGrid::ColWidth(int col) const
{
    return col >= 0 && col < ColCount() ? m_colWidths[size_t(col)] : 0;
}

void TDrawGrid::setColWidth(int col, int width)
{
    if (col < 0 || col >= ColCount())
        return;
    m_colWidths[size_t(col)] = std::max(0, width);
    viewport()->update();
}

int TDrawGrid::RowHeight(int row) const
{
    if (row < 0)
        return 0;
    // m_rowHeights is sparse: entries of -1, which appear when setRowHeight grows the vector, and
    // rows past its end both fall back to the default height.
    if (size_t(row) < m_rowHeights.size() && m_rowHeights[size_t(row)] >= 0)
        return m_rowHeights[size_t(row)];
    return m_defaultRowHeight;
}

void TDrawGrid::setRowHeight(int row, int height)
{
    if (row < 0)
        return;
    if (size_t(row) >= m_rowHeights.size())
        m_rowHeights.resize(size_t(row) + 1, -1);
    m_rowHeights[size_t(row)] = std::max(0, height);
    updateScrollBar();
    viewport()->update();
}

void TDrawGrid::setDefaultRowHeight(int height)
{
    m_defaultRowHeight = std::max(0, height);
    updateScrollBar();
    viewport()->update();
}

void TDrawGrid::setFixedColor(const QColor& color)
{
    m_fixedColor = color;
    viewport()->update();
}

void TDrawGrid::setColor(const QColor& color)
{
    m_color = color;
    viewport()->update();
}

bool TDrawGrid::setSelection(int col, int row)
{
    if (col < 0 || col >= ColCount() || row < m_fixedRows || row >= m_rowCount)
        return false;
    bool canSelect = true;
    // A receiver can clear the flag to refuse the move; this works only through a direct
    // connection, because a queued receiver runs after the flag has been read.
    emit SelectCell(col, row, &canSelect);
    if (!canSelect)
        return false;
    m_col = col;
    m_row = row;
    viewport()->update();
    return true;
}

int TDrawGrid::fixedHeight() const
{
    int h = 0;
    for (int r = 0; r < m_fixedRows && r < m_rowCount; ++r)
        h += RowHeight(r) + GridLineWidth;
    return h;
}

int TDrawGrid::maxTopRow() const
{
    // The highest top row from which every remaining row still fits.
    const int room = viewport()->height() - fixedHeight();
    // Example: room 80, rows of 20 pixels including the line, ten rows, one fixed. Rows 9 down to
    // 6 use exactly 80 pixels, and row 5 would need 100, so the result is 6.
    int top = std::max(m_fixedRows, m_rowCount - 1);
    int used = 0;
    for (int r = m_rowCount - 1; r >= m_fixedRows; --r) {
        used += RowHeight(r) + GridLineWidth;
        if (used > room)
            break;
        top = r;
    }
    return std::max(top, m_fixedRows);
}

int TDrawGrid::VisibleRowCount() const
{
    const int room = viewport()->height() - fixedHeight();
    int used = 0;
    int count = 0;
    // Only rows that fit entirely below the header are counted, starting at the top row, so a
    // partly shown last row does not count.
    for (int r = m_topRow; r < m_rowCount; ++r) {
        used += RowHeight(r) + GridLineWidth;
        if (used > room)
            break;
        ++count;
    }
    return count;
}

void TDrawGrid::updateScrollBar()
{
    const int top = maxTopRow();
    // The flag makes scrollContentsBy ignore the value changes that setRange and setValue cause,
    // so m_topRow is not overwritten while the bar is being fitted to it.
    m_syncingScrollBar = true;
    verticalScrollBar()->setRange(0, top - m_fixedRows);
    verticalScrollBar()->setPageStep(std::max(1, VisibleRowCount()));
    m_syncingScrollBar = false;
    // After a resize or a smaller row count, the top row may lie past the new maximum; setTopRow
    // clamps it and emits TopLeftChanged.
    if (m_topRow > top)
        setTopRow(top);
    else if (verticalScrollBar()->value() != m_topRow - m_fixedRows) {
        m_syncingScrollBar = true;
        verticalScrollBar()->setValue(m_topRow - m_fixedRows);
        m_syncingScrollBar = false;
    }
}

void TDrawGrid::setTopRow(int row)
{
    row = std::clamp(row, m_fixedRows, maxTopRow());
    if (row == m_topRow)
        return;
    m_topRow = row;
    m_syncingScrollBar = true;
    verticalScrollBar()->setValue(m_topRow - m_fixedRows);
    m_syncingScrollBar = false;
    viewport()->update();
    emit TopLeftChanged();
}

void TDrawGrid::scrollContentsBy(int, int)
{
    if (m_syncingScrollBar)
        return;
    // The scroll bar moved; the pixel deltas are ignored and the top row is read back from the
    // bar's value.
    const int row = m_fixedRows + verticalScrollBar()->value();
    if (row == m_topRow)
        return;
    m_topRow = row;
    viewport()->update();
    emit TopLeftChanged();
}

void TDrawGrid::MakeRowVisible(int row)
{
    if (row < m_fixedRows || row >= m_rowCount)
        return;
    if (row < m_topRow) {
        setTopRow(row);
        return;
    }
    // Scroll down until the row fits completely (or is the top row).
    const int room = viewport()->height() - fixedHeight();
    int top = m_topRow;
    auto bottomOf = [&](int t) {
        int used = 0;
        for (int r = t; r <= row; ++r)
            used += RowHeight(r) + GridLineWidth;
        return used;
    };
    // Example: rows of 20 pixels, room 80, top 3, target row 9. Rows 3 to 9 need 140 pixels, so
    // top advances to 6, where rows 6 to 9 need exactly 80. The loop stops at the row itself even
    // when that row alone is too tall.
    while (top < row && bottomOf(top) > room)
        ++top;
    setTopRow(top);
}

QRect TDrawGrid::CellRect(int col, int row) const
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= m_rowCount)
        return {};
    // Scrolling rows above the top row, and rows starting at or below the viewport's bottom, give
    // a null rect; a row cut off by the bottom edge keeps its full height.
    if (row >= m_fixedRows && row < m_topRow)
        return {};
    int left = 0;
    for (int c = 0; c < col; ++c)
        left += ColWidth(c) + GridLineWidth;
    int top = 0;
    if (row < m_fixedRows) {
        for (int r = 0; r < row; ++r)
            top += RowHeight(r) + GridLineWidth;
    } else {
        top = fixedHeight();
        for (int r = m_topRow; r < row; ++r)
            top += RowHeight(r) + GridLineWidth;
        if (top >= viewport()->height())
            return {};
    }
    return QRect(left, top, ColWidth(col), RowHeight(row));
}

bool TDrawGrid::MouseToCell(const QPoint& pos, int& col, int& row) const
{
    // Each cell owns the grid line to its right and the one below it. Fixed rows are probed first,
    // then rows from the top row on, with top running on past the header.
    col = -1;
    row = -1;
    int left = 0;
    for (int c = 0; c < ColCount(); ++c) {
        const int right = left + ColWidth(c) + GridLineWidth;
        if (pos.x() >= left && pos.x() < right) {
            col = c;
            break;
        }
        left = right;
    }
    int top = 0;
    auto probe = [&](int r) {
        const int bottom = top + RowHeight(r) + GridLineWidth;
        if (pos.y() >= top && pos.y() < bottom) {
            row = r;
            return true;
        }
        top = bottom;
        return false;
    };
    bool found = false;
    for (int r = 0; r < m_fixedRows && r < m_rowCount && !found; ++r)
        found = probe(r);
    for (int r = m_topRow; r < m_rowCount && !found; ++r)
        found = probe(r);
    if (col < 0 || row < 0) {
        col = row = -1;
        return false;
    }
    return true;
}

void TDrawGrid::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), m_color);
    const QColor fixedLine = palette().color(QPalette::Dark);
    const QColor cellLine = palette().color(QPalette::Mid);
    auto paintRow = [&](int row) {
        for (int col = 0; col < ColCount(); ++col) {
            const QRect rect = CellRect(col, row);
            if (rect.isNull())
                continue;
            const bool fixed = row < m_fixedRows;
            p.save();
            p.setPen(fixed ? fixedLine : cellLine);
            // Lines to the right of and below the cell.
            p.drawLine(rect.right() + 1, rect.top(), rect.right() + 1, rect.bottom() + 1);
            p.drawLine(rect.left(), rect.bottom() + 1, rect.right() + 1, rect.bottom() + 1);
            p.restore();
            // A cell with no width or no height still gets its lines but no DrawCell. The fill and
            // brush are set first, so a receiver that draws nothing leaves the right background.
            if (rect.isEmpty())
                continue;
            p.save();
            p.fillRect(rect, fixed ? m_fixedColor : m_color);
            p.setBrush(fixed ? m_fixedColor : m_color);
            emit DrawCell(&p, col, row, rect);
            p.restore();
        }
    };
    for (int r = 0; r < m_fixedRows && r < m_rowCount; ++r)
        paintRow(r);
    for (int r = m_topRow; r < m_rowCount; ++r) {
        // Every row after the first one off-screen would be off-screen too.
        if (CellRect(0, r).isNull())
            break;
        paintRow(r);
    }
}

void TDrawGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void TDrawGrid::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    emit MouseDown(event->button(), event->position().toPoint());
}

void TDrawGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // Click needs a left press on this grid followed by a left release.
    const bool click = m_pressed && event->button() == Qt::LeftButton;
    m_pressed = false;
    if (click)
        emit Click();
}

void TDrawGrid::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove(event->position().toPoint());
}

void TDrawGrid::moveSelectionBy(int rows)
{
    // Clamping to the scrolling rows makes Ctrl+Home and Ctrl+End, which move by the whole row
    // count, land on the first and last of them. A refused selection does not scroll.
    const int target = std::clamp(m_row + rows, m_fixedRows, std::max(m_fixedRows, m_rowCount - 1));
    if (target != m_row && setSelection(m_col, target))
        MakeRowVisible(target);
}

void TDrawGrid::keyPressEvent(QKeyEvent* event)
{
    // Page keys move by the number of fully visible rows, at least one; Left and Right change only
    // the column and never scroll.
    const int page = std::max(1, VisibleRowCount());
    switch (event->key()) {
    case Qt::Key_Up: moveSelectionBy(-1); break;
    case Qt::Key_Down: moveSelectionBy(1); break;
    case Qt::Key_PageUp: moveSelectionBy(-page); break;
    case Qt::Key_PageDown: moveSelectionBy(page); break;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier)
            moveSelectionBy(-m_rowCount);
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier)
            moveSelectionBy(m_rowCount);
        break;
    case Qt::Key_Left:
        setSelection(m_col - 1, m_row);
        break;
    case Qt::Key_Right:
        setSelection(m_col + 1, m_row);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}
