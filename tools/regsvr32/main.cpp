// regsvr32 [/u] [/s] LIB: calls DllRegisterServer (or, with /u,
// DllUnregisterServer) of LIB, looked for in the current folder.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/com/RegSvr32.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/MessageBox.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (plat::regSvr32IsSilent(args))
        return plat::runRegSvr32(args);

    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    if (!display) {
        // Without a screen the outcome goes to the terminal.
        plat::setMessageBoxResponder([](QWidget*, const std::string& text, const std::string& caption, int flags) {
            std::fprintf((flags & plat::MB_ICONERROR) ? stderr : stdout, "%s: %s\n", caption.c_str(), text.c_str());
            return int(plat::IDOK);
        });
        return plat::runRegSvr32(args);
    }
    QApplication app(argc, argv);
    plat::loadFormatSettingsFromLocale();
    return plat::runRegSvr32(args);
}
