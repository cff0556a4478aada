// Link-values files are read back from the work folder when a report's save
// link is clicked: any bytes must write nothing or write only data rows of
// one column, without reading past the file. The document generation in the
// header is made the current one, so that every input reaches the checks
// of counts, offsets and rows.
#include "app/framework/report_links.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/worksheet/worksheet_store.h"
#include "leak_suppressions.h"

// A zero scale is told in a message box, whose text the font libraries lay
// out; they keep their caches for the life of the process, as in the test
// programs.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return kLeakSuppressions;
}

namespace {

std::u16string g_path;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        InitWorksheetStoreModule();
        if (!InitWorksheetStore()) abort();
        ReportLinkServices services{};
        services.AskSaveColumn = [](WideView, int32_t, int32_t& column, WideSpan, bool offered, bool& standardise) {
            column = 2;
            standardise = offered;
            return true;
        };
        SetReportLinkServices(services);
        const std::string path = "/tmp/qv-link-values-fuzz-" + std::to_string(getpid()) + ".tmp";
        g_path.assign(path.begin(), path.end());
        return true;
    }();
    (void)ready;
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= 94) std::memcpy(bytes.data() + 90, &WorksheetGeneration, 4);
    std::string linux(g_path.begin(), g_path.end());
    FILE* file = std::fopen(linux.c_str(), "wb");
    if (!file) abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    WCHAR path[kPathCapacity + 1] = {};
    CopyString(WideSpan(path), WideView(g_path));
    const int32_t mode = size > 0 ? 1 + data[0] % 3 : 1;
    SaveLinkValuesToColumn(mode, WideSpan(path));
    UpdateUsedExtent();
    if (LastUsedColumn > 2) abort();
    ClearWorksheet(true);
    std::remove(linux.c_str());
    return 0;
}
