// One registry root in memory and its file form: a line per key and per
// value, names percent-escaped, data in hexadecimal. A damaged file is read
// as far as its lines are sound; a line that is not is skipped.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    std::vector<RegistryValue> values;

    RegistryKey* Find(WStringView child) const;
    RegistryValue* FindValue(WStringView valueName);
};

WString FoldName(WStringView name);

class RegistryTree {
public:
    RegistryTree();
    static RegistryTree Parse(std::string_view bytes);
    std::string Serialize() const;

    RegistryKey& root() { return *root_; }
    // The key at the path of names, or null; with create, made along the way.
    RegistryKey* Walk(const std::vector<WString>& path, bool create, bool* created = nullptr,
                      bool isVolatile = false);

private:
    std::unique_ptr<RegistryKey> root_;
};

} // namespace qvplatform
