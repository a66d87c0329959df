#pragma once
// Helpers for driving the editor pages on the offscreen platform: a host
// window that is shown and active (so focus moves as it does for an
// operator), mouse clicks on widgets and grid cells.
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace pagetest {

// Shows a top-level widget and waits until it is the active window.
inline bool showActive(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

inline void click(QWidget* widget, QPoint at = QPoint())
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::KeyboardModifiers(), at.isNull() ? widget->rect().center() : at);
}

inline bool hasFocusWithin(const QWidget* container)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == container || container->isAncestorOf(focus));
}

} // namespace pagetest
