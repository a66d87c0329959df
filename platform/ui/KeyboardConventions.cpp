#include "platform/ui/KeyboardConventions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QStyle>

namespace plat {

namespace {

// The edit whose text a focused widget shows: the widget itself or the
// edit part of an editable combo box.
QLineEdit* editOf(QObject* widget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable())
        return combo->lineEdit();
    return nullptr;
}

// Set on a window once a control of it has had the focus since the window
// was shown.
const char* const FocusEntered = "sonarisFocusEntered";

// The focus came from the keyboard or from the program, or with the first
// activation of a window just shown; not from a click and not from coming
// back to a window (after a message box, a menu, another program).
bool entersFromKeyboardOrProgram(QWidget* widget, Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        return true;
    case Qt::ActiveWindowFocusReason:
        return !widget->window()->property(FocusEntered).toBool();
    default:
        return false;
    }
}

bool isEnterKey(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QMenuBar* menuBarOf(QWidget* window)
{
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return qobject_cast<QMenuBar*>(main->menuWidget());
    return window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
}

// The menu bar of the window, when it can be used from the keyboard.
QMenuBar* usableMenuBar(QWidget* window)
{
    QMenuBar* bar = window ? menuBarOf(window) : nullptr;
    return bar && bar->isVisible() && bar->isEnabled() ? bar : nullptr;
}

QAction* firstItem(const QWidget* menu)
{
    for (QAction* action : menu->actions())
        if (action->isVisible() && action->isEnabled() && !action->isSeparator())
            return action;
    return nullptr;
}

// Drops down the first menu of the window's menu bar with its first item
// highlighted, as the arrow keys open the other menus; false when the
// window has no usable menu bar.
bool openMenuBar(QWidget* window)
{
    QMenuBar* bar = usableMenuBar(window);
    QAction* first = bar ? firstItem(bar) : nullptr;
    if (!first)
        return false;
    bar->setActiveAction(first);
    if (QMenu* menu = first->menu(); menu && menu->isVisible())
        if (QAction* item = firstItem(menu))
            menu->setActiveAction(item);
    return true;
}

// Alt pressed and released alone while the menus are open: they are left
// and the focus goes back where it was.
void leaveMenuBar(QMenuBar* bar)
{
    // Each close ends one level of open menus; a popup that stays is left.
    for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            break;
    }
    if (bar->activeAction()) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &escape);
    }
    if (bar->activeAction())
        bar->setActiveAction(nullptr);
}

// The context menu of the focused widget, asked for from the keyboard, at
// the widget's text cursor or current item, as the Menu key asks for it.
void requestContextMenu(QWidget* widget, Qt::KeyboardModifiers modifiers)
{
    const QPoint pos = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, pos, widget->mapToGlobal(pos), modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

class KeyboardConventions : public QObject {
public:
    explicit KeyboardConventions(QApplication& app) : QObject(&app)
    {
        // The focus change is announced after the edit has handled its
        // FocusIn event (which places the cursor of a masked edit), so the
        // selection made here stays.
        connect(&app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && now == m_entered)
                if (QLineEdit* edit = editOf(now))
                    edit->selectAll();
            m_entered = nullptr;
            // Shift+Tab into a picker selects its first field, as Tab does,
            // so typed hours never go into the minutes.
            if (now && now == m_pickerBacktabbed)
                if (auto* picker = qobject_cast<QDateTimeEdit*>(now); picker && picker->sectionCount() > 0)
                    picker->setSelectedSection(picker->sectionAt(0));
            m_pickerBacktabbed = nullptr;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            // The application passes the event on to the widget's style as
            // well; only the widget's own event counts.
            if (watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                m_entered = editOf(widget) && entersFromKeyboardOrProgram(widget, reason) ? widget : nullptr;
                m_pickerBacktabbed =
                    qobject_cast<QDateTimeEdit*>(widget) && reason == Qt::BacktabFocusReason ? widget : nullptr;
                // The window itself takes the focus first when it is
                // activated; only a control of it counts as entered.
                if (QWidget* window = widget->window(); window != widget && !window->property(FocusEntered).toBool())
                    window->setProperty(FocusEntered, true);
            }
            break;
        case QEvent::Hide:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
                watched->setProperty(FocusEntered, QVariant());
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Alt) {
                if (!key->isAutoRepeat()) {
                    m_altAlone = key->modifiers() == Qt::AltModifier || key->modifiers() == Qt::NoModifier;
                    auto* widget = qobject_cast<QWidget*>(watched);
                    QMenuBar* bar = widget ? usableMenuBar(widget->window()) : nullptr;
                    m_altBarWasActive = bar && bar->activeAction();
                }
                break;
            }
            m_altAlone = false;
            // A date or time picker moves between its fields on Tab; here
            // Tab leaves it, as it leaves every other control: the key
            // reaches the picker as if it were in its last (Shift+Tab: its
            // first) field.
            if (auto* picker = qobject_cast<QDateTimeEdit*>(watched);
                picker && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
                if (picker->sectionCount() > 0)
                    picker->setCurrentSectionIndex(back ? 0 : picker->sectionCount() - 1);
                break;
            }
            if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
                if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->hasFocus()) {
                    requestContextMenu(widget, key->modifiers());
                    return true;
                }
            }
            if (auto* button = qobject_cast<QAbstractButton*>(watched);
                button && (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)) &&
                isEnterKey(key)) {
                if (button->isEnabled() && !key->isAutoRepeat())
                    button->click();
                return true;
            }
            if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) {
                auto* widget = qobject_cast<QWidget*>(watched);
                if (widget && openMenuBar(widget->window()))
                    return true;
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Alt && m_altAlone) {
                m_altAlone = false;
                auto* widget = qobject_cast<QWidget*>(watched);
                // Alt alone opens the menus as F10 does, or leaves them.
                // The menu bar's own handling of the key (where the style
                // has it and the press carries the Alt modifier, which not
                // every X server sends) may come before or after this
                // filter; what it left is looked at once the event has been
                // delivered.
                if (QMenuBar* found = widget ? usableMenuBar(widget->window()) : nullptr) {
                    const bool highlight = !m_altBarWasActive;
                    QMetaObject::invokeMethod(
                        this,
                        [bar = QPointer<QMenuBar>(found), highlight] {
                            if (!bar || !bar->isVisible() || (bar->activeAction() != nullptr) == highlight)
                                return;
                            if (highlight)
                                openMenuBar(bar->window());
                            else
                                leaveMenuBar(bar);
                        },
                        Qt::QueuedConnection);
                }
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            m_altAlone = false;
            break;
        case QEvent::MouseButtonRelease:
            // The press has put the cursor into a field of the picker.
            if (auto* picker = qobject_cast<QDateTimeEdit*>(watched->parent());
                picker && qobject_cast<QLineEdit*>(watched) && picker->hasFocus())
                picker->setSelectedSection(picker->currentSection());
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_entered;
    QPointer<QWidget> m_pickerBacktabbed;
    bool m_altAlone = false;
    bool m_altBarWasActive = false;
};

} // namespace

bool focusFirstControl(QWidget* container)
{
    if (!container || !container->isVisible())
        return false;
    for (QWidget* w = container->nextInFocusChain(); w && w != container; w = w->nextInFocusChain()) {
        if (!container->isAncestorOf(w) || w->focusProxy() || !(w->focusPolicy() & Qt::TabFocus) ||
            !w->isEnabled() || !w->isVisibleTo(container))
            continue;
        w->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

void installKeyboardConventions(QApplication& app)
{
    static const char* const Installed = "sonarisKeyboardConventions";
    if (app.property(Installed).toBool())
        return;
    app.setProperty(Installed, true);
    app.installEventFilter(new KeyboardConventions(app));
}

} // namespace plat
