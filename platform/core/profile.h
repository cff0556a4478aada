// Profile (ini) files: sections of "name=value" lines. The document keeps
// every line it read, so that writing one value leaves comments, order and
// the file's encoding and line ends as they were.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/text.h"

namespace qvplatform {

class IniDocument {
public:
    // Reads any bytes: UTF-16LE with its byte-order mark, UTF-8 (with or
    // without the mark) or, when the bytes are not UTF-8, windows-1252.
    static IniDocument Parse(std::string_view bytes);
    std::string Serialize() const;

    // Names compare case-blind; the first of duplicate sections or keys wins.
    std::optional<WString> Get(WStringView section, WStringView key) const;
    std::vector<WString> Sections() const;
    std::vector<WString> Keys(WStringView section) const;

    void Set(WStringView section, WStringView key, WStringView value);
    void RemoveKey(WStringView section, WStringView key);
    void RemoveSection(WStringView section);

private:
    enum class Encoding { Utf8, Utf8WithMark, Utf16, Ansi };
    enum class Kind { Other, Section, Entry };
    struct Line {
        Kind kind;
        WString text;  // the line as read, or as made
        WString name;  // section or key name, trimmed
        WString value; // entry value, trimmed
    };

    static Line ParseLine(WString text);
    // Index of the section's header line, or npos.
    size_t FindSection(WStringView section) const;
    // Index one past the section's last line.
    size_t SectionEnd(size_t header) const;

    std::vector<Line> lines_;
    Encoding encoding_ = Encoding::Utf8;
    bool crlf_ = false;
};

} // namespace qvplatform
