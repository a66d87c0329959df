#pragma once
// The program's side of the report plug-ins: the "Отчеты" menu built from
// the registry list, the choice of the questionnaire a report runs on, and
// RunReport, which loads a plug-in library, drives it and unloads it.
#include <cstdint>
#include <functional>
#include <string>

class ISNAnkety;
class QAction;
class QMenu;
class QObject;
class TSNAnkety;

// Runs the report of the plug-in registered under name on the
// questionnaire: load the library, _CreateInstance, "ISNReport" and
// loadAnkety, then the options dialog ("ISNReportDialog": Open, and Close
// when it is still open) or Preview, _FreeInstance, unload. A library that
// does not load is reported in a "GetLastError" box, a library without
// _CreateInstance in the application's message box. An error raised inside
// the plug-in is taken over as the program's own error after the instance
// has been freed and the library unloaded, and thrown on (plat::Error with
// the plug-in's message) for the program's error box. The library is never
// left loaded.
void RunReport(const std::string& name, ISNAnkety* ankety);

// Replaces the items of menu by one item per installed plug-in, in the
// registry's order, captioned with its display name, owned by owner and
// calling onClick with the item. Leaves the menu untouched when the
// registry key cannot be opened.
void BuildReportMenu(QMenu* menu, QObject* owner, const std::function<void(QAction*)>& onClick);

// The report a fixed entry (tool button, pop-up item) names by its Tag:
// "Базовый отчет" for Tag 1, "" for any other.
std::string ReportNameForTag(int tag);

// The choice of the questionnaire: in the editor the report runs on the
// editor's questionnaire (an empty name runs nothing); in the list on the
// selected questionnaire (selectedId, 0 for none), which load reads from
// the store into an empty temporary questionnaire that is destroyed after
// the run. With no selection nothing is loaded; with an empty name the
// selection is loaded and nothing runs.
void RunReportOnChoice(const std::string& name, bool editMode, TSNAnkety& editorAnkety, int32_t selectedId,
                       const std::function<void(int32_t id, TSNAnkety& into)>& load);
