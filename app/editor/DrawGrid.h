#pragma once
// An owner-drawn grid: columns of set widths, rows of set heights, fixed
// rows at the top that never scroll, a vertical scroll bar that scrolls
// by whole rows, and one selected cell that the keyboard moves. The owner
// draws every cell (DrawCell) and decides which cells may be selected
// (SelectCell). Cell rectangles are in the grid's own coordinates, which
// are those of its viewport: the grid has no frame.
#include <QAbstractScrollArea>
#include <QColor>
#include <QRect>
#include <vector>

class QPainter;

class TDrawGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TDrawGrid(QWidget* parent = nullptr);

    int ColCount() const { return int(m_colWidths.size()); }
    void setColCount(int count);
    int RowCount() const { return m_rowCount; }
    void setRowCount(int count);
    int FixedRows() const { return m_fixedRows; }
    void setFixedRows(int count);

    int ColWidth(int col) const;
    void setColWidth(int col, int width);
    // Heights belong to row positions: they stay when the row count
    // changes; a row never given a height has the default height.
    int RowHeight(int row) const;
    void setRowHeight(int row, int height);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void setDefaultRowHeight(int height);
    static constexpr int GridLineWidth = 1;

    QColor FixedColor() const { return m_fixedColor; }
    void setFixedColor(const QColor& color);
    QColor Color() const { return m_color; }
    void setColor(const QColor& color);

    // The selected cell. setSelection asks SelectCell first and keeps the
    // old cell when the owner refuses.
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    bool setSelection(int col, int row);

    // First scrolling row shown under the fixed rows.
    int TopRow() const { return m_topRow; }
    void setTopRow(int row);
    // Scrolls as little as needed for the whole row to be visible.
    void MakeRowVisible(int row);
    // Scrolling rows that fit completely below the fixed rows from TopRow.
    int VisibleRowCount() const;

    // Rectangle of a cell, or an empty rectangle when the cell is not on
    // screen (a scrolled-out row, a row or column beyond the grid).
    QRect CellRect(int col, int row) const;
    // The cell under a point; false (and -1, -1) outside every cell.
    bool MouseToCell(const QPoint& pos, int& col, int& row) const;

signals:
    void DrawCell(QPainter* canvas, int col, int row, const QRect& rect);
    void SelectCell(int col, int row, bool* canSelect);
    void MouseDown(Qt::MouseButton button, const QPoint& pos);
    void MouseMove(const QPoint& pos);
    void Click();
    void TopLeftChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int fixedHeight() const;
    int maxTopRow() const;
    void updateScrollBar();
    void moveSelectionBy(int rows);

    std::vector<int> m_colWidths;
    std::vector<int> m_rowHeights;
    int m_rowCount = 0;
    int m_fixedRows = 1;
    int m_defaultRowHeight = 24;
    int m_col = 0;
    int m_row = 1;
    int m_topRow = 1;
    bool m_pressed = false;
    bool m_syncingScrollBar = false;
    QColor m_fixedColor;
    QColor m_color;
};
