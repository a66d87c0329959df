#include "StoreErrorBox.h"

#include "Definitions.h"
#include "platform/core/Errors.h"
#include "platform/ui/MessageBox.h"

void ShowStoreWriteError(QWidget* owner, const AnketyWriteError& error)
{
    if (error.kind == AnketyWriteError::Kind::None)
        return;
    // The box is shown even when the log cannot be written.
    if (!error.headline.empty())
        plat::writeErrorLog(error.headline, error.detail, error.furtherLines);
    plat::messageBox(owner, error.operatorText, g_AppTitle, plat::MB_ICONERROR | plat::MB_OK);
}
