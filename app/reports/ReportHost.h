#pragma once
// The program's side of the report plug-ins: the "Отчеты" menu built from
// the registry list, the choice of the questionnaire a report runs on, and
// RunReport, which loads a plug-in library, drives it and unloads it.
#include <cstdint>
#include <functional>
#include <string>

#include "ISNExpansion.h"

class QAction;
class QMenu;
class QObject;
class TSNAnkety;

// The one way the program runs a plug-in, for a report or for the export:
// the library registered under the display name is loaded, its
// _CreateInstance called and the instance handed to use; then _FreeInstance
// (when the library has it) frees the instance, objects the plug-in handed
// to deleteLater are destroyed and the library is unloaded.
// - A library that does not load: false, nothing else is done
//   (plat::libraryErrorText() tells why).
// - A library without _CreateInstance: the application's message
//   "Библиотека не содержит функцию CreateInstance!", the library is
//   unloaded; true.
// - An error raised by use, _CreateInstance or _FreeInstance is kept as
//   text (its exception object may belong to the library and must be gone
//   before the library is); the instance is freed and the library unloaded
//   all the same, then the text is thrown as plat::Error for the program's
//   error box. The library is never left loaded.
bool RunPlugin(const std::string& name, const std::function<void(ISNUnknown* instance)>& use);

// The interface the instance answers under that name, or null when it
// refuses it (or answers without a pointer).
template <class Interface>
Interface* QueryPluginInterface(ISNUnknown* instance, const char* name);

// Runs the report of the plug-in registered under name on the
// questionnaire: load the library, _CreateInstance, "ISNReport" and
// loadAnkety, then the options dialog ("ISNReportDialog": Open, and Close
// when it is still open) or Preview, _FreeInstance, unload. A report that
// is not installed for this user is told in a box that sends the operator
// to the administrator; a library that does not load is reported in a
// "GetLastError" box, a library without
// _CreateInstance in the application's message box; errors as RunPlugin.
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

template <class Interface>
Interface* QueryPluginInterface(ISNUnknown* instance, const char* name)
{
    void* out = nullptr;
    if (instance->QueryInterface(name, &out) < 0)
        return nullptr;
    return static_cast<Interface*>(out);
}
