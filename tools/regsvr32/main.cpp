// regsvr32 [/u] [/s] LIB: calls DllRegisterServer (or, with /u,
// DllUnregisterServer) of LIB, looked for in the current folder.
#include <QApplication>

#include "platform/com/RegSvr32.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/MessageBox.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (plat::regSvr32IsSilent(args))
        return plat::runRegSvr32(args);

    // Without a screen the outcome goes to standard error.
    if (plat::withoutDisplay()) {
        plat::setConsoleMessageBoxes(true);
        return plat::runRegSvr32(args);
    }
    QApplication app(argc, argv);
    plat::loadFormatSettingsFromLocale();
    return plat::runRegSvr32(args);
}
