// Text files come from anywhere: any bytes must be read into the staged
// sheet, in both layouts, without a crash, a hang or a read or write
// outside a buffer. Every column of the first line is chosen, as the
// column choice's Select all does, and the stage is discarded.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/io/import_stage.h"
#include "app/io/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the separator and the layout.
    static const char16_t kSeparators[] = {u',', u';', u'\t', u'|', u'\u00A7', u'\u20AC', u' '};
    constexpr uint8_t kSeparatorCount = sizeof kSeparators / sizeof kSeparators[0];
    const uint8_t pick = size ? data[0] : 0;
    for (const uint8_t mode : {kTextLayoutDelimited, kTextLayoutFixedWidth}) {
        TextImportWork work;
        if (!OpenTextImageFromBytes(data, size, work)) continue;
        SetTextSeparator(work, kSeparators[pick % kSeparatorCount]);
        const uint8_t proposed = DetectTextLayout(work);
        if (proposed != kTextLayoutDelimited && proposed != kTextLayoutFixedWidth) abort();
        // The separator proposal reads the first lines and leaves the
        // reader as it found it.
        const uint64_t before = work.Position;
        WCHAR separator = work.SeparatorChar;
        if (ProposeTextSeparator(work, separator) && separator != u'\t' && separator != u';' && separator != u',' &&
            separator != u' ')
            abort();
        if (work.Position != before || work.SeparatorChar != kSeparators[pick % kSeparatorCount]) abort();
        work.Mode = mode;
        work.Position = work.Image.Begin;
        ReadTextColumnNames(work);
        if (work.Columns.size() > static_cast<size_t>(kTextImportColumns)) abort();
        std::memset(work.Selection, 0xFF, sizeof work.Selection);
        ImportStage* stage = CreateImportStage();
        if (!stage) return 0;
        StageTextImport(work, stage);
        DiscardImportStage(stage);
        if (stage) abort();
        FreeTextColumnNames(work);
        CloseTextImage(work);
    }
    return 0;
}
