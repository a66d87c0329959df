// A base-report stand-in for the export tests, built in variants
// (TE_VARIANT): 1 answers "ISNExpansion" and "ISNExport", 2 only
// "ISNExpansion", 3 has no _CreateInstance. Export fills the record from
// the questionnaire, deterministically:
//   NUMBER, FIO, BIRTHDATE, SEX, HEIGHT, WEIGHT, TALIA, BEDRO: the
//   questionnaire's own values;
//   EnergPotrWorkDown / WorkUp / WeekendDown / WeekendUp: 1000 / 2000 /
//   3000 / 4000 + NUMBER;
//   the k-th nutrient (CALORIES k = 1 ... ETHANOL k = 25): WEIGHT * k.
// Each call is appended as a line to the file named by
// SONARIS_TESTPLUGIN_LOG: "_CreateInstance", "QueryInterface|<name>|<result>",
// "Export|<NUMBER>|fresh" (or "|used" when the record it was given was not
// a freshly made one), "_FreeInstance"; before the first Export,
// "modal|<objectName>" of the application's active modal window ("none").
// SONARIS_TESTEXPORT_THROW=<NUMBER>: Export of that questionnaire raises an
// error of the plug-in's own type. SONARIS_TESTEXPORT_KEEP=<NUMBER>: Export
// leaves that questionnaire's record as it was (as the base report does
// when its tables are wrong). SONARIS_TESTEXPORT_CLICK=<objectName>: during
// the first Export a click on the button of that name is queued, as if the
// user clicked it while the questionnaire is in progress.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QMetaObject>

#include "ISNExpansion.h"
#include "PluginError.h"
#include "platform/dynlib/DynamicLibrary.h"

namespace {

void log(const std::string& line)
{
    const char* file = std::getenv("SONARIS_TESTPLUGIN_LOG");
    if (!file || !*file)
        return;
    if (FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

bool envIs(const char* name, int32_t number)
{
    const char* value = std::getenv(name);
    return value && *value && std::atoi(value) == number;
}

bool isFresh(const REPORT_EXPORT& r)
{
    const REPORT_EXPORT fresh;
    return r.NUMBER == 0 && r.FIO.empty() && r.BIRTHDATE == 0 && r.SEX.empty() && r.HEIGHT == 0 && r.WEIGHT == 0
        && std::memcmp(&r.TALIA, &fresh.TALIA, offsetof(REPORT_EXPORT, ETHANOL) + sizeof(float) - offsetof(REPORT_EXPORT, TALIA)) == 0;
}

class TestExport final : public ISNUnknown, public ISNExpansion, public ISNExport {
public:
    int32_t QueryInterface(const char* name, void** out) override
    {
        int32_t result = E_NOINTERFACE;
        if (std::strcmp(name, IID_ISNExpansion) == 0) {
            *out = static_cast<ISNExpansion*>(this);
            result = S_OK;
        }
#if TE_VARIANT != 2
        if (std::strcmp(name, IID_ISNExport) == 0) {
            *out = static_cast<ISNExport*>(this);
            result = S_OK;
        }
#endif
        log(std::string("QueryInterface|") + name + "|" + (result == S_OK ? "0" : "E_NOINTERFACE"));
        return result;
    }

    int32_t Install() override { return 0; }
    int32_t Uninstall() override { return 0; }
    const char* getDescription() override { return "Базовый отчет"; }
    const char* getVersion() override { return "1.0"; }

    int32_t Export(const ISNAnkety* constAnkety, REPORT_EXPORT* record) override
    {
        auto* ankety = const_cast<ISNAnkety*>(constAnkety);
        ISNPersonalData* person = ankety->getPersonalData();
        ISNAntropometry* body = ankety->getAntropometry();
        const int32_t number = person->getNum();
        if (!m_exported) {
            // The window that holds the user's input while the export runs.
            QWidget* modal = QApplication::activeModalWidget();
            log("modal|" + (modal ? modal->objectName().toStdString() : std::string("none")));
            m_exported = true;
        }
        log("Export|" + std::to_string(number) + "|" + (isFresh(*record) ? "fresh" : "used"));

        if (const char* click = std::getenv("SONARIS_TESTEXPORT_CLICK"); click && *click && !m_clicked) {
            m_clicked = true;
            for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == QString::fromUtf8(click))
                    if (auto* button = qobject_cast<QAbstractButton*>(w))
                        QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
        }
        if (envIs("SONARIS_TESTEXPORT_THROW", number))
            throw PluginError("Ошибка базы данных при экспорте анкеты " + std::to_string(number));
        if (envIs("SONARIS_TESTEXPORT_KEEP", number))
            return 0;

        REPORT_EXPORT r;
        r.NUMBER = number;
        r.FIO = person->getFIO();
        r.BIRTHDATE = person->getBirthDate();
        r.SEX = person->getSex();
        r.HEIGHT = body->getHeight();
        r.WEIGHT = body->getWeight();
        r.TALIA = body->getTalia();
        r.BEDRO = body->getBedro();
        r.EnergPotrWorkDown = 1000 + number;
        r.EnergPotrWorkUp = 2000 + number;
        r.EnergPotrWeekendDown = 3000 + number;
        r.EnergPotrWeekendUp = 4000 + number;
        float* nutrients = &r.CALORIES;
        for (int k = 1; k <= 25; ++k)
            nutrients[k - 1] = r.WEIGHT * static_cast<float>(k);
        *record = r;
        return 0;
    }

private:
    bool m_clicked = false;
    bool m_exported = false;
};

} // namespace

#if TE_VARIANT != 3
SONARIS_EXPORT void _CreateInstance(ISNUnknown** out)
{
    *out = static_cast<ISNUnknown*>(new TestExport);
    log("_CreateInstance");
}
#endif

SONARIS_EXPORT void _FreeInstance(ISNUnknown* object)
{
    log("_FreeInstance");
    delete static_cast<TestExport*>(object);
}
