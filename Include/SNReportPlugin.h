#pragma once
// The operations every report plug-in object answers alike: the
// registration pair, the display name and version, keeping the
// questionnaire, Preview and Print (both through the object's
// GenerateAndShow) and getReport; QueryInterface for "ISNExpansion" and
// "ISNReport" and whatever names the object adds.
//
// TSNReportPlugin<Object, Primary> derives from Primary (ISNUnknown, or a
// plug-in's own table that starts with ISNUnknown), then ISNExpansion and
// ISNReport, and declares the operations in the contract's order, so an
// object's primary table begins QueryInterface, Install, Uninstall,
// getDescription, getVersion, loadAnkety, Preview, Print, getReport; the
// object's own operations follow. It adds no virtual operation of its own.
//
// The object supplies:
//   int32_t GenerateAndShow(bool print);   // Preview (false) or Print (true)
//   void* FindInterface(const char* name); // optional: its further names
#include <cstdint>
#include <cstring>

#include "ISNExpansion.h"
#include "SNExpansionList.h"
#include "SNModule.h"

template <class Object, class Primary = ISNUnknown>
class TSNReportPlugin : public Primary, public ISNExpansion, public ISNReport {
public:
    int32_t QueryInterface(const char* name, void** out) override
    {
        if (!name || !out)
            return E_NOINTERFACE;
        void* pointer = nullptr;
        if (std::strcmp(name, IID_ISNExpansion) == 0)
            pointer = static_cast<ISNExpansion*>(this);
        else if (std::strcmp(name, IID_ISNReport) == 0)
            pointer = static_cast<ISNReport*>(this);
        else
            pointer = static_cast<Object*>(this)->FindInterface(name);
        if (!pointer)
            return E_NOINTERFACE;
        *out = pointer;
        return S_OK;
    }

    // Writes the display name with this library's file name to the
    // registry list of plug-ins (and removes it); both return 0.
    int32_t Install() override
    {
        RegisterExpansion(getDescription(), SNModuleFileName());
        return 0;
    }
    int32_t Uninstall() override
    {
        UnregisterExpansion(getDescription());
        return 0;
    }
    const char* getDescription() override { return m_szDescription; }
    const char* getVersion() override { return m_szVersion; }

    void loadAnkety(ISNAnkety* ankety) override { m_pAnkety = ankety; }
    int32_t Preview() override { return static_cast<Object*>(this)->GenerateAndShow(false); }
    int32_t Print() override { return static_cast<Object*>(this)->GenerateAndShow(true); }
    int32_t getReport() override { return 0; }

    // No further names (an object with more hides this).
    void* FindInterface(const char* /*name*/) { return nullptr; }

    // The questionnaire from loadAnkety (the host's).
    ISNAnkety* m_pAnkety = nullptr;

protected:
    // Both texts are the plug-in's constants: they outlive the object.
    TSNReportPlugin(const char* description, const char* version)
        : m_szDescription(description), m_szVersion(version)
    {
    }
    ~TSNReportPlugin() = default;

private:
    const char* m_szDescription;
    const char* m_szVersion;
};
