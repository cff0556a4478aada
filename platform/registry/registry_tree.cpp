// The registry's file form.
#include "platform/registry/registry_tree.h"

#include <cstdio>

namespace qvplatform {

namespace {

// Parse compares the whole first line with this, so a file with another number after the name
// counts as foreign.
constexpr std::string_view kHeader = "QVREG 1";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Bounds the recursion of SerializeKey, which goes one call deeper for each level; Walk refuses
// longer paths.
constexpr size_t kMaxDepth = 512;

// Makes a name fit into one field of a line. A space would split the field, a line feed the line
// and a backslash the path, so these become a percent sign and two hex digits, as does the percent
// sign itself: My Key becomes My%20Key. UTF-8 bytes from 0x80 up stay as they are.
std::string Escape(WStringView text)
{
    std::string out;
    for (unsigned char c : ToUtf8(text)) {
        if (c <= 0x20 || c == '%' || c == 0x7F || c == '\\') {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Takes small letters too, though the writer here uses capitals. -1 marks any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The reverse of Escape. The bytes are gathered first and decoded together, since one character
// may span several escapes. False when two hex digits do not follow a percent sign.
bool Unescape(std::string_view text, WString& out)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    out = FromUtf8(bytes);
    return true;
}

// Two digits make a byte, so 0A1F gives 10 and 31, and an odd count is refused. A lone "-" is how
// SerializeKey writes empty data.
bool DecodeHex(std::string_view text, std::string& out)
{
    if (text == "-") {
        out.clear();
        return true;
    }
    if (text.size() % 2 != 0) return false;
    out.clear();
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

// Splits at each single space without joining runs, so two spaces in a row give an empty field and
// the count that Parse checks no longer fits.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// Writes a key line, its value lines, then the subkeys, since Parse gives values to the key line
// before them. A value A of type 4 holding 1 becomes V =A 4 01000000. The equals sign keeps the
// field from being empty when the name is.
void SerializeKey(const RegistryKey& key, const std::string& path, std::string& out)
{
    // Skips the whole subtree, which loses nothing lasting, as Walk makes children of a volatile
    // key volatile.
    if (key.isVolatile) return;
    out += "K ";
    // The root's path is empty and is written as a lone backslash, but passed on empty, so a child
    // One becomes \One.
    out += path.empty() ? std::string("\\") : path;
    char stamp[24];
    // A space, at most 20 digits, a line feed and the terminator take 23 of the 24 bytes.
    snprintf(stamp, sizeof stamp, " %llu\n", static_cast<unsigned long long>(key.lastWrite));
    out += stamp;
    static const char* digits = "0123456789ABCDEF";
    for (const RegistryValue& value : key.values) {
        out += "V =";
        out += Escape(value.name);
        out += ' ';
        out += std::to_string(value.type);
        out += ' ';
        if (value.data.empty()) out += '-';
        for (unsigned char b : value.data) {
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        out += '\n';
    }
    for (const auto& [folded, child] : key.subKeys) {
        SerializeKey(*child, path + "\\" + Escape(child->name), out);
    }
}

} // namespace

// The form in which subKeys is keyed, so that names differing just in case meet in one entry. The
// spelling stays in the key's name.
WString FoldName(WStringView name)
{
    WString folded(name);
    for (char16_t& c : folded) c = FoldCase(c);
    return folded;
}

RegistryKey* RegistryKey::Find(WStringView child) const
{
    const auto found = subKeys.find(FoldName(child));
    return found == subKeys.end() ? nullptr : found->second.get();
}

// The pointer leads into the `values` vector, so PutValue or EraseValue may make it invalid.
RegistryValue* RegistryKey::FindValue(WStringView valueName)
{
    const size_t found = valueIndex_.Find(valueName, [&](size_t n) { return WStringView(values[n].name); });
    return found == FoldedNameIndex::npos ? nullptr : &values[found];
}

void RegistryKey::PutValue(RegistryValue value)
{
    // Replacing in place keeps the value's position, and the new name folds like the old one, so
    // the index needs no change. A new value must enter the index and the vector together.
    if (RegistryValue* existing = FindValue(value.name)) {
        *existing = std::move(value);
        return;
    }
    valueIndex_.Add(value.name);
    values.push_back(std::move(value));
}

bool RegistryKey::EraseValue(WStringView valueName)
{
    const size_t found = valueIndex_.Find(valueName, [&](size_t n) { return WStringView(values[n].name); });
    if (found == FoldedNameIndex::npos) return false;
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(found));
    // Erasing shifts the later values down, from position 2 to 1 when 1 goes, so the positions in
    // the index are built anew.
    valueIndex_.clear();
    for (const RegistryValue& value : values) valueIndex_.Add(value.name);
    return true;
}

// Counts the names and one separator between each two: One and Two make 3 + 1 + 3 = 7 units.
bool KeyPathFits(const std::vector<WString>& path)
{
    size_t units = 0;
    for (const WString& name : path) {
        units += name.size() + (units > 0 ? 1 : 0);
        if (units > kMaxKeyPath) return false;
    }
    return true;
}

RegistryTree::RegistryTree() : root_(std::make_unique<RegistryKey>()) {}

// Follows the path from the root, making missing keys when `create` is set; an empty path gives
// the root. `created` tells whether at least one key was made, and isVolatile touches new keys
// only.
RegistryKey* RegistryTree::Walk(const std::vector<WString>& path, bool create, bool* created, bool isVolatile)
{
    if (created) *created = false;
    // Tested before the first step, so a path that is refused leaves no half of itself in the
    // tree.
    if (path.size() > kMaxDepth || !KeyPathFits(path)) return nullptr;
    RegistryKey* key = root_.get();
    for (const WString& name : path) {
        RegistryKey* next = key->Find(name);
        if (!next) {
            if (!create) return nullptr;
            auto made = std::make_unique<RegistryKey>();
            made->name = name;
            // A volatile parent makes volatile children.
            made->isVolatile = isVolatile || key->isVolatile;
            // The pointer is taken before `made` is moved into the map, which owns the key from
            // then on.
            next = made.get();
            key->subKeys.emplace(FoldName(name), std::move(made));
            if (created) *created = true;
        }
        key = next;
    }
    return key;
}

// Reads line by line and skips a line it cannot use, while a wrong header ends the reading with
// Foreign. Empty input gives a sound tree with just its root.
RegistryTree RegistryTree::Parse(std::string_view bytes, TreeFile* form)
{
    RegistryTree tree;
    if (form) *form = TreeFile::Sound;
    // A hand edit may have added a byte-order mark and turned the line ends.
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    RegistryKey* current = nullptr;
    bool headerSeen = false;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        // A last line without its line end was cut off while being written.
        if (end == std::string_view::npos) break;
        std::string_view line = bytes.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        start = end + 1;
        if (!headerSeen) {
            if (line != kHeader) {
                if (form) *form = TreeFile::Foreign;
                return tree;
            }
            headerSeen = true;
            continue;
        }
        const std::vector<std::string_view> fields = Fields(line);
        if (fields.size() == 3 && fields[0] == "K") {
            // Cleared first, so the values after an unusable key line are dropped and do not land
            // in the key before it.
            current = nullptr;
            std::vector<WString> path;
            bool sound = !fields[1].empty() && fields[1][0] == '\\';
            // Starts after the leading backslash. For \One\Two the names are found at 1 to 3 and 5
            // to 7; a lone backslash skips the loop and means the root.
            size_t at = 1;
            while (sound && at < fields[1].size()) {
                size_t next = fields[1].find('\\', at);
                if (next == std::string_view::npos) next = fields[1].size();
                WString name;
                // A key name never holds a zero or a separator: either would
                // make a key that opens as its parent or as two keys.
                sound = next > at && Unescape(fields[1].substr(at, next - at), name) && !name.empty() &&
                        name.size() <= 255 && name.find_first_of(std::u16string_view(u"\0\\", 2)) == WString::npos;
                path.push_back(name);
                at = next + 1;
            }
            if (!sound) continue;
            // Missing parents are made on the way, so a child's line may come before its parent's.
            current = tree.Walk(path, true);
            if (current) current->lastWrite = strtoull(std::string(fields[2]).c_str(), nullptr, 10);
        } else if (fields.size() == 4 && fields[0] == "V" && current && !fields[1].empty() &&
                   fields[1][0] == '=') {
            RegistryValue value;
            const std::string type(fields[2]);
            // Digits only, and at most 10, the length of the largest DWORD, 4294967295.
            if (type.empty() || type.size() > 10 || type.find_first_not_of("0123456789") != std::string::npos) continue;
            value.type = static_cast<DWORD>(strtoul(type.c_str(), nullptr, 10));
            if (!Unescape(fields[1].substr(1), value.name) || !DecodeHex(fields[3], value.data)) continue;
            // Of two values of one name, the last one read wins.
            current->PutValue(std::move(value));
        }
    }
    // A file cut off within its header line is an empty tree of ours, any
    // other bytes without one are not ours.
    if (!headerSeen && form && !std::string(kHeader).append("\r").starts_with(bytes)) *form = TreeFile::Foreign;
    return tree;
}

// The text ends with a line feed, without which Parse would drop the last line as cut off.
std::string RegistryTree::Serialize() const
{
    std::string out(kHeader);
    out += '\n';
    SerializeKey(*root_, "", out);
    return out;
}

} // namespace qvplatform
