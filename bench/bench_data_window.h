// What the data-window benchmarks share: a full sheet of 1,048,576 rows by
// 10 columns of numbers, and a frame with its MDI client in which the data
// window opens at the size asked for.
#pragma once

#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "bench/bench_sheet.h"
#include "platform/user.h"

constexpr int32_t kBenchColumns = 10;

inline void FillFullSheet()
{
    StartEmptySheet();
    for (int32_t c = 0; c < kBenchColumns; ++c)
        for (int32_t r = 1; r < kSheetRows; ++r)
            SetCellNumber(c, r, r * 0.5 + c, -1);
    UpdateUsedExtent();
}

struct BenchFrame
{
    HWND frame = nullptr;
    HWND client = nullptr;
};

// The data window's state and settings afresh, with the window width x
// height, and a frame large enough to hold it.
inline BenchFrame MakeDataWindowFrame(int32_t width, int32_t height)
{
    InitDataWindowState();
    SetDefaultDataWindowSettings();
    DataWindowSettings.width = width;
    DataWindowSettings.height = height;
    BenchFrame f;
    f.frame = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width + 200,
                              height + 200, nullptr, nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT data{};
    f.client = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                               width + 180, height + 160, f.frame, nullptr, nullptr, &data);
    WorksheetMdiClient = f.client;
    return f;
}

inline void CloseDataWindowFrame(const BenchFrame& f)
{
    WorksheetMdiClient = nullptr;
    DestroyWindow(f.frame);
    FreeWorksheetStore();
}
