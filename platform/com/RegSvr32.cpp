/*
 * Implements the regsvr32 command: it parses the /u and /s switches, loads one server library and
 * calls its DllRegisterServer or DllUnregisterServer. Each failure maps to its own exit code.
 * Every outcome passes through one report helper, which shows a message box unless /s was given
 * and returns the code unchanged.
 */
#include "platform/com/RegSvr32.h"

#include <cstdio>

#include "platform/com/Com.h"
#include "platform/core/Errors.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/ui/MessageBox.h"

namespace plat {

namespace {

constexpr const char* kCaption = "RegSvr32";

bool isSwitch(const std::string& arg, char letter)
{
    // Accepts '/' or '-' and either letter case: OR-ing 0x20 turns 'U' (0x55) into 'u' (0x75).
    return arg.size() == 2 && (arg[0] == '/' || arg[0] == '-') && (arg[1] | 0x20) == letter;
}

std::string hex(HRESULT hr)
{
    char buf[16];
    // Prints the code as eight unsigned hex digits, so E_FAIL reads 0x80004005.
    std::snprintf(buf, sizeof buf, "0x%08x", unsigned(hr));
    return buf;
}

} // namespace

bool regSvr32IsSilent(const std::vector<std::string>& args)
{
    for (const auto& a : args)
        if (isSwitch(a, 's'))
            return true;
    return false;
}

int runRegSvr32(const std::vector<std::string>& args)
{
    bool unregister = false;
    bool silent = false;
    bool unknownSwitch = false;
    std::vector<std::string> names;
    for (const auto& a : args) {
        if (isSwitch(a, 'u'))
            unregister = true;
        else if (isSwitch(a, 's'))
            silent = true;
        else if (a.size() == 2 && (a[0] == '/' || a[0] == '-'))
            unknownSwitch = true;
        else
            names.push_back(a);
    }
    auto report = [&](int code, const std::string& text) {
        if (!silent)
            messageBox(nullptr, text, kCaption, MB_OK | (code == REGSVR32_OK ? MB_ICONINFORMATION : MB_ICONERROR));
        return code;
    };
    // Exactly one non-empty name is required; none, two, or any unknown switch prints the usage
    // text with the bad-arguments code.
    if (unknownSwitch || names.size() != 1 || names[0].empty())
        return report(REGSVR32_BAD_ARGUMENTS,
                      "Использование: regsvr32 [/u] [/s] библиотека\n"
                      "/u - отменить регистрацию сервера\n"
                      "/s - не выводить сообщений");

    const std::string& name = names[0];
    // The library is looked for in the current folder, never on the
    // system's search path.
    std::string path = name.find('/') == std::string::npos ? "./" + name : name;
    Library library(path);
    if (!library.isLoaded())
        return report(REGSVR32_LOAD_FAILED,
                      "Не удалось загрузить модуль \"" + name + "\".\n\n" + libraryErrorText());

    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    // A library without the entry point has loaded but is not a server, which gets its own exit
    // code.
    auto call = library.function<HRESULT (*)()>(entry);
    if (!call)
        return report(REGSVR32_ENTRY_MISSING, "Модуль \"" + name + "\" загружен, но точка входа " + entry
                                                  + " не найдена.\n\nУбедитесь, что \"" + name
                                                  + "\" является сервером COM, и повторите попытку.");
    HRESULT hr = E_FAIL;
    std::string failure;
    try {
        hr = call();
    } catch (const std::exception& e) {
        logError(e);
        // An exception escaping the entry point is logged and its operator text is shown, and it
        // is reported with the same code as a failing HRESULT.
        failure = operatorText(e);
    } catch (...) {
        failure = "неизвестная ошибка";
    }
    if (!failure.empty())
        return report(REGSVR32_CALL_FAILED,
                      "Модуль \"" + name + "\" загружен, но вызов " + entry + " прерван ошибкой:\n" + failure);
    // Only negative results fail; S_FALSE and other positive codes count as success.
    if (FAILED(hr))
        return report(REGSVR32_CALL_FAILED, "Модуль \"" + name + "\" загружен, но вызов " + entry
                                                 + " завершился с кодом ошибки " + hex(hr) + ".");
    return report(REGSVR32_OK, "Успешное выполнение " + std::string(entry) + " в \"" + name + "\".");
}

} // namespace plat
