// Link-context files are read back from the work folder when a report's
// graph or min/max link is clicked, and their record goes to the graph
// procedures: any bytes give either no record or one whose texts all end
// within their fields.
#include "app/framework/report_links.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/qv-link-context-fuzz-" + std::to_string(getpid()) + ".tmp";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) abort();
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    const std::u16string wide(path.begin(), path.end());
    ReportLinkContext record{};
    const bool read = ReadReportLinkContextFile(WideView(wide), record);
    if (read != (size == kLinkContextBytes)) abort();
    if (read) {
        const auto ends = [](const WCHAR (&text)[kLinkNameUnits]) {
            for (uint32_t i = 0; i < kLinkNameUnits; ++i)
                if (text[i] == 0) return true;
            return false;
        };
        if (!ends(record.FirstVariable) || !ends(record.SecondVariable) || !ends(record.Criterion) ||
            !ends(record.OptionText1) || !ends(record.OptionText2))
            abort();
        for (const auto& name : record.VariableList)
            if (!ends(name)) abort();
    }
    std::remove(path.c_str());
    return 0;
}
