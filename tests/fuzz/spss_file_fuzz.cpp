// SPSS system files come from anywhere: any bytes must be read or refused
// without reading out of bounds, and a file that was read must hold every
// value of every case, with texts in valid UTF-8 within their widths.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/spssio/spss_read.h"

namespace {

void CheckText(std::string_view text, size_t bytes)
{
    if (text.size() > bytes || qvplatform::CutUtf8(text, bytes) != text) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvplatform::SpssMemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    qvplatform::SpssFile file;
    if (qvplatform::ReadSpssFile(source, file) != SPSS_OK) {
        if (!file.variables.empty() || file.caseCount != 0) abort();
        return 0;
    }
    for (const auto& variable : file.variables) {
        CheckText(variable.name, SPSS_MAX_VARNAME);
        const bool numeric = variable.type == SPSS_NUMERIC;
        if (!numeric && (variable.type < 1 || variable.type > SPSS_MAX_LONGSTRING)) abort();
        const size_t values = numeric ? variable.numbers.size() : variable.texts.size();
        if (values != static_cast<size_t>(file.caseCount)) abort();
        for (const auto& text : variable.texts) CheckText(text, static_cast<size_t>(variable.type));
        for (const auto& pair : variable.stringLabels) CheckText(pair.value, static_cast<size_t>(variable.type));
        if (!qvplatform::SpssFormatFits(variable.print, variable.type)) abort();
    }
    return 0;
}
