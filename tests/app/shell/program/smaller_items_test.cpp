// Smaller things a new user meets in the windows: excluding a case marks
// its row, a data window opened again fits its frame, Help's web commands
// say so when no browser opens, the Open dialog's types, Ctrl+O without a
// document window, the navigator's fixed items on a double click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/ui_strings.h"
#include "platform/common_dialogs.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "common/utf8.h"

#include "app/document/data_selection.h"
#include "app/framework/navigator_panel.h"
#include "app/shell/frame_window.h"
#include "app/shell/program_entry.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "lang/base_ids.h"
#include "lang/document_ids.h"
#include "lang/shell_ids.h"
#include "platform/host.h"
#include "platform/user.h"
#include "program_windows.h"

namespace {

std::u16string UiText(uint32_t id)
{
    WCHAR text[1024] = {};
    LoadUiString(id, WideSpan(text));
    return std::u16string(text);
}

// The window's outer rectangle in the MDI client's client coordinates.
RECT InClient(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(HWND_DESKTOP, MdiClientWindow, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

using namespace procedure_harness;
using namespace program_windows;

class SmallerItems : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        BuildSmallSheet(harness());
    }
};

// Tools > Exclude cases without a selection marks the case of the current
// cell, its whole row; Include cases takes the mark off again. With rows
// selected, those rows.
TEST_F(SmallerItems, ExcludeCasesMarksTheRowOfTheCurrentCell)
{
    ASSERT_TRUE(BringToFront(harness(), Front::Data));
    ClearSelection();
    SendMessageW(DataWin.dataWindow, kMessageShowCase, 3, 2);
    ASSERT_EQ(CurrentRow(), 3);
    SendCommand(harness(), ID_TOOLS_EXCLUDE_CASES);
    EXPECT_TRUE(IsRowExcluded(3));
    for (int32_t column = 0; column <= 3; ++column) EXPECT_TRUE(IsCellExcluded(column, 3)) << column;
    EXPECT_FALSE(IsRowExcluded(2));
    EXPECT_FALSE(IsCellExcluded(1, 4));
    SendCommand(harness(), ID_TOOLS_INCLUDE_CASES);
    EXPECT_FALSE(IsRowExcluded(3));
    for (int32_t column = 0; column <= 3; ++column) EXPECT_FALSE(IsCellExcluded(column, 3)) << column;

    SetSelection(2, 0, 1, 0, 2);
    SendCommand(harness(), ID_TOOLS_EXCLUDE_CASES);
    EXPECT_TRUE(IsRowExcluded(1));
    EXPECT_TRUE(IsRowExcluded(2));
    EXPECT_FALSE(IsRowExcluded(3));
    SendCommand(harness(), ID_TOOLS_INCLUDE_CASES);
    ClearSelection();
}

// The data window opened again after Window > Close all lies inside the
// MDI client's client area, however it was left: where it opened, moved
// partly off the lower right, made larger than the area, maximised.
TEST_F(SmallerItems, TheDataWindowOpenedAgainFitsTheClientArea)
{
    struct Case {
        const char* name;
        int dx, dy, width, height; // a move and size from the client's size; 0 keeps it
        bool maximise;
    } cases[] = {
        {"as it opened", 0, 0, 0, 0, false},
        {"moved off the lower right", -120, -90, 0, 0, false},
        {"larger than the area", 20, 20, 400, 300, false},
        {"maximised", 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(BringToFront(harness(), Front::Data));
        HWND data = DataWin.dataWindow;
        RECT area{};
        GetClientRect(MdiClientWindow, &area);
        if (c.maximise) {
            SendMessageW(MdiClientWindow, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(data), 0);
        } else if (c.dx != 0 || c.width != 0) {
            const RECT now = InClient(data);
            const int x = c.dx < 0 ? area.right + c.dx : c.dx;
            const int y = c.dy < 0 ? area.bottom + c.dy : c.dy;
            const int width = c.width ? area.right + c.width : now.right - now.left;
            const int height = c.height ? area.bottom + c.height : now.bottom - now.top;
            MoveWindow(data, x, y, width, height, TRUE);
        }
        QvHostRunPending();
        const Seen closed = SendCommand(harness(), ID_WINDOW_CLOSE_ALL);
        ASSERT_FALSE(IsWindow(data)) << closed.Describe();
        const Seen opened = SendCommand(harness(), ID_WINDOW_DATA_WINDOW);
        ASSERT_EQ(opened.opened.size(), 1u) << opened.Describe();
        data = DataWin.dataWindow;
        ASSERT_TRUE(IsWindow(data));
        if (IsZoomed(data)) continue; // a maximised window is the client area
        QvHostRunPending();
        // Measured now: a window off the area would have given the client
        // scroll bars.
        GetClientRect(MdiClientWindow, &area);
        const RECT r = InClient(data);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, area.right) << "right edge " << r.right << " of " << area.right;
        EXPECT_LE(r.bottom, area.bottom) << "bottom edge " << r.bottom << " of " << area.bottom;
        EXPECT_GT(r.right - r.left, GetSystemMetrics(SM_CXMIN));
        EXPECT_GT(r.bottom - r.top, GetSystemMetrics(SM_CYMIN));
    }
    BringToFront(harness(), Front::Data);
    SendMessageW(MdiClientWindow, WM_MDIRESTORE, reinterpret_cast<WPARAM>(DataWin.dataWindow), 0);
}

// Help's web commands on a desktop where no browser opens: each says the
// page could not be opened instead of doing nothing.
TEST_F(SmallerItems, HelpsWebCommandsSaySoWhenNoBrowserOpens)
{
    RecordLaunches();
    LaunchesSucceed() = false;
    const std::u16string expected = UiText(IDS_HELP_LINK_NOT_OPENED);
    ASSERT_FALSE(expected.empty());
    for (uint32_t command : {ID_HELP_HOW_TO, ID_HELP_QUICK_START, ID_HELP_FREQUENTLY_ASKED_QUESTIONS, ID_HELP_WEB_SITE,
                             ID_HELP_CHECK_FOR_UPDATES, ID_HELP_REGISTER, ID_HELP_SUPPORT}) {
        SCOPED_TRACE(command);
        const size_t before = Launches().size();
        const Seen seen = SendCommand(harness(), command);
        EXPECT_GT(Launches().size(), before) << "a start was tried";
        ASSERT_EQ(seen.boxes.size(), 1u) << seen.Describe();
        EXPECT_EQ(seen.boxes[0], expected);
    }
    LaunchesSucceed() = true;
    const Seen opened = SendCommand(harness(), ID_HELP_WEB_SITE);
    EXPECT_TRUE(opened.boxes.empty()) << opened.Describe();
    QvSetLaunchRecorder(nullptr, nullptr);
}

// The Open dialog's types name each extension with its dot.
TEST_F(SmallerItems, TheOpenDialogsTypesNameTheirExtensionsWithTheDot)
{
    ASSERT_TRUE(BringToFront(harness(), Front::Data));
    std::vector<std::u16string> types;
    QvAnswerDialog(QV_DIALOG_OPEN_FILE);
    QvAnswerCall(
        [](HWND dialog, void* context) {
            auto* out = static_cast<std::vector<std::u16string>*>(context);
            HWND box = GetDlgItem(dialog, cmb1);
            const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i) {
                WCHAR text[512] = {};
                SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                out->emplace_back(text);
            }
        },
        &types);
    QvAnswerCancel();
    SendCommand(harness(), ID_FILE_OPEN);
    ASSERT_FALSE(types.empty());
    bool workbooks = false;
    for (const std::u16string& type : types) {
        workbooks = workbooks || type.find(u"*.xlsm") != std::u16string::npos;
        // Every pattern is "*" followed by a dot or "*" alone.
        for (size_t star = type.find(u'*'); star != std::u16string::npos; star = type.find(u'*', star + 1)) {
            const char16_t next = star + 1 < type.size() ? type[star + 1] : u')';
            EXPECT_TRUE(next == u'.' || next == u')') << qvtest::Utf8(type);
        }
    }
    EXPECT_TRUE(workbooks);
}

// Keys pressed and handled as the program's own loop handles them: the
// frame's accelerators and the MDI keys first.
void PressThroughTheLoop(UINT key, UINT modifiers)
{
    QvHostPressKey(key, modifiers);
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (PreTranslateLoopMessage(&message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    QvHostRunPending();
}

// Ctrl+O opens the Open dialog with no document window open, as with one,
// also when no window has the keyboard focus (the keys then come to the
// frame as system keys); Ctrl+W closes the window in front, as its menu
// item says.
TEST_F(SmallerItems, TheFramesKeysWorkWithoutADocumentWindow)
{
    struct Case {
        const char* name;
        Front front;
        bool noFocus;
    } cases[] = {
        {"no document window", Front::None, false},
        {"no window with the focus", Front::None, true},
        {"the data window", Front::Data, false},
        {"a report", Front::Results, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(BringToFront(harness(), c.front));
        if (c.noFocus) SetFocus(nullptr);
        RunCapture capture;
        harness().CaptureAction([] { PressThroughTheLoop('O', MK_CONTROL); }, capture);
        ASSERT_EQ(capture.unansweredDialogs.size(), 1u);
        EXPECT_EQ(capture.unansweredDialogs[0], QV_DIALOG_OPEN_FILE);
        EXPECT_TRUE(capture.messageBoxes.empty());
    }
    for (Front front : {Front::Data, Front::Results, Front::Notes}) {
        SCOPED_TRACE(FrontName(front));
        ASSERT_TRUE(BringToFront(harness(), front));
        HWND window = FrontWindow();
        RunCapture capture;
        harness().CaptureAction([] { PressThroughTheLoop('W', MK_CONTROL); }, capture);
        EXPECT_TRUE(capture.unansweredDialogs.empty()) << "no Save to Word";
        EXPECT_FALSE(IsWindow(window)) << "the window in front closed";
    }
}

// A double click on the navigator's Variables or Filters item opens the
// list of variables or of filters, as Tools > Variables and Filters do.
TEST_F(SmallerItems, DoubleClickingVariablesOrFiltersOpensTheirList)
{
    ASSERT_TRUE(BringToFront(harness(), Front::None));
    for (const char* name : {"variables item", "filters item"}) {
        SCOPED_TRACE(name);
        HTREEITEM item = nullptr;
        for (const MenuPlace& place : NavigatorMenuPlaces())
            if (place.name == name) item = place.item;
        ASSERT_NE(item, nullptr);
        RunCapture capture;
        harness().CaptureAction([&] { DoubleClickNavigatorItem(item); }, capture);
        ASSERT_EQ(capture.unansweredDialogs.size(), 1u);
        EXPECT_EQ(capture.unansweredDialogs[0], static_cast<uint32_t>(IDD_VARIABLES_LIST));
    }
}

} // namespace
