// A data window in an MDI client of a plain frame, over a fresh worksheet
// store, for the tests of the window's parts (the entry bar and the split
// view). The document's selection is a stand-in the test sets.
#pragma once

#include "app/base/fonts.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "platform/user.h"
#include "tests/app/worksheet/worksheet_fixture.h"

namespace worksheet_test {

struct TestSelection {
    bool present = false;
    int32_t kind = 0, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
};
// The service below is a lambda without captures and cannot reach the fixture object, so the
// selection lives in one static that SetUp resets for each test.
inline TestSelection& SelectionStandIn()
{
    static TestSelection s;
    return s;
}

class WindowPartsTest : public WorksheetTest {
protected:
    // The base class builds the store first. The services, the window state and the settings
    // follow, and the frame with its MDI client comes last; a test then calls Open itself, so it
    // can still change settings or the selection before the window exists.
    void SetUp() override
    {
        WorksheetTest::SetUp();
        SelectionStandIn() = {};
        DataWindowServices services{};
        services.GetSelection = [](int32_t& kind, int32_t& c1, int32_t& r1, int32_t& c2, int32_t& r2) {
            const TestSelection& s = SelectionStandIn();
            kind = s.present ? s.kind : -1;
            c1 = s.c1, r1 = s.r1, c2 = s.c2, r2 = s.r2;
            return s.present;
        };
        SetDataWindowServices(services);
        InitDataWindowState();
        DataWindowSettings = DataWindowOptions{};
        DataWindowSettings.width = 640;
        DataWindowSettings.height = 400;
        BuildLogFont(10, 0, DataWindowSettings.font);
        DocumentSplitPosition = 100;
        DocumentSplitOn = false;
        frame_ = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                                 nullptr, nullptr, nullptr);
        CLIENTCREATESTRUCT data{};
        client_ = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 880, 660,
                                  frame_, nullptr, nullptr, &data);
        WorksheetMdiClient = client_;
    }
    void TearDown() override
    {
        // A test may have closed the data window itself, so the handle is checked before use.
        // Destroying the frame then takes the MDI client, its child, with it.
        if (DataWin.dataWindow && IsWindow(DataWin.dataWindow)) DestroyWindow(DataWin.dataWindow);
        DestroyWindow(frame_);
        WorksheetMdiClient = nullptr;
        SetDataWindowServices(DataWindowServices{});
        WorksheetTest::TearDown();
    }
    static HWND Open()
    {
        WCHAR path[] = u"";
        return ShowDataWindow(WideView(path), true);
    }
    static int32_t ClientWidth()
    {
        RECT rc{};
        GetClientRect(DataWin.dataWindow, &rc);
        return rc.right - rc.left;
    }
    static RECT ChildRect(HWND child)
    {
        RECT rc{};
        GetWindowRect(child, &rc);
        // GetWindowRect answers in screen coordinates. The rectangle is mapped as two points, its
        // corners, into the data window's client area, so tests can compare it with ClientWidth.
        MapWindowPoints(nullptr, DataWin.dataWindow, reinterpret_cast<POINT*>(&rc), 2);
        return rc;
    }
    static int32_t CurrentCellColumn()
    {
        return DataWin.view.left.firstColumn + DataWin.view.left.columnOffset;
    }

    HWND frame_ = nullptr;
    HWND client_ = nullptr;
};

} // namespace worksheet_test
