#pragma once
// The keyboard behaviour that operators know from the Windows controls,
// kept in one place for every window of the process (the program's own
// forms and the dialogs of the plug-ins it loads):
//
// - An edit that receives the focus from the keyboard (Tab, Shift+Tab, a
//   shortcut), from the program, or as the first control of a window just
//   shown selects its whole text, so that what is typed replaces the text
//   instead of being appended to it. A click places the cursor and selects
//   nothing; coming back to a window (after a message box, a menu, another
//   program) leaves the selection alone.
// - Enter (the main key or the keypad's) on a focused push button presses
//   it, as Space does.
// - A click into a date or time picker selects the field under the
//   pointer, so that typed digits replace it and move on to the next
//   field ("0830" or "8:30" give 08:30).
// - F10, and Alt pressed and released on its own, open the menu bar of the
//   window that has the focus (its first menu drops down; the arrow keys
//   move through the menus, Escape leaves them).
class QApplication;

namespace plat {

// Installs the conventions on the application. Calling it again does
// nothing; they end with the application.
void installKeyboardConventions(QApplication& app);

} // namespace plat
