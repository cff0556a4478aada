// The version comes from the project version of the build; the build date
// from SOURCE_DATE_EPOCH when the build sets it, else the day of the build.
#include "app/base/program_version.h"

#include "app/base/bounded_strings.h"
#include "app/base/number_format.h"

#ifndef QV_VERSION_MAJOR
#error "the build passes the version numbers"
#endif

WCHAR ProgramVersionText[16] = {};
WCHAR ProgramShortVersion[17] = {};
int32_t ProgramVersionNumber = 0;
int32_t OptionsVersionNumber = 0;
BuildDay BuildDate = {};

void InitVersionModule()
{
    const int32_t parts[4] = {QV_VERSION_MAJOR, QV_VERSION_MINOR, QV_VERSION_RELEASE,
                              QV_VERSION_BUILD};
    FixedString<16> number;
    WideSpan text(ProgramVersionText);
    text.terminate(0);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) AppendString(text, u".");
        IntegerToText(parts[i], number);
        AppendString(text, number);
        if (i == 1) CopyString(WideSpan(ProgramShortVersion), text);
    }
    ProgramVersionNumber = parts[0] * 10000 + parts[1] * 100 + parts[2];
    OptionsVersionNumber = 0;
    BuildDate = {QV_BUILD_YEAR, QV_BUILD_MONTH, QV_BUILD_DAY};
}
