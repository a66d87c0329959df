/*
 * Lays the tabs out in wrapped lines and draws them with the style's tab element. tabRect keeps
 * the layout for the width it was computed at; addTab, a resize, and a font or style change set
 * m_layoutWidth to -1, so the next tabRect lays the tabs out again. heightForWidth computes a
 * layout of its own and leaves that cache alone, so the layout can ask about any width. Clicks and
 * arrow keys all go through setCurrentIndex.
 */
#include "TabControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>
#include <algorithm>

namespace {
// Room added on each side of a tab's text.
constexpr int Padding = 10;
}

TTabControl::TTabControl(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TTabControl::addTab(const QString& text)
{
    m_tabs << text;
    // The first tab added becomes current; later tabs leave the selection as it is.
    if (m_current < 0)
        m_current = 0;
    m_layoutWidth = -1;
    updateGeometry();
    update();
}

QString TTabControl::tabText(int index) const
{
    return index >= 0 && index < count() ? m_tabs.at(index) : QString();
}

void TTabControl::setCurrentIndex(int index)
{
    // Out-of-range and unchanged indices are ignored, so an arrow key at the first or last tab
    // emits nothing.
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    update();
    emit currentChanged(index);
}

int TTabControl::tabWidth(int index) const
{
    return fontMetrics().horizontalAdvance(m_tabs.at(index)) + 2 * Padding;
}

int TTabControl::tabHeight() const
{
    return fontMetrics().height() + 10;
}

std::vector<QRect> TTabControl::layoutFor(int width) const
{
    // Lines are filled in tab order; each line is then stretched to the
    // full width, its extra room shared out between its tabs.
    std::vector<QRect> rects(static_cast<size_t>(count()));
    const int h = tabHeight();
    int first = 0;
    int line = 0;
    while (first < count()) {
        int last = first;
        int used = tabWidth(first);
        // A line takes at least its first tab, even one wider than width, so the outer loop always
        // moves on.
        while (last + 1 < count() && used + tabWidth(last + 1) <= width) {
            ++last;
            used += tabWidth(last);
        }
        const int n = last - first + 1;
        const int extra = std::max(0, width - used);
        int x = 0;
        for (int i = first; i <= last; ++i) {
            // The remainder goes one pixel each to the first tabs: an extra of 7 over 3 tabs gives
            // shares 3, 2 and 2.
            const int share = extra / n + ((i - first) < extra % n ? 1 : 0);
            const int w = tabWidth(i) + share;
            rects[size_t(i)] = QRect(x, line * h, w, h);
            x += w;
        }
        first = last + 1;
        ++line;
    }
    return rects;
}

QRect TTabControl::tabRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    // The layout is computed again only when the width differs from the one it was made for.
    if (m_layoutWidth != width()) {
        m_rects = layoutFor(width());
        m_layoutWidth = width();
    }
    return m_rects[size_t(index)];
}

int TTabControl::heightForWidth(int width) const
{
    if (count() == 0)
        return tabHeight();
    const std::vector<QRect> rects = layoutFor(width);
    int bottom = 0;
    for (const QRect& r : rects)
        bottom = std::max(bottom, r.bottom() + 1);
    // Two pixels are added below the bottom of the last line.
    return bottom + 2;
}

QSize TTabControl::sizeHint() const
{
    int w = 0;
    for (int i = 0; i < count(); ++i)
        w += tabWidth(i);
    // The preferred size puts every tab on one line.
    return QSize(w, heightForWidth(w));
}

QSize TTabControl::minimumSizeHint() const
{
    int w = 0;
    // The minimum width is that of the widest tab, so no tab is ever narrower than its text and
    // padding.
    for (int i = 0; i < count(); ++i)
        w = std::max(w, tabWidth(i));
    return QSize(w, heightForWidth(w));
}

void TTabControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    auto paintTab = [&](int i) {
        QStyleOptionTab opt;
        opt.initFrom(this);
        opt.shape = QTabBar::RoundedSouth;
        opt.rect = tabRect(i);
        opt.text = m_tabs.at(i);
        // Selected and focus states that initFrom may copy from the widget are cleared, so that
        // only the current tab shows them.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (i == m_current) {
            opt.state |= QStyle::State_Selected;
            if (hasFocus())
                opt.state |= QStyle::State_HasFocus;
        }
        opt.position = QStyleOptionTab::Middle;
        style()->drawControl(QStyle::CE_TabBarTab, &opt, &p, this);
    };
    // The current tab is painted last so that it lies over its neighbours.
    for (int i = 0; i < count(); ++i)
        if (i != m_current)
            paintTab(i);
    if (m_current >= 0)
        paintTab(m_current);
}

void TTabControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < count(); ++i) {
        if (tabRect(i).contains(event->position().toPoint())) {
            setCurrentIndex(i);
            return;
        }
    }
}

void TTabControl::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        setCurrentIndex(m_current - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        setCurrentIndex(m_current + 1);
        break;
    default:
        // Keys other than the arrows go to QWidget and are not accepted here.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TTabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The cached layout no longer matches the new width, so it is dropped.
    m_layoutWidth = -1;
}

void TTabControl::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_layoutWidth = -1;
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
