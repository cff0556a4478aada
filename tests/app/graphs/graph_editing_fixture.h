// The scatter test graph in a shown frame for the tests of the graph
// window's editing: the frame passes the commands of the general context
// menu on to the active graph window as the program's frame does, the
// window and editing services record what they are asked (status texts,
// the pointer coordinates, the notices of what is not built yet, the
// store question), the English bundle gives the menus and texts, and the
// mouse is driven by the messages the layer would send.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_mouse.h"
#include "app/graphs/graph_objects.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/reference_lines.h"
#include "common/dialog_answers.h"
#include "common/english_bundle.h"
#include "lang/shell_ids.h"
#include "platform/dialog_testing.h"
#include "platform/gdiplus.h"
#include "platform/menu.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/graphs/graph_test_frame.h"
#include "tests/app/graphs/scatter_test_graph.h"

namespace graph_editing_test {

struct Recorded {
    std::vector<uint32_t> statusIds;
    std::vector<std::u16string> literals;
    std::vector<uint32_t> notAvailable;
    std::vector<std::u16string> questions;
    int32_t answer = IDNO;
    bool rightToLeft = false;
};
inline Recorded g_recorded;

// Answers the next dialog of the template: the call, then OK or Cancel.
using qvtest::AnswerDialog;
// The dialogs that opened without an answer since the last call.
inline std::vector<UINT> TakeUnansweredDialogs()
{
    UINT ids[16] = {};
    const UINT n = QvTakeFailedDialogs(ids, 16);
    return std::vector<UINT>(ids, ids + std::min<UINT>(n, 16));
}
inline HMENU g_generalBar = nullptr;

// The program's frame passes menu commands to the active document window.
inline LRESULT CALLBACK TestFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && qvtest::GraphTestClient()) {
        HWND active = reinterpret_cast<HWND>(SendMessageW(qvtest::GraphTestClient(), WM_MDIGETACTIVE, 0, 0));
        if (active) SendMessageW(active, kGraphCommandMessage, LOWORD(wParam), 0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class GraphEditing : public testing::Test {
public:
    static void Pump()
    {
        MSG msg;
        for (int i = 0; i < 200 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

protected:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token_, &input, nullptr);
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        g_generalBar = LoadMenuW(english_, MAKEINTRESOURCEW(IDM_GRAPH_POPUP));
        WNDCLASSW wc{};
        wc.lpfnWndProc = TestFrameProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = u"QvGraphEditingFrame";
        RegisterClassW(&wc);
        g_recorded = Recorded{};
        GraphWindowServices s = qvtest::OpenGraphTestFrame({u"QvGraphEditingFrame", u"", true});
        s.GetRememberedSize = [](int32_t, int32_t& w, int32_t& h) {
            w = 560;
            h = 440;
            return true;
        };
        s.RightToLeftUi = [] { return g_recorded.rightToLeft; };
        s.ShowCommandNotAvailable = [](uint32_t id) { g_recorded.notAvailable.push_back(id); };
        s.AskSaveGraphChanges = [](HWND, WideView text, bool) {
            g_recorded.questions.emplace_back(text.view());
            return g_recorded.answer;
        };
        SetGraphWindowServices(s);
        GraphEditServices e{};
        e.SetStatusText = [](uint32_t id) { g_recorded.statusIds.push_back(id); };
        e.SetStatusLiteral = [](WideView text) { g_recorded.literals.emplace_back(text.view()); };
        e.GetStandardColor = [](int32_t) { return RGB(192, 192, 192); };
        e.GraphContextMenu = [] { return g_generalBar ? GetSubMenu(g_generalBar, 0) : nullptr; };
        SetGraphEditServices(e);
        InitGraphWindowModule();
        ResetGraphFormattingDefaults();
        ResetGraphRecordDefaults();
        RegisterGraphObjectsClipboardFormat();
        SetGraphObjectUndoProc(ApplyGraphObjectUndo);
        ClearCurrentReferenceLine();
        QvClearDialogAnswers();
    }
    void TearDown() override
    {
        for (HWND w : windows_)
            if (IsWindow(w)) DestroyWindow(w);
        qvtest::CloseGraphTestFrame();
        if (g_generalBar) DestroyMenu(g_generalBar);
        g_generalBar = nullptr;
        FreeStoredGraphObjects();
        SetGraphObjectUndoProc(nullptr);
        SetGraphWindowServices({});
        SetGraphEditServices({});
        ResetGraphRecordDefaults();
        qvtest::ForgetDialogAnswers();
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        GdiplusShutdown(token_);
    }

    // A scatter graph window at a fixed size, painted, its view current.
    HWND Open(const ScatterTestOptions& options = {})
    {
        HWND window = OpenScatterTestGraph(options);
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        windows_.push_back(window);
        MoveWindow(window, 0, 0, 560, 440, TRUE);
        Repaint(window);
        return window;
    }
    static void Repaint(HWND window)
    {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        Pump();
    }
    static GraphWindowState* State(HWND window) { return GetGraphWindowState(window); }
    static GraphRecord& Graph(HWND window) { return *State(window)->graph; }
    static const GraphViewState& View(HWND window) { return State(window)->view; }
    static RECT Plot(HWND window) { return View(window).plot; }
    static RECT InfoBox(HWND window) { return View(window).hitRectangles[kHitInfoBox]; }

    // The mouse as the layer delivers it (client points, before mirroring).
    static void Down(HWND window, int32_t x, int32_t y, WPARAM keys = MK_LBUTTON)
    {
        SendMessageW(window, WM_LBUTTONDOWN, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    static void Move(HWND window, int32_t x, int32_t y, WPARAM keys = MK_LBUTTON)
    {
        SendMessageW(window, WM_MOUSEMOVE, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    static void Up(HWND window, int32_t x, int32_t y)
    {
        SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    // Press, a few moves on the way, release; then the window repaints.
    static void Drag(HWND window, POINT from, POINT to, int32_t steps = 4)
    {
        Down(window, from.x, from.y);
        for (int32_t i = 1; i <= steps; ++i)
            Move(window, from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        Up(window, to.x, to.y);
        Repaint(window);
    }
    static bool Undo(HWND window)
    {
        const bool could = CanUndoGraph(State(window)->undo);
        SendMessageW(window, WM_UNDO, 0, 0);
        Repaint(window);
        return could;
    }
    // The record's bytes but the legend's selected flag, which says what the
    // window shows selected and is no part of the graph.
    static std::vector<uint8_t> Bytes(HWND window)
    {
        const GraphRecord& g = Graph(window);
        std::vector<uint8_t> bytes(g.bytes, g.bytes + kGraphRecordBytes);
        bytes[kLegendSelectedOffset] = 0;
        return bytes;
    }
    static std::u16string LastLiteral()
    {
        return g_recorded.literals.empty() ? std::u16string() : g_recorded.literals.back();
    }

    ULONG_PTR token_ = 0;
    HMODULE english_ = nullptr;
    std::vector<HWND> windows_;
};

} // namespace graph_editing_test
