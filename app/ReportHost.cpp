/*
 * Loads a report plug-in library by its registered name, creates an instance through the library's
 * exported create function, and asks that instance for its report and dialog interfaces. The
 * instance is freed before the library is unloaded, whatever happened in between. Errors from the
 * plug-in are kept as text and rethrown only after the unload. The menu builder and the
 * questionnaire choice feed RunReport: a menu item or a Tag gives the name, and RunReportOnChoice
 * gives the questionnaire.
 */
#include "ReportHost.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>

#include "ISNExpansion.h"
#include "Snankety.h"
#include "Snexpansions.h"
#include "platform/core/Errors.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/ui/MessageBox.h"

namespace {

template <class Interface>
Interface* queryInterface(ISNUnknown* instance, const char* name)
{
    // A negative result is a failure and gives null; any other result passes the pointer through
    // as it is, so the caller's null test also covers a success that left it null.
    void* out = nullptr;
    if (instance->QueryInterface(name, &out) < 0)
        return nullptr;
    // A success without a pointer is no interface to call.
    return static_cast<Interface*>(out);
}

// Objects the plug-in handed to deleteLater must go while its code is
// still loaded.
void destroyDeferredObjects()
{
    // Without an application object there is nothing posted to flush; otherwise only pending
    // deferred deletions are delivered now, before the library is freed.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

void RunReport(const std::string& name, ISNAnkety* ankety)
{
    const std::string path = GetExpansionPath(name);
    plat::Library library(path);
    if (!library.isLoaded()) {
        plat::messageBox(nullptr, plat::libraryErrorText(), "GetLastError", plat::MB_OK | plat::MB_ICONINFORMATION);
        return;
    }
    auto createInstance = library.function<SNCreateInstanceFn>(SN_CREATE_INSTANCE);
    if (!createInstance) {
        plat::showMessage("Библиотека не содержит функцию CreateInstance!");
        return;
    }

    // An error of the plug-in is kept as text: its exception object may
    // belong to the library and must be gone before the library is.
    bool failed = false;
    std::string failure;
    // Only the first error is kept, so an error from the free function after one from the report
    // does not replace the message shown.
    auto remember = [&](const char* what) {
        if (!failed) {
            failed = true;
            failure = what;
        }
    };

    ISNUnknown* instance = nullptr;
    ISNReportDialog* dialog = nullptr;
    try {
        createInstance(&instance);
        if (instance) {
            if (ISNReport* report = queryInterface<ISNReport>(instance, IID_ISNReport)) {
                report->loadAnkety(ankety);
                dialog = queryInterface<ISNReportDialog>(instance, IID_ISNReportDialog);
                if (!dialog) {
                    report->Preview();
                } else {
                    dialog->Open(qobject_cast<QApplication*>(QCoreApplication::instance()));
                    if (dialog->isDialogOpen())
                        dialog->Close();
                    // Once the dialog has closed, clearing the pointer keeps the cleanup below
                    // away from it; it stays set only when Open, isDialogOpen or Close threw.
                    dialog = nullptr;
                }
            }
        }
    } catch (const std::exception& e) {
        remember(e.what());
    } catch (...) {
        remember(("Модуль отчета \"" + name + "\" прервал работу из-за неизвестной ошибки.").c_str());
    }

    if (failed && dialog) {
        // The dialog may still be up after the error; it goes before the instance.
        try {
            if (dialog->isDialogOpen())
                dialog->Close();
        } catch (...) {
        }
    }
    if (instance) {
        // Without the free function the instance is not freed, but the library is still unloaded.
        if (auto freeInstance = library.function<SNFreeInstanceFn>(SN_FREE_INSTANCE)) {
            try {
                freeInstance(instance);
            } catch (const std::exception& e) {
                remember(e.what());
            } catch (...) {
                remember(("Модуль отчета \"" + name + "\" прервал работу из-за неизвестной ошибки.").c_str());
            }
        }
    }
    destroyDeferredObjects();
    library.free();
    // Throwing only now is possible because the message was copied out of the plug-in's exception
    // while its library was still loaded.
    if (failed)
        throw plat::Error(failure);
}

void BuildReportMenu(QMenu* menu, QObject* owner, const std::function<void(QAction*)>& onClick)
{
    std::vector<std::string> names;
    if (!GetExpansionNames(names))
        return;
    // The list is taken before clear empties the menu; only actions owned by owner are deleted,
    // and any others are merely dropped from the menu.
    const auto old = menu->actions();
    menu->clear();
    for (QAction* action : old)
        if (action->parent() == owner)
            delete action;
    for (const std::string& name : names) {
        auto* item = new QAction(QString::fromStdString(name), owner);
        // The lambda holds its own copy of onClick, so the caller's function object need not
        // outlive the menu.
        QObject::connect(item, &QAction::triggered, owner, [item, onClick] { onClick(item); });
        menu->addAction(item);
    }
}

std::string ReportNameForTag(int tag)
{
    return tag == 1 ? "Базовый отчет" : "";
}

void RunReportOnChoice(const std::string& name, bool editMode, TSNAnkety& editorAnkety, int32_t selectedId,
                       const std::function<void(int32_t id, TSNAnkety& into)>& load)
{
    if (editMode) {
        if (!name.empty())
            RunReport(name, &editorAnkety);
        return;
    }
    TSNAnkety temporary;
    if (selectedId == 0)
        return;
    load(selectedId, temporary);
    if (!name.empty())
        RunReport(name, &temporary);
}
