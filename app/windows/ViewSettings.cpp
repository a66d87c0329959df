#include "ViewSettings.h"

#include <QAction>
#include <QWidget>

#include "Snapplication.h"
#include "platform/core/Errors.h"
#include "platform/registry/Registry.h"

const char* const g_ViewSettingsKey = "\\Software\\Вирмель\\Сонарис\\Settings";

void ReadViewSettings(const TViewMenu& menu, TSNApplication& settings)
{
    plat::Registry registry;
    if (registry.openKey(g_ViewSettingsKey, true)) {
        bool complete = true;
        try {
            menu.MenuViewToolBar->setChecked(registry.readBool("MenuViewToolBar"));
            menu.MenuViewHint->setChecked(registry.readBool("MenuViewHint"));
            menu.MenuGoToPic->setChecked(registry.readBool("MenuGoToPic"));
        } catch (const plat::RegistryError&) {
            complete = false;   // missing (a first run) or of another type
        }
        if (!complete) {
            menu.MenuViewToolBar->setChecked(true);
            menu.MenuViewHint->setChecked(true);
            menu.MenuGoToPic->setChecked(true);
            // The INI side is written back with what it holds, not with the
            // settings object's initial values.
            settings.Load();
            try {
                WriteViewSettings(menu, settings);
            } catch (const plat::Error&) {
                // Not writable now: the settings still apply for this run,
                // and the close reports the file.
            }
        }
    }
    settings.Load();
}

void ApplyViewSettings(const TViewMenu& menu, const TSNApplication& settings)
{
    menu.MenuViewHint->setChecked(settings.ShowHints);
    menu.MenuGoToPic->setChecked(settings.GoToBigPicture);
    menu.MenuShowPic->setChecked(settings.ShowHintPicture);
    menu.ListViewToolBar->setVisible(menu.MenuViewToolBar->isChecked());
}

void WriteViewSettings(const TViewMenu& menu, TSNApplication& settings)
{
    plat::Registry registry;
    if (registry.openKey(g_ViewSettingsKey, true)) {
        registry.writeBool("MenuViewToolBar", menu.MenuViewToolBar->isChecked());
        registry.writeBool("MenuViewHint", menu.MenuViewHint->isChecked());
        registry.writeBool("MenuGoToPic", menu.MenuGoToPic->isChecked());
    }
    settings.Save();
}
