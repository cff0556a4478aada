// The start the graph drawing tests share: GDI+ for the test, the graph
// formatting at its defaults and the style table of the first colour
// scheme, which a test may change for itself.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "app/graphs/colour_schemes.h"
#include "platform/gdiplus.h"

class GraphDrawingTest : public testing::Test {
protected:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        ResetGraphFormattingDefaults();
        GetGraphColorScheme(1, table_);
    }
    void TearDown() override { GdiplusShutdown(token_); }

    ULONG_PTR token_ = 0;
    uint8_t table_[kElementStyleTableSize] = {};
};
