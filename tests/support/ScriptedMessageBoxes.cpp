/*
 * Installs one message-box responder for the object's lifetime. It records each box, runs the
 * onShow check, and then returns the next scripted answer or the default.
 */
#include "ScriptedMessageBoxes.h"

#include <QRegularExpression>
#include <QString>

#include "platform/ui/MessageBox.h"

namespace testsupport {

bool isOperatorText(const std::string& text)
{
    QString rest = QString::fromStdString(text);
    // Quoted names, Error.log and capital abbreviations such as PDF are removed first; "Pdf" stays
    // and counts as English.
    rest.remove(QRegularExpression(QStringLiteral("«[^»]*»|\"[^\"]*\"")));
    rest.remove(QStringLiteral("Error.log"));
    // Abbreviations of formats and codes (XML, PDF, UTF) are read as they are.
    rest.remove(QRegularExpression(QStringLiteral("\\b[A-Z][A-Z0-9]+\\b")));
    return rest.contains(QRegularExpression(QStringLiteral("[А-Яа-яЁё]{2,}")))
        && !rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
}

ScriptedMessageBoxes::ScriptedMessageBoxes(int defaultAnswer) : m_default(defaultAnswer)
{
    plat::setMessageBoxResponder([this](QWidget*, const std::string& text, const std::string& caption, int flags) {
        m_boxes.push_back({text, caption, flags});
        if (m_onShow) {
            // A copy, so the check keeps a valid box even if it shows another box and m_boxes
            // grows.
            const RecordedBox shown = m_boxes.back();
            m_onShow(shown);
        }
        if (m_script.empty())
            return m_default;
        int id = m_script.front();
        m_script.pop_front();
        return id;
    });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    // The lambda holds this, so it is replaced before the members go.
    plat::setMessageBoxResponder({});
}

} // namespace testsupport
