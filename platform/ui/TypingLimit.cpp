#include "platform/ui/TypingLimit.h"

#include <QLineEdit>
#include <QValidator>

namespace plat {

namespace {

// Accepts a typed change when the text stays within the limit or gets
// shorter than it was. A text the program sets (the edit is not modified
// while setText runs) is accepted whole.
class TypingLimitValidator : public QValidator {
public:
    TypingLimitValidator(QLineEdit* edit, int maxLength) : QValidator(edit), m_edit(edit), m_max(maxLength)
    {
        m_lastLength = edit->text().size();
        QObject::connect(edit, &QLineEdit::textChanged, this,
                         [this](const QString& text) { m_lastLength = text.size(); });
    }

    State validate(QString& input, int&) const override
    {
        if (!m_edit->isModified())
            return Acceptable;
        return input.size() <= m_max || input.size() < m_lastLength ? Acceptable : Invalid;
    }

private:
    QLineEdit* m_edit;
    int m_max;
    qsizetype m_lastLength = 0;
};

} // namespace

void limitTyping(QLineEdit* edit, int maxLength)
{
    edit->setValidator(new TypingLimitValidator(edit, maxLength));
}

} // namespace plat
