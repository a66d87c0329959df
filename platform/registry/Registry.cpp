/*
 * Implements Registry's key and value calls on a registry file whose path comes from
 * SONARIS_REGISTRY or from the operator's config folder. No tree is kept between calls. Every read
 * loads the file again through regfile::load, and every change goes through regfile::modify with a
 * callback that edits the tree and returns whether it changed anything. openKey must succeed
 * before any value call, or that call throws RegistryError. The resolved path it stores is the
 * state the value calls share, and relative key names given to the key calls resolve against it.
 */
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

#include "platform/core/OperatorStore.h"
#include "platform/registry/RegistryFile.h"

namespace plat {

using regfile::Tree;
using regfile::Value;

std::string registryFilePath()
{
    // A non-empty variable wins; an empty one counts as unset.
    if (const char* explicitPath = std::getenv("SONARIS_REGISTRY"); explicitPath && *explicitPath)
        return explicitPath;
    return operatorStoreFolder(StoreKind::Config) + "/HKEY_CURRENT_USER.reg";
}

namespace {

std::string quoteName(const std::string& name)
{
    return "'" + name + "'";
}

// The value of the open key as the file holds it now, or null.
const Value* findValue(const Tree& tree, const std::string& key, const std::string& name)
{
    const regfile::Key* k = tree.findKey(key);
    return k ? k->findValue(name) : nullptr;
}

// Replaces the value of that name in the key, or appends it, creating the key when needed; each
// write is a separate modify of the file.
void writeValue(const std::string& key, const std::string& name, Value value)
{
    value.name = name;
    regfile::modify(registryFilePath(), [&](Tree& tree) {
        regfile::Key& k = tree.ensureKey(key);
        if (Value* old = k.findValue(name)) {
            // The stored spelling of the name stays, as on Windows.
            value.name = old->name;
            *old = std::move(value);
        } else {
            k.values.push_back(std::move(value));
        }
        return true;
    });
}

} // namespace

// Example: with Software\App open, "Sub\" gives Software\App\Sub, while "\Top" ignores the open
// key and gives Top; an empty name gives the open key's own path, or an empty path when none is
// open.
std::string Registry::resolve(const std::string& key, bool& ok) const
{
    std::string_view rest = key;
    std::string path;
    if (rest.starts_with('\\'))
        rest.remove_prefix(1);
    else if (m_open)
        path = m_path;
    while (rest.ends_with('\\'))
        rest.remove_suffix(1);
    // Rejects empty parts left inside the name: A\\B, or a second leading backslash as in \\X,
    // sets ok to false, though the path is still built.
    ok = rest.find("\\\\") == std::string_view::npos && !rest.starts_with('\\');
    if (!rest.empty()) {
        if (!path.empty())
            path += '\\';
        path += rest;
    }
    return path;
}

bool Registry::openKey(const std::string& key, bool canCreate)
{
    m_lastError.clear();
    bool ok = false;
    std::string path = resolve(key, ok);
    if (!ok) {
        m_lastError = "The registry key name \"" + key + "\" has an empty part.";
        return false;
    }
    // A key name is one line of the registry file.
    if (std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        m_lastError = "The registry key name \"" + key + "\" holds a control character (a line break, a tab, ...).";
        return false;
    }
    try {
        const std::string file = registryFilePath();
        // The file is loaded first so that an existing key opens without any write; modify checks
        // again because the file may have changed in the meantime.
        if (!regfile::load(file).keyExists(path)) {
            if (!canCreate) {
                m_lastError = "The registry key \"" + path + "\" does not exist.";
                return false;
            }
            regfile::modify(file, [&](Tree& tree) {
                if (tree.keyExists(path))
                    return false;
                tree.ensureKey(path);
                return true;
            });
        }
    } catch (const RegistryError& e) {
        m_lastError = e.what();
        return false;
    }
    // The open key changes only after every check has passed; a failed openKey leaves the previous
    // key open.
    m_open = true;
    m_path = std::move(path);
    return true;
}

void Registry::closeKey()
{
    m_open = false;
    m_path.clear();
}

bool Registry::keyExists(const std::string& key) const
{
    bool ok = false;
    std::string path = resolve(key, ok);
    return ok && regfile::load(registryFilePath()).keyExists(path);
}

bool Registry::deleteKey(const std::string& key)
{
    bool ok = false;
    std::string path = resolve(key, ok);
    // An empty path would be the root, which is never removed.
    if (!ok || path.empty())
        return false;
    bool removed = false;
    regfile::modify(registryFilePath(), [&](Tree& tree) {
        removed = tree.removeKey(path);
        return removed;
    });
    return removed;
}

void Registry::requireOpenKey() const
{
    if (!m_open)
        throw RegistryError("No registry key is open.");
}

bool Registry::valueExists(const std::string& name) const
{
    requireOpenKey();
    return findValue(regfile::load(registryFilePath()), m_path, name) != nullptr;
}

std::vector<std::string> Registry::getValueNames() const
{
    requireOpenKey();
    std::vector<std::string> names;
    Tree tree = regfile::load(registryFilePath());
    if (const regfile::Key* k = tree.findKey(m_path))
        for (const auto& v : k->values)
            names.push_back(v.name);
    return names;
}

std::string Registry::readString(const std::string& name) const
{
    requireOpenKey();
    Tree tree = regfile::load(registryFilePath());
    const Value* v = findValue(tree, m_path, name);
    // A missing string reads as empty, while readInteger below throws for a missing value.
    if (!v)
        return {};
    if (v->kind != Value::Kind::String)
        throw RegistryError("Настройка «" + name + "» в файле реестра «" + registryFilePath()
                                + "» записана значением другого типа. Исправьте или удалите её.",
                            "Invalid data type for " + quoteName(name));
    return v->text;
}

int32_t Registry::readInteger(const std::string& name) const
{
    requireOpenKey();
    Tree tree = regfile::load(registryFilePath());
    const Value* v = findValue(tree, m_path, name);
    if (!v)
        throw RegistryError("Настройка «" + name + "» не найдена в файле реестра «" + registryFilePath() + "».",
                            "Failed to get data for " + quoteName(name));
    if (v->kind != Value::Kind::Dword)
        throw RegistryError("Настройка «" + name + "» в файле реестра «" + registryFilePath()
                                + "» записана значением другого типа. Исправьте или удалите её.",
                            "Invalid data type for " + quoteName(name));
    // Converting back gives the value writeInteger stored: -1 is kept as 0xFFFFFFFF and reads back
    // as -1.
    return int32_t(v->dword);
}

bool Registry::readBool(const std::string& name) const
{
    return readInteger(name) != 0;
}

void Registry::writeString(const std::string& name, const std::string& value)
{
    requireOpenKey();
    Value v;
    v.kind = Value::Kind::String;
    v.text = value;
    writeValue(m_path, name, std::move(v));
}

void Registry::writeInteger(const std::string& name, int32_t value)
{
    requireOpenKey();
    Value v;
    v.kind = Value::Kind::Dword;
    v.dword = uint32_t(value);
    writeValue(m_path, name, std::move(v));
}

void Registry::writeBool(const std::string& name, bool value)
{
    writeInteger(name, value ? 1 : 0);
}

bool Registry::deleteValue(const std::string& name)
{
    requireOpenKey();
    bool removed = false;
    regfile::modify(registryFilePath(), [&](Tree& tree) {
        regfile::Key* k = tree.findKey(m_path);
        if (!k)
            return false;
        for (auto it = k->values.begin(); it != k->values.end(); ++it)
            if (regfile::sameName(it->name, name)) {
                k->values.erase(it);
                removed = true;
                return true;
            }
        return false;
    });
    return removed;
}

} // namespace plat
