#pragma once
// The view settings of the main window's menu "Вид": three check marks
// kept in the current user's registry (key
// "\Software\Вирмель\Сонарис\Settings", 32-bit values) and three flags kept
// in the INI file of TSNApplication. The main window reads them when it is
// created and writes them when it closes.
//
// | item            | registry value    | INI flag        |
// | MenuViewToolBar | "MenuViewToolBar" |                 |
// | MenuViewHint    | "MenuViewHint"    | ShowHints       |
// | MenuGoToPic     | "MenuGoToPic"     | GoToBigPicture  |
// | MenuShowPic     |                   | ShowHintPicture |
//
// At start the INI decides the last three check marks; the registry
// values "MenuViewHint" and "MenuGoToPic" are written at every close all
// the same.
#include <string>

class QAction;
class QWidget;
class TSNApplication;

// The registry key of the settings.
extern const char* const g_ViewSettingsKey;

// The parts of the main window the settings touch.
struct TViewMenu {
    QAction* MenuViewToolBar;
    QAction* MenuViewHint;
    QAction* MenuGoToPic;
    QAction* MenuShowPic;
    QWidget* ListViewToolBar;
};

// At creation: the three registry values straight into their check marks,
// then the INI flags. When the key cannot be opened the check marks stay
// as they are. When a value is missing (a user's first run) or of another
// type, all three check marks are set and written back; on that first run
// an existing INI file keeps its values (they are loaded before they are
// written back), and an INI file that cannot be written does not stop the
// start (its error shows again when the window closes).
void ReadViewSettings(const TViewMenu& menu, TSNApplication& settings);

// Right after ReadViewSettings: the INI flags set the check marks of
// "Подсказка", "Переходить к картинке" and "Показывать картинку в окне
// подсказки"; the tool bar is shown exactly when its item is checked.
void ApplyViewSettings(const TViewMenu& menu, const TSNApplication& settings);

// At close: the three check marks into the registry (when the key opens),
// then TSNApplication::Save. An INI file or registry that cannot be written
// raises its error to the caller; the registry values are written first.
void WriteViewSettings(const TViewMenu& menu, TSNApplication& settings);
