#include "platform/ui/KeyboardConventions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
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

// Drops down the first menu of the window's menu bar; false when the
// window has no usable menu bar.
bool openMenuBar(QWidget* window)
{
    QMenuBar* bar = window ? menuBarOf(window) : nullptr;
    if (!bar || !bar->isVisible() || !bar->isEnabled())
        return false;
    for (QAction* action : bar->actions()) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            bar->setActiveAction(action);
            return true;
        }
    }
    return false;
}

class KeyboardConventions : public QObject {
public:
    explicit KeyboardConventions(QApplication& app) : QObject(&app)
    {
        // The style may already let Alt reach the menu bar; it is then left
        // to it, so that the key is not handled twice.
        m_handleAlt = !app.style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation);
        // The focus change is announced after the edit has handled its
        // FocusIn event (which places the cursor of a masked edit), so the
        // selection made here stays.
        connect(&app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && now == m_entered)
                if (QLineEdit* edit = editOf(now))
                    edit->selectAll();
            m_entered = nullptr;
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
                if (!key->isAutoRepeat())
                    m_altAlone = key->modifiers() == Qt::AltModifier || key->modifiers() == Qt::NoModifier;
                break;
            }
            m_altAlone = false;
            if (auto* button = qobject_cast<QPushButton*>(watched); button && isEnterKey(key)) {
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
            if (key->key() == Qt::Key_Alt && m_altAlone && m_handleAlt) {
                m_altAlone = false;
                auto* widget = qobject_cast<QWidget*>(watched);
                if (widget && openMenuBar(widget->window()))
                    return true;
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
    bool m_altAlone = false;
    bool m_handleAlt = true;
};

} // namespace

void installKeyboardConventions(QApplication& app)
{
    static const char* const Installed = "sonarisKeyboardConventions";
    if (app.property(Installed).toBool())
        return;
    app.setProperty(Installed, true);
    app.installEventFilter(new KeyboardConventions(app));
}

} // namespace plat
