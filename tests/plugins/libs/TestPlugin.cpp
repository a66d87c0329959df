// A report plug-in for the host's tests, built in variants (TP_VARIANT)
// that answer different sets of interface names or lack an export. Every
// call it receives is appended as a line "<tag>|<call>|<details>" to the
// file named by SONARIS_TESTPLUGIN_LOG, so a test can read the calls after
// the library is gone. SONARIS_TESTPLUGIN_THROW names one operation that
// raises an error of the plug-in's own type; SONARIS_TESTPLUGIN_DIALOG=closes
// makes Open close its dialog by itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QObject>

#include "ISNExpansion.h"
#include "PluginError.h"
#include "SNExpansionList.h"
#include "platform/com/Com.h"
#include "platform/dynlib/DynamicLibrary.h"

#if TP_VARIANT == 1 // every name, like the base report
#define TP_TAG "full"
#define TP_DESCRIPTION "Тестовый отчет"
#define TP_NAMES 15
#elif TP_VARIANT == 2 // no options dialog, like the patient and analysis reports
#define TP_TAG "preview"
#define TP_DESCRIPTION "Тестовый просмотр"
#define TP_NAMES 3
#elif TP_VARIANT == 3 // no report at all
#define TP_TAG "noreport"
#define TP_DESCRIPTION "Без отчета"
#define TP_NAMES 1
#elif TP_VARIANT == 4
#define TP_TAG "nocreate"
#define TP_DESCRIPTION "Без CreateInstance"
#define TP_NAMES 15
#define TP_NO_CREATE
#elif TP_VARIANT == 5
#define TP_TAG "nofree"
#define TP_DESCRIPTION "Без FreeInstance"
#define TP_NAMES 3
#define TP_NO_FREE
#elif TP_VARIANT == 6 // the same display name as variant 1
#define TP_TAG "twin"
#define TP_DESCRIPTION "Тестовый отчет"
#define TP_NAMES 3
#else
#error "unknown TP_VARIANT"
#endif

namespace {

enum Names { EXPANSION = 1, REPORT = 2, REPORT_DIALOG = 4, EXPORT = 8 };

void log(const std::string& line)
{
    const char* file = std::getenv("SONARIS_TESTPLUGIN_LOG");
    if (!file || !*file)
        return;
    if (FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s|%s\n", TP_TAG, line.c_str());
        std::fclose(f);
    }
}

void maybeThrow(const char* operation)
{
    const char* which = std::getenv("SONARIS_TESTPLUGIN_THROW");
    if (which && std::strcmp(which, operation) == 0) {
        log(std::string(operation) + "|throws");
        throw PluginError(std::string("Ошибка модуля в ") + operation);
    }
}

std::string describe(ISNAnkety* ankety)
{
    if (!ankety)
        return "null";
    ISNAnswer* first = ankety->getAnswer(0);
    return std::to_string(ankety->getID()) + "|" + ankety->getPersonalData()->getFIO() + "|"
        + std::to_string(first->getPortion()) + "g x" + std::to_string(first->getFrequency());
}

// Stands for the options dialog: it must be gone before the library is.
class Dialog : public QObject {
public:
    ~Dialog() override { log("dialog destroyed"); }
};

class TestPlugin final : public ISNUnknown,
                         public ISNExpansion,
                         public ISNReport,
                         public ISNReportDialog,
                         public ISNExport {
public:
    // A dialog still there (its Close failed) goes with the object.
    ~TestPlugin() { delete m_dialog; }

    int32_t QueryInterface(const char* name, void** out) override
    {
        const struct {
            const char* name;
            int bit;
            void* pointer;
        } table[] = {
            {IID_ISNExpansion, EXPANSION, static_cast<ISNExpansion*>(this)},
            {IID_ISNReport, REPORT, static_cast<ISNReport*>(this)},
            {IID_ISNReportDialog, REPORT_DIALOG, static_cast<ISNReportDialog*>(this)},
            {IID_ISNExport, EXPORT, static_cast<ISNExport*>(this)},
        };
        for (const auto& row : table)
            if ((TP_NAMES & row.bit) && std::strcmp(name, row.name) == 0) {
                *out = row.pointer;
                log(std::string("QueryInterface|") + name + "|0");
                return S_OK;
            }
        log(std::string("QueryInterface|") + name + "|E_NOINTERFACE");
        return E_NOINTERFACE;
    }

    int32_t Install() override
    {
        log("Install");
        RegisterExpansion(getDescription(), plat::moduleFileName(reinterpret_cast<const void*>(&log)));
        return 0;
    }
    int32_t Uninstall() override
    {
        log("Uninstall");
        UnregisterExpansion(getDescription());
        return 0;
    }
    const char* getDescription() override { return TP_DESCRIPTION; }
    const char* getVersion() override { return "1.0"; }

    void loadAnkety(ISNAnkety* ankety) override
    {
        maybeThrow("loadAnkety");
        m_ankety = ankety;
        log("loadAnkety|" + describe(ankety));
    }
    int32_t Preview() override
    {
        maybeThrow("Preview");
        log("Preview|" + describe(m_ankety));
        return E_FAIL; // the host ignores the result
    }
    int32_t Print() override
    {
        log("Print");
        return 0;
    }
    int32_t getReport() override { return 0; }

    int32_t Open(QApplication* application) override
    {
        m_dialog = new Dialog;
        const char* mode = std::getenv("SONARIS_TESTPLUGIN_DIALOG");
        m_open = !(mode && std::strcmp(mode, "closes") == 0);
        if (!m_open)
            dispose();
        log(std::string("Open|")
            + (application && static_cast<void*>(application) == QCoreApplication::instance() ? "application" : "other")
            + "|" + describe(m_ankety));
        maybeThrow("Open");
        return E_FAIL; // ignored
    }
    int32_t Close() override
    {
        log("Close");
        maybeThrow("Close");
        dispose();
        return 0;
    }
    bool isDialogOpen() override
    {
        log(std::string("isDialogOpen|") + (m_open ? "true" : "false"));
        return m_open;
    }

    int32_t Export(const ISNAnkety*, REPORT_EXPORT*) override
    {
        log("Export");
        return 0;
    }

private:
    void dispose()
    {
        m_open = false;
        if (m_dialog)
            m_dialog->deleteLater();
        m_dialog = nullptr;
    }

    ISNAnkety* m_ankety = nullptr;
    Dialog* m_dialog = nullptr;
    bool m_open = false;
};

} // namespace

#ifdef TP_NO_FREE
namespace {
// Without _FreeInstance nobody frees the objects made; the library frees
// them itself when it is unloaded.
struct Leftovers {
    std::vector<TestPlugin*> objects;
    ~Leftovers()
    {
        for (TestPlugin* object : objects)
            delete object;
    }
} leftovers;
} // namespace
#endif

#ifndef TP_NO_CREATE
SONARIS_EXPORT void _CreateInstance(ISNUnknown** out)
{
    plat::CoInitialize(nullptr);
    auto* object = new TestPlugin;
#ifdef TP_NO_FREE
    leftovers.objects.push_back(object);
#endif
    *out = static_cast<ISNUnknown*>(object);
    log("_CreateInstance|com=" + std::to_string(plat::comInitializationDepth()));
    maybeThrow("_CreateInstance");
}
#endif

#ifndef TP_NO_FREE
SONARIS_EXPORT void _FreeInstance(ISNUnknown* object)
{
    log("_FreeInstance");
    delete static_cast<TestPlugin*>(object);
    plat::CoUninitialize();
    maybeThrow("_FreeInstance");
}
#endif
