// The results window among the document windows of the frame, as a user
// meets it: its page follows the window's size, new reports cascade and
// wrap to the top as the other document windows do, no tooltip shows a
// page's file, and the caption drags the window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/framework/results_window.h"
#include "common/test_folder.h"
#include "common/window_picture.h"
#include "platform/gdi_files.h"
#include "app/shell/frame_window.h"
#include "platform/com.h"
#include "platform/common_dialogs.h"
#include "platform/dialog_testing.h"
#include "app/base/ui_strings.h"
#include "lang/base_ids.h"
#include "lang/shell_ids.h"
#include "platform/host.h"
#include "platform/user.h"
#include "program_windows.h"

namespace {

using namespace procedure_harness;
using namespace program_windows;

// Looks only among the direct children of the results window, by window class, and gives null when
// none matches, so callers assert the result before they measure or draw it.
HWND PageOf(HWND results)
{
    return FindWindowExW(results, nullptr, QV_BROWSER_PAGE_CLASS, nullptr);
}

// Each test begins with the small sheet built and Front::None asked for, so the reports it opens
// itself are the ones it measures.
class ResultsWindowFrame : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        BuildSmallSheet(harness());
        BringToFront(harness(), Front::None);
    }
    // The outcome of RunLine is not looked at: a run that gives no page shows only as a null
    // result, which every caller must assert. The capture ends with this call but the window stays
    // open, which the cascade test needs to pile reports up.
    HWND NewReport()
    {
        RunCapture capture;
        harness().RunLine(u"SUMMARYSTATS", {{u"VARIABLE", u"X"}}, capture);
        return capture.LastPage() ? capture.LastPage()->window : nullptr;
    }
};

TEST_F(ResultsWindowFrame, ThePageFollowsTheWindowWhenItIsMaximisedAndRestored)
{
    HWND report = NewReport();
    ASSERT_NE(report, nullptr);
    HWND page = PageOf(report);
    ASSERT_NE(page, nullptr);
    // A client rectangle starts at 0,0, so its right and bottom are already a width and a height.
    // The page's rectangle is in screen coordinates, so its edges are subtracted first; sizes are
    // compared, not positions.
    auto expectPageFills = [&](const char* when) {
        RECT client{}, shown{};
        GetClientRect(report, &client);
        GetWindowRect(page, &shown);
        EXPECT_EQ(shown.right - shown.left, client.right) << when;
        EXPECT_EQ(shown.bottom - shown.top, client.bottom) << when;
    };
    expectPageFills("as opened");
    SendMessageW(MdiClientWindow, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(report), 0);
    // Messages still waiting are handled before measuring, as the page may get its new size only
    // through them.
    QvHostRunPending();
    expectPageFills("maximised");
    SendMessageW(MdiClientWindow, WM_MDIRESTORE, reinterpret_cast<WPARAM>(report), 0);
    QvHostRunPending();
    expectPageFills("restored");
    // SWP_NOMOVE makes the two zeros count for nothing. The 300 by 200 is the outer size, so the
    // page is again held against the smaller client area, not against these numbers.
    SetWindowPos(report, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    QvHostRunPending();
    expectPageFills("sized by its border");
}

TEST_F(ResultsWindowFrame, NewReportsCascadeInsideTheClientAreaAndWrapToTheTop)
{
    RECT area{};
    GetClientRect(MdiClientWindow, &area);
    std::vector<RECT> placed;
    int wraps = 0;
    // None of the reports is closed in between, so each is placed with all the earlier ones still
    // open.
    for (int i = 0; i < 24; ++i) {
        HWND report = NewReport();
        ASSERT_NE(report, nullptr) << i;
        RECT r{};
        GetWindowRect(report, &r);
        // Turns both corners from screen to client coordinates of the MDI client, the ones in
        // which the area starts at 0,0.
        MapWindowPoints(nullptr, MdiClientWindow, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_GE(r.left, 0) << i;
        EXPECT_GE(r.top, 0) << i;
        EXPECT_LE(r.right, area.right) << "report " << i << " runs off the right of the area";
        EXPECT_LE(r.bottom, area.bottom) << "report " << i << " runs off the bottom of the area";
        // A wrap is a report that opens higher than the one just before it: tops of 0, 26, 52, 0
        // count one. Equal tops count none.
        if (!placed.empty() && r.top < placed.back().top) ++wraps;
        placed.push_back(r);
    }
    EXPECT_GE(wraps, 1) << "the cascade never went back to the top";
}

TEST_F(ResultsWindowFrame, ANewReportShowsNoAddressOfItsPageFile)
{
    HWND report = NewReport();
    ASSERT_NE(report, nullptr);
    HWND page = PageOf(report);
    ASSERT_NE(page, nullptr);
    QvHostRunPending();
    // No tooltip or other window shows the page's file.
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (!IsWindowVisible(w)) continue;
        WCHAR text[512] = {};
        GetWindowTextW(w, text, 512);
        const std::u16string shown(text);
        EXPECT_EQ(shown.find(u"file:"), std::u16string::npos) << qvtest::Utf8(text);
        EXPECT_EQ(shown.find(u".html"), std::u16string::npos) << qvtest::Utf8(text);
    }
    // While the page has no picture of its own (the headless host draws
    // none; a display's engine none before its first), the page is blank.
    const std::string picture = qvtest::ConfigFolder() + "/page.png";
    // The picture goes through a file so that its pixels can be read back from a bitmap, and the
    // file stays behind for whoever reads a failure.
    ASSERT_TRUE(QvSaveWindowPicture(page, qvtest::WidePath(picture).c_str()));
    HBITMAP bitmap = QvLoadBitmapFile(qvtest::WidePath(picture).c_str());
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    int marked = 0;
    // A rim of two pixels on each side is left out: in a picture 100 wide, x runs from 2 to 97.
    for (int y = 2; y < info.bmHeight - 2; ++y)
        for (int x = 2; x < info.bmWidth - 2; ++x)
            if (GetPixel(dc, x, y) != RGB(255, 255, 255)) ++marked;
    EXPECT_EQ(marked, 0) << "the blank page shows something (kept in " << picture << ")";
    // The bitmap must leave the device context before it is deleted, as GDI does not delete one
    // that is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST_F(ResultsWindowFrame, TheCaptionDragsTheWindow)
{
    HWND report = NewReport();
    ASSERT_NE(report, nullptr);
    RECT before{};
    GetWindowRect(report, &before);
    const int x = before.left + 80;
    // Half a caption below the sizing frame: with a frame of 4 and a caption of 20, 14 pixels
    // under the window's top.
    const int y = before.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    // Proves that the point lies on the caption before the mouse is used; otherwise a missed
    // caption would look like a drag that does not work.
    ASSERT_EQ(SendMessageW(report, WM_NCHITTEST, 0, MAKELPARAM(x, y)), HTCAPTION);
    QvHostMouseMove(x, y);
    QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
    QvHostRunPending();
    QvHostMouseMove(x + 20, y + 12);
    QvHostMouseMove(x + 40, y + 30);
    QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
    QvHostRunPending();
    RECT after{};
    GetWindowRect(report, &after);
    // Both moves are counted from the point of the press, so the window ends 40 right and 30 down,
    // where the last one left the pointer, not at the sum of 60 and 42.
    EXPECT_EQ(after.left, before.left + 40);
    EXPECT_EQ(after.top, before.top + 30);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(MdiClientWindow, WM_MDIGETACTIVE, 0, 0)), report);
}

// The page's file gone from the temporary folder (a cleaner removed it):
// saving the page says it could not be written and writes nothing, and a
// change of the font that reloads the page leaves the window as it is.
TEST_F(ResultsWindowFrame, APageWhoseFileIsGoneCannotBeSavedAndSaysSo)
{
    RunCapture run;
    ASSERT_TRUE(harness().RunLine(u"SUMMARYSTATS", {{u"VARIABLE", u"X"}}, run));
    ASSERT_NE(run.LastPage(), nullptr);
    HWND report = run.LastPage()->window;
    ResultsWindowState* state = GetResultsWindowState(report);
    ASSERT_NE(state, nullptr);
    const std::string page = qvtest::LinuxPath(WideView(state->PagePath).view());
    // remove gives false for a file that was not there, so this also proves that the page had its
    // file until now.
    ASSERT_TRUE(std::filesystem::remove(page)) << page;

    const std::string target = qvtest::ConfigFolder() + "/kept page.html";
    // Clears what an earlier run may have left, so that the check for the target below speaks of
    // this save alone.
    std::filesystem::remove(target);
    // The answers are lined up before the command is sent, because the dialog opens and closes
    // within SendCommand.
    QvAnswerDialog(QV_DIALOG_SAVE_FILE);
    QvAnswerSetText(edt1, FromUtf8(target).c_str());
    QvAnswerChooseItem(cmb1, 2);
    QvAnswerPress(IDOK);
    const Seen saved = SendCommand(harness(), ID_FILE_EXPORT);
    ASSERT_EQ(saved.boxes.size(), 1u) << saved.Describe();
    WCHAR expected[512] = {};
    LoadUiString(IDS_TEXT_NOT_WRITTEN, WideSpan(expected));
    EXPECT_EQ(saved.boxes[0], std::u16string(expected));
    EXPECT_FALSE(std::filesystem::exists(target)) << "a page without its file was written";

    // The page's file is still missing here, so the larger text has nothing to reload from; the
    // report must stay open without a message.
    const Seen larger = SendCommand(harness(), ID_VIEW_LARGER_TEXT);
    EXPECT_TRUE(larger.boxes.empty()) << larger.Describe();
    EXPECT_TRUE(IsWindow(report));
}

} // namespace
