#include "ScriptedMessageBoxes.h"
#include "platform/ui/MessageBox.h"

namespace testsupport {

ScriptedMessageBoxes::ScriptedMessageBoxes(int defaultAnswer) : m_default(defaultAnswer)
{
    plat::setMessageBoxResponder([this](QWidget*, const std::string& text, const std::string& caption, int flags) {
        m_boxes.push_back({text, caption, flags});
        if (m_script.empty())
            return m_default;
        int id = m_script.front();
        m_script.pop_front();
        return id;
    });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    plat::setMessageBoxResponder({});
}

} // namespace testsupport
