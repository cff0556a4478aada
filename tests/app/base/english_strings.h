// A fixture whose tests read the interface strings of the English bundle.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "app/base/ui_strings.h"
#include "doubles/seam_doubles.h"
#include "platform/core.h"

namespace qvtest {

class EnglishStrings : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = QV_BIN_DIR "/lang/quorvel_en64.dll";
        english_ = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
    }
    void TearDown() override
    {
        UseTestStrings();
        FreeLibrary(english_);
    }
    static std::u16string Text(uint32_t id)
    {
        WCHAR text[1024] = {};
        LoadUiString(id, WideSpan(text));
        return text;
    }

    HMODULE english_ = nullptr;
};

} // namespace qvtest
