#pragma once
// Tabs in several lines: every tab is always visible, the lines wrap to
// the control's width and each line is stretched to fill it. A click or
// the arrow keys select a tab and raise currentChanged; so does
// setCurrentIndex (block the signals to select from the program).
#include <QStringList>
#include <QWidget>
#include <vector>

class TTabControl : public QWidget {
    Q_OBJECT
public:
    explicit TTabControl(QWidget* parent = nullptr);

    void addTab(const QString& text);
    int count() const { return int(m_tabs.size()); }
    QString tabText(int index) const;
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    // Where a tab is drawn, in the control's coordinates.
    QRect tabRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::vector<QRect> layoutFor(int width) const;
    int tabWidth(int index) const;
    int tabHeight() const;

    QStringList m_tabs;
    int m_current = -1;
    mutable std::vector<QRect> m_rects;
    mutable int m_layoutWidth = -1;
};
