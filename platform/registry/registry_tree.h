// One registry root in memory and its file form: a line per key and per
// value, names percent-escaped, data in hexadecimal. A damaged file is read
// as far as its lines are sound; a line that is not is skipped. A file that
// does not begin with the format's header (after an optional UTF-8 mark,
// with either line end) is not a tree of ours: it is reported as foreign, so
// that the registry never writes over what it could not read.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/name_index.h"
#include "platform/core/text.h"

namespace qvplatform {

struct RegistryValue {
    WString name;
    DWORD type = 0;
    std::string data;
};

struct RegistryKey {
    WString name;
    bool isVolatile = false;
    ULONGLONG lastWrite = 0; // file time
    // Subkeys by folded name, so that names compare without regard to case.
    std::map<WString, std::unique_ptr<RegistryKey>> subKeys;
    // Values in the order they were made; changed only through the calls
    // below, which keep the index of folded names beside them.
    std::vector<RegistryValue> values;

    RegistryKey* Find(WStringView child) const;
    RegistryValue* FindValue(WStringView valueName);
    // Replaces the value of the same name (wherever it stands) or adds it.
    void PutValue(RegistryValue value);
    bool EraseValue(WStringView valueName);

private:
    FoldedNameIndex valueIndex_;
};

WString FoldName(WStringView name);

// The longest path of a key, in units with its separators, as the system's
// registry allows; a deeper or longer key is refused.
constexpr size_t kMaxKeyPath = 32767;
bool KeyPathFits(const std::vector<WString>& path);

enum class TreeFile { Sound, Foreign };

class RegistryTree {
public:
    RegistryTree();
    // Reads the file's bytes; `form` says whether they were a tree of ours
    // (empty bytes are an empty tree).
    static RegistryTree Parse(std::string_view bytes, TreeFile* form = nullptr);
    std::string Serialize() const;

    RegistryKey& root() { return *root_; }
    // The key at the path of names, or null; with create, made along the way.
    RegistryKey* Walk(const std::vector<WString>& path, bool create, bool* created = nullptr,
                      bool isVolatile = false);

private:
    std::unique_ptr<RegistryKey> root_;
};

} // namespace qvplatform
