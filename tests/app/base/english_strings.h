// A fixture whose tests read the interface strings of the English bundle.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "app/base/ui_strings.h"
#include "common/english_bundle.h"
#include "doubles/seam_doubles.h"

namespace qvtest {

class EnglishStrings : public ::testing::Test {
protected:
    void SetUp() override
    {
        english_ = LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
    }
    void TearDown() override
    {
        UseTestStrings();
        FreeLibrary(english_);
    }
    static std::u16string Text(uint32_t id) { return UiText(id); }

    HMODULE english_ = nullptr;
};

} // namespace qvtest
