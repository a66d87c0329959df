/*
 * SNAssertFailed builds the question text from the condition, the file's base name and the line.
 * It then throws, returns or raises SIGTRAP, depending on the answer. SNDebuggerAttached gates the
 * trap.
 */
#include "SNAssert.h"

#include <csignal>
#include <fstream>
#include <string_view>

#include "platform/core/Errors.h"
#include "platform/core/Convert.h"
#include "platform/ui/MessageBox.h"

namespace {

std::string_view baseName(std::string_view file)
{
    // Only '/' counts as a separator, so a path with backslashes is kept whole.
    const auto slash = file.find_last_of('/');
    return slash == std::string_view::npos ? file : file.substr(slash + 1);
}

} // namespace

bool SNDebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    // The Linux status file lists the tracing process id. A missing file or line gives false.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("TracerPid:", 0) == 0)
            return plat::strToIntDef(plat::trim(line.substr(10)), 0) != 0;
    return false;
}

void SNAssertFailed(const char* condition, const char* file, int line)
{
    const std::string where = std::string(baseName(file)) + ", строка " + std::to_string(line);
    const std::string text = std::string("Нарушено условие: ") + condition + "\nФайл: " + where
        + "\n\nДа — прервать операцию, Нет — продолжить, Отмена — перейти в отладчик.";
    const int answer = plat::messageBox(nullptr, text, "_ASSERTE: ",
                                        plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION | plat::MB_TASKMODAL,
                                        plat::IDYES);
    if (answer == plat::IDYES)
        throw plat::Error(plat::OperatorText{std::string("Нарушено условие: ") + condition + " (" + where + ")"});
    if (answer == plat::IDCANCEL && SNDebuggerAttached())
        std::raise(SIGTRAP);
}
