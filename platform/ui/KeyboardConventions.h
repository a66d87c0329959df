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
// - Enter (the main key or the keypad's) on a focused push button, or on a
//   tool button that takes the focus (those of the print preview), presses
//   it, as Space does.
// - A click into a date or time picker selects the field under the
//   pointer, so that typed digits replace it and move on to the next
//   field ("0830" or "8:30" give 08:30).
// - Tab and Shift+Tab leave a date or time picker whatever field of it
//   holds the cursor (the arrow keys and typed digits move between fields),
//   and enter one on its first field.
// - F10 drops down the first menu of the window that has the focus with its
//   first item highlighted, as the arrow keys open the other menus. Alt
//   pressed and released on its own highlights the menu bar's first title
//   where the style navigates the menu bar that way, and otherwise (or when
//   the X server's key events do not start it) drops the first menu down as
//   F10 does; Alt alone again (or Escape) leaves the menus.
// - Shift+F10 asks the focused control for its context menu, as the Menu
//   key does.
class QApplication;
class QWidget;

namespace plat {

// Installs the conventions on the application. Calling it again does
// nothing; they end with the application.
void installKeyboardConventions(QApplication& app);

// Puts the focus on the first control of a container (a page just shown)
// that Tab would reach, with the reason Tab gives, so an edit there has its
// text selected. False, and the focus left alone, when there is none.
bool focusFirstControl(QWidget* container);

} // namespace plat
