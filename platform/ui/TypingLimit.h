#pragma once
// The maximum length of the class library's edits: it limits what the
// user types, not what the program puts into the edit. A text set by the
// program may be longer; the user can then shorten it but not lengthen it.
// (QLineEdit::setMaxLength would cut a longer text that the program sets.)
class QLineEdit;

namespace plat {

void limitTyping(QLineEdit* edit, int maxLength);

} // namespace plat
