// The English interface bundle as the program loads it, for tests that read
// its strings.
#pragma once

#include <string>

#include "app/base/ui_strings.h"
#include "platform/core.h"

namespace qvtest {

inline HMODULE LoadEnglishBundle()
{
    const std::string path = QV_BIN_DIR "/lang/quorvel_en64.dll";
    return LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
}

inline std::u16string UiText(uint32_t id)
{
    WCHAR text[1024] = {};
    LoadUiString(id, WideSpan(text));
    return text;
}

} // namespace qvtest
