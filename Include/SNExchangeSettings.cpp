/*
 * Loads, reads, writes and saves the exchange settings, which are attributes on the root element
 * of one XML document. Each platform error is wrapped in one that names the settings file for the
 * operator and keeps the underlying technical text as what(). rootOf is the shared guard: reading,
 * writing and saving all refuse a document without a root element, so LoadExchangeSettings must
 * succeed before any of them. WriteExchangeSetting changes only the document in memory; the file
 * changes only when SaveExchangeSettings runs.
 */
#include "SNExchangeSettings.h"

#include "platform/core/Errors.h"
#include "platform/core/OperatorStore.h"

namespace {

// A null root means no load has succeeded yet, or the last one failed. This is raised as
// plat::XmlError so the attribute calls never work on a null node.
pugi::xml_node rootOf(const plat::XmlDocument& document)
{
    pugi::xml_node root = document.documentElement();
    if (!root)
        throw plat::XmlError("Настройки обмена не загружены из файла «" + g_ExchangeSettingsFile + "».",
                             "The exchange settings are not loaded: the file '" + g_ExchangeSettingsFile
                                 + "' has not been read.");
    return root;
}

} // namespace

void LoadExchangeSettings(plat::XmlDocument& document)
{
    try {
        document.load(plat::pathToRead(g_ExchangeSettingsFile, plat::StoreKind::Config));
    } catch (const plat::XmlError& e) {
        // Only the operator text gains the prefix; the technical text passes through unchanged, so
        // both keep the underlying cause.
        throw plat::XmlError("Настройки обмена не загружены. " + e.operatorText(), e.what());
    }
}

std::string ReadExchangeSetting(const plat::XmlDocument& document, const std::string& name)
{
    const std::optional<std::string> value = plat::attributeValue(rootOf(document), name);
    // A missing attribute raises an error, so the caller can tell it apart from an attribute that
    // is present with an empty value.
    if (!value)
        throw plat::ConvertError("В файле настроек обмена «" + g_ExchangeSettingsFile + "» нет настройки «" + name
                                     + "».",
                                 "The exchange settings file '" + g_ExchangeSettingsFile + "' has no attribute '" + name
                                     + "' on its root element, so the setting cannot be read as a text.");
    return *value;
}

void WriteExchangeSetting(plat::XmlDocument& document, const std::string& name, const std::string& value)
{
    const pugi::xml_node root = rootOf(document);
    try {
        plat::setAttributeValue(root, name, value);
    } catch (const plat::XmlError& e) {
        throw plat::XmlError("Настройки обмена не сохранены в файл «" + g_ExchangeSettingsFile + "». "
                                 + e.operatorText(),
                             e.what());
    }
}

void SaveExchangeSettings(const plat::XmlDocument& document)
{
    // Called only for its check, so an empty document is never written over the file.
    rootOf(document);
    try {
        document.save(plat::pathToWrite(g_ExchangeSettingsFile, plat::StoreKind::Config));
    } catch (const plat::Error& e) {
        throw plat::XmlError("Настройки обмена не сохранены. " + e.operatorText(), e.what());
    }
}
