// Profile files come from users and installers: any bytes must parse, and
// what we write back must parse to the same values.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using qvplatform::IniDocument;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::Parse(bytes);
    const auto sections = doc.Sections();
    for (const auto& section : sections) {
        for (const auto& key : doc.Keys(section)) (void)doc.Get(section, key);
    }
    doc.Set(u"Fuzz", u"Key", u"Value");
    const IniDocument again = IniDocument::Parse(doc.Serialize());
    if (again.Get(u"Fuzz", u"Key") != doc.Get(u"Fuzz", u"Key")) abort();
    if (!sections.empty()) doc.RemoveSection(sections.front());
    return 0;
}
