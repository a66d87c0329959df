#pragma once
// Records every message box and answers it from a script, in place of the
// real boxes. Installed for the lifetime of the object.
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A text an operator can read: it holds Russian words and no English word
// outside the names it quotes («...», "..."), the log's name Error.log and
// abbreviations in capitals (XML, PDF).
bool isOperatorText(const std::string& text);

struct RecordedBox {
    std::string text;
    std::string caption;
    int flags = 0;
};

class ScriptedMessageBoxes {
public:
    // defaultAnswer answers every box beyond the script (IDOK by default).
    explicit ScriptedMessageBoxes(int defaultAnswer = 1);
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    void answer(int id) { m_script.push_back(id); }   // queue the next answer
    const std::vector<RecordedBox>& boxes() const { return m_boxes; }
    void clear() { m_boxes.clear(); m_script.clear(); }
    // Runs at each box while it is shown, before it is answered (checks of
    // what holds at that moment).
    void onShow(std::function<void(const RecordedBox&)> check) { m_onShow = std::move(check); }

private:
    std::deque<int> m_script;
    std::vector<RecordedBox> m_boxes;
    int m_default;
    std::function<void(const RecordedBox&)> m_onShow;
};

} // namespace testsupport
