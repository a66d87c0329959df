#pragma once
// A button with a modal result, as the class library has it: the form's
// modal result is set before the button's click handler runs, so the
// dialog ends with that result when the handler returns, also when it
// ends by an error (which the application's error box then shows).
#include <QDialog>

namespace plat {

class ModalResultScope {
public:
    ModalResultScope(QDialog* dialog, int result) : m_dialog(dialog), m_result(result) {}
    ~ModalResultScope() { m_dialog->done(m_result); }
    ModalResultScope(const ModalResultScope&) = delete;
    ModalResultScope& operator=(const ModalResultScope&) = delete;

private:
    QDialog* m_dialog;
    int m_result;
};

} // namespace plat
