/*
 * Loads a report plug-in library, creates its instance, hands the instance to a caller's function,
 * then frees it, flushes deferred deletions and unloads the library before any kept error is
 * rethrown. RunReport builds on RunPlugin: it asks the instance for the report interface, gives it
 * the questionnaire, then either opens the options dialog or previews. BuildReportMenu turns the
 * registry's list of names into menu items. RunReportOnChoice decides whether the report runs on
 * the editor's questionnaire or on one loaded by ID into a temporary.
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

// Objects the plug-in handed to deleteLater must go while its code is
// still loaded.
void destroyDeferredObjects()
{
    // Without an application object there is no event queue to flush. Otherwise the pending
    // deferred deletions run now, not on a later pass of the loop, when the plug-in's code would
    // already be unloaded.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

bool RunPlugin(const std::string& name, const std::function<void(ISNUnknown* instance)>& use)
{
    // An empty path, as GetExpansionPath gives for an unregistered name, leaves the library
    // unloaded. The false answer that follows is told apart by RunReport, which checks the path
    // again.
    plat::Library library(GetExpansionPath(name));
    if (!library.isLoaded())
        return false;
    auto createInstance = library.function<SNCreateInstanceFn>(SN_CREATE_INSTANCE);
    if (!createInstance) {
        plat::showMessage("Библиотека не содержит функцию CreateInstance!");
        // True because the library did load: the caller must not report a load failure, and the
        // message has been shown already.
        return true;
    }

    // The plug-in's error is copied: its object may belong to the library,
    // which is unloaded before the error goes on.
    bool failed = false;
    std::string failure, detail;
    // Only the first error is kept, so a later failure while freeing the instance never replaces
    // the one raised by creation or use.
    auto remember = [&](const std::string& text, const std::string& what) {
        if (!failed) {
            failed = true;
            failure = text;
            detail = what;
        }
    };
    const std::string unknown = "Модуль отчета \"" + name + "\" прервал работу из-за неизвестной ошибки.";
    // An error of the plug-in's own type says nothing the operator can
    // rely on; its text goes to the log.
    const std::string moduleFailed = "Модуль отчета \"" + name + "\" прервал работу из-за ошибки. Подробности записаны "
                                "в файл Error.log.";
    auto textOf = [&](const std::exception& e) {
        const auto* own = dynamic_cast<const plat::Error*>(&e);
        // A plat::Error with its own operator text is shown as it is. Any other exception, or a
        // plat::Error whose text is empty, gets the generic message, while e.what() still goes on
        // as the detail.
        return own && !own->operatorText().empty() ? own->operatorText() : moduleFailed;
    };

    // Declared outside the try so an instance that creation did produce is freed below even when
    // use throws.
    ISNUnknown* instance = nullptr;
    try {
        createInstance(&instance);
        if (instance)
            use(instance);
    } catch (const std::exception& e) {
        remember(textOf(e), e.what());
    } catch (...) {
        // An exception that is not a std::exception has no text, so the unknown-error message
        // serves both as the shown text and as the detail.
        remember(unknown, unknown);
    }
    // No instance means nothing to free. A library without _FreeInstance gets no free call at all.
    if (instance) {
        if (auto freeInstance = library.function<SNFreeInstanceFn>(SN_FREE_INSTANCE)) {
            try {
                freeInstance(instance);
            } catch (const std::exception& e) {
                remember(textOf(e), e.what());
            } catch (...) {
                remember(unknown, unknown);
            }
        }
    }
    // The order matters: deferred objects go while the plug-in code is still mapped, then the
    // library is unloaded, and only then is the copied error thrown.
    destroyDeferredObjects();
    library.free();
    if (failed)
        throw plat::Error(failure, detail);
    return true;
}

void RunReport(const std::string& name, ISNAnkety* ankety)
{
    const bool loaded = RunPlugin(name, [ankety](ISNUnknown* instance) {
        // An instance that refuses the report interface runs nothing; RunPlugin still frees it and
        // returns true, so no box appears.
        ISNReport* report = QueryPluginInterface<ISNReport>(instance, IID_ISNReport);
        if (!report)
            return;
        report->loadAnkety(ankety);
        ISNReportDialog* dialog = QueryPluginInterface<ISNReportDialog>(instance, IID_ISNReportDialog);
        // Without the dialog interface the report goes straight to Preview once the questionnaire
        // is loaded.
        if (!dialog) {
            report->Preview();
            return;
        }
        try {
            dialog->Open(qobject_cast<QApplication*>(QCoreApplication::instance()));
            if (dialog->isDialogOpen())
                dialog->Close();
        } catch (...) {
            // The dialog may still be up after the error; it goes before the instance.
            try {
                if (dialog->isDialogOpen())
                    dialog->Close();
            } catch (...) {
            }
            // Rethrown so RunPlugin records it and still frees the instance and unloads the
            // library.
            throw;
        }
    });
    // False with no registered path means the name is not in this account's list. False with a
    // path means the library itself would not load, which the next box reports.
    if (!loaded && GetExpansionPath(name).empty()) {
        // Report plug-ins are installed per user account: this account
        // has none under that name.
        plat::messageBox(nullptr,
                         "Отчет \"" + name + "\" не установлен для этой учетной записи. Обратитесь к администратору: "
                         "он устанавливает модули отчетов для каждого пользователя программы.",
                         "Сонарис", plat::MB_OK | plat::MB_ICONWARNING);
        return;
    }
    if (!loaded)
        plat::messageBox(nullptr, plat::libraryErrorText(), "GetLastError", plat::MB_OK | plat::MB_ICONINFORMATION);
}

void BuildReportMenu(QMenu* menu, QObject* owner, const std::function<void(QAction*)>& onClick)
{
    std::vector<std::string> names;
    if (!GetExpansionNames(names))
        return;
    // The old actions are taken first because clear() deletes only actions the menu owns. Items
    // made here are owned by owner, so they are deleted explicitly, and actions with any other
    // parent are left alone.
    const auto old = menu->actions();
    menu->clear();
    for (QAction* action : old)
        if (action->parent() == owner)
            delete action;
    for (const std::string& name : names) {
        auto* item = new QAction(QString::fromStdString(name), owner);
        // The lambda holds its own copy of onClick. Its context is owner, so the connection ends
        // when owner is destroyed.
        QObject::connect(item, &QAction::triggered, owner, [item, onClick] { onClick(item); });
        menu->addAction(item);
    }
}

std::string ReportNameForTag(int tag)
{
    // Tag 2, the analysis item, gets an empty name like every other tag, and RunReportOnChoice
    // then runs nothing.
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
    // The temporary lives only for this call: the pointer the plug-in receives is valid until
    // RunReport returns.
    TSNAnkety temporary;
    if (selectedId == 0)
        return;
    // The load happens before the name is checked, so an empty name still reads the selected
    // questionnaire.
    load(selectedId, temporary);
    if (!name.empty())
        RunReport(name, &temporary);
}
