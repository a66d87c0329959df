#pragma once
// The registry file itself: its contents in memory, reading and writing
// the REGEDIT4 text, and the locked read-change-replace cycle of a write.
// Used by Registry; tests use it to look at the file directly.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::regfile {

struct Value {
    enum class Kind { String, Dword, Other };
    std::string name;       // "" is the default value ("@")
    Kind kind = Kind::String;
    std::string text;       // String: the text; Other: the text after "=" as stored
    uint32_t dword = 0;     // Dword
};

struct Key {
    std::string path;       // below HKEY_CURRENT_USER, parts joined by "\", no leading "\"
    std::vector<Value> values;

    Value* findValue(std::string_view name);
    const Value* findValue(std::string_view name) const;
};

struct Tree {
    std::vector<Key> keys;  // in file order; a key's parents exist without a section of their own

    Key* findKey(std::string_view path);
    const Key* findKey(std::string_view path) const;
    bool keyExists(std::string_view path) const;
    Key& ensureKey(std::string_view path);
    // Removes the key and every key below it; the parent keeps existing.
    bool removeKey(std::string_view path);
};

// Names compare without regard to case (Cyrillic included), as on Windows.
bool sameName(std::string_view a, std::string_view b);

// Parses the text of a registry file; throws RegistryError naming the file
// and the line when the text is not a registry file this layer can keep.
Tree parse(std::string_view text, const std::string& fileName);
std::string serialize(const Tree& tree);

// The file's contents; a missing file is an empty registry.
Tree load(const std::string& fileName);

// Takes the file's lock, reads the file, lets change() alter the contents
// and, when it returns true, replaces the file with the new contents
// atomically. Throws RegistryError when the file is damaged or cannot be
// written (the file is then left as it was).
void modify(const std::string& fileName, const std::function<bool(Tree&)>& change);

} // namespace plat::regfile
