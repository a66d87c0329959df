// sninstall [-u] [-s] LIB...: installs report plug-ins. Each library is
// loaded (a relative name from the current folder), asked for
// "ISNExpansion" and told to Install itself (with -u: Uninstall), which
// writes (removes) its entry in the registry list of installed plug-ins;
// then the instance is freed and the library unloaded. The entry is
// checked afterwards. -s reports only failures. Without a display a box a
// plug-in shows (a report server it needs is not registered) is written
// to standard error and answered so that the operation stops: install the
// report servers first.
//
// Exit status: 0 all done, 1 bad arguments, 2 a library failed, 3 a
// library is no report plug-in (no _CreateInstance or no "ISNExpansion")
// and nothing else failed.
#include <QApplication>
#include <string_view>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ISNExpansion.h"
#include "SNExpansionList.h"
#include "platform/core/Errors.h"
#include "platform/core/FormatSettings.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBox.h"

namespace {

void usage()
{
    std::fprintf(stderr,
                 "Использование: sninstall [-u] [-s] библиотека...\n"
                 "  -u  удалить модуль отчета из списка установленных\n"
                 "  -s  сообщать только об ошибках\n");
}

// The registry entry the plug-in wrote (or "" when none).
std::string registeredPath(const std::string& description)
{
    try {
        plat::Registry registry;
        if (!registry.openKey(g_ExpansionsKey, false))
            return {};
        return registry.valueExists(description) ? registry.readString(description) : std::string();
    } catch (const plat::RegistryError&) {
        return {};
    }
}

// Installs or uninstalls one plug-in; "" on success, else why not.
// notAPlugIn tells a library that is no report plug-in at all.
std::string process(const std::string& name, bool uninstall, std::string& description, std::string& fullPath,
                    bool& notAPlugIn)
{
    notAPlugIn = false;
    plat::Library library(name.find('/') == std::string::npos ? "./" + name : name);
    if (!library.isLoaded())
        return "не удалось загрузить библиотеку: " + plat::libraryErrorText();
    fullPath = plat::moduleFileName(library.symbol(SN_CREATE_INSTANCE));
    auto create = library.function<SNCreateInstanceFn>(SN_CREATE_INSTANCE);
    auto release = library.function<SNFreeInstanceFn>(SN_FREE_INSTANCE);
    if (!create) {
        notAPlugIn = true;
        return "библиотека не содержит функцию _CreateInstance";
    }

    std::string failure;
    ISNUnknown* instance = nullptr;
    try {
        create(&instance);
        void* out = nullptr;
        if (!instance)
            failure = "_CreateInstance не создал объект";
        else if (instance->QueryInterface(IID_ISNExpansion, &out) < 0 || !out) {
            notAPlugIn = true;
            failure = "библиотека не является модулем отчета (нет интерфейса ISNExpansion)";
        } else {
            auto* expansion = static_cast<ISNExpansion*>(out);
            // The plug-in's text lives in the library: copy it now.
            const char* text = expansion->getDescription();
            description = text ? text : "";
            if (uninstall)
                expansion->Uninstall();
            else
                expansion->Install();
        }
    } catch (const std::exception& e) {
        plat::logError(e);
        failure = plat::operatorText(e);
    } catch (...) {
        failure = "неизвестная ошибка в модуле";
    }
    if (instance && release) {
        try {
            release(instance);
        } catch (const std::exception& e) {
            if (failure.empty()) {
                plat::logError(e);
                failure = plat::operatorText(e);
            }
        } catch (...) {
            if (failure.empty())
                failure = "неизвестная ошибка в модуле";
        }
    }
    library.free();
    if (!failure.empty())
        return failure;

    const std::string registered = registeredPath(description);
    if (uninstall && !registered.empty())
        return "запись \"" + description + "\" осталась в реестре (" + plat::registryFilePath() + ")";
    if (!uninstall && registered.empty())
        return "модуль не записал себя в реестр (" + plat::registryFilePath() + ")";
    if (!uninstall && registered != fullPath)
        return "в реестре под именем \"" + description + "\" записан другой файл: " + registered;
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    bool uninstall = false;
    bool silent = false;
    std::vector<std::string> libraries;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-u")
            uninstall = true;
        else if (a == "-s")
            silent = true;
        else if (!a.empty() && a[0] == '-') {
            usage();
            return 1;
        } else
            libraries.push_back(a);
    }
    if (libraries.empty()) {
        usage();
        return 1;
    }

    // A plug-in may make Qt objects while it is loaded; without a screen
    // they live on the offscreen platform, and a box a plug-in shows goes
    // to standard error with the answer that stops the operation.
    if (plat::withoutDisplay()) {
        plat::setConsoleMessageBoxes(true);
        // Also over a display that is named but cannot be reached, where
        // Qt's own platform would abort the program.
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || !std::string_view(platform).starts_with("minimal"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    plat::loadFormatSettingsFromLocale();

    int status = 0;
    for (const std::string& name : libraries) {
        std::string description;
        std::string fullPath;
        bool notAPlugIn = false;
        std::string failure = process(name, uninstall, description, fullPath, notAPlugIn);
        if (!failure.empty()) {
            std::fprintf(stderr, "sninstall: %s: %s\n", name.c_str(), failure.c_str());
            status = notAPlugIn ? (status == 0 ? 3 : status) : 2;
        } else if (!silent) {
            std::printf(uninstall ? "Удален модуль отчета \"%s\" (%s)\n" : "Установлен модуль отчета \"%s\" (%s)\n",
                        description.c_str(), fullPath.c_str());
        }
    }
    return status;
}
