// Graph windows of the test graph for the graph objects' tests: a frame
// with its MDI client, the window services a test needs, the objects'
// module started afresh (both lists empty) and its undo handler in place,
// and helpers that make, find and describe objects.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/document/document_windows.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/graph_object_drawing.h"
#include "app/graphs/graph_objects.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/graph_window.h"
#include "platform/dialog_testing.h"
#include "platform/gdiplus.h"
#include "platform/user.h"
#include "tests/app/graphs/graph_test_frame.h"
#include "tests/app/graphs/test_graph_procedure.h"
#include "tests/common/memory_bitmap.h"

namespace graph_objects_test {

inline bool g_rightToLeft = false;

class GraphObjectWindows : public testing::Test {
protected:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token_, &input, nullptr);
        g_rightToLeft = false;
        GraphWindowServices s = qvtest::OpenGraphTestFrame();
        s.GetRememberedSize = [](int32_t, int32_t& w, int32_t& h) {
            w = 512;
            h = 420;
            return true;
        };
        s.RightToLeftUi = [] { return g_rightToLeft; };
        SetGraphWindowServices(s);
        InitGraphWindowModule();
        ResetGraphFormattingDefaults();
        ResetGraphRecordDefaults();
        RegisterGraphObjectsClipboardFormat();
        SetGraphObjectUndoProc(ApplyGraphObjectUndo);
        FailGraphObjectAllocationsAfter(-1);
    }
    void TearDown() override
    {
        for (HWND w : windows_)
            if (IsWindow(w)) DestroyWindow(w);
        qvtest::CloseGraphTestFrame();
        FreeStoredGraphObjects();
        FailGraphObjectAllocationsAfter(-1);
        SetGraphObjectUndoProc(nullptr);
        SetGraphWindowServices({});
        ResetGraphRecordDefaults();
        QvClearDialogAnswers();
        GdiplusShutdown(token_);
    }

    // A test graph window, painted once so that its view holds the plot.
    HWND Open()
    {
        TestGraphParameters* parameters = nullptr;
        HWND window = OpenTestGraph(parameters);
        EXPECT_NE(window, nullptr);
        windows_.push_back(window);
        Paint(window);
        return window;
    }
    // A screen rendering, as a paint message makes one (the test frame is
    // never shown, so the window gets no paint messages of its own).
    static void Paint(HWND window) { Picture(window); }
    static GraphWindowState* State(HWND window) { return GetGraphWindowState(window); }
    static const GraphRecord& Graph(HWND window) { return *State(window)->graph; }
    static const GraphViewState& View(HWND window) { return State(window)->view; }
    static GraphObject* Create(HWND window, uint8_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        GraphWindowState* state = State(window);
        return CreateGraphObject(window, state->undo, *state->graph, state->view, kind, x1, y1, x2, y2);
    }
    static std::vector<GraphObject*> ObjectsOf(HWND window)
    {
        std::vector<GraphObject*> all;
        for (GraphObject* o = LiveGraphObjects(); o; o = o->next)
            if (o->owner == window) all.push_back(o);
        return all;
    }
    // What an object is: its kind, points, layer, styles and text; not
    // whether it is selected, its place in memory or its last device
    // rectangles.
    static std::string Describe(const GraphObject& o)
    {
        const std::u16string text(GraphObjectText(o).view());
        return std::to_string(o.kind) + " " + std::to_string(o.x1) + "," + std::to_string(o.y1) + " " +
               std::to_string(o.x2) + "," + std::to_string(o.y2) + " behind " + std::to_string(o.behindGraph) + " fit " + std::to_string(o.fitToText) + " size " +
               std::to_string(o.sizeCode) + " weight " + std::to_string(o.font.lfWeight) + " align " +
               std::to_string(o.alignment) + " text " + std::string(text.begin(), text.end());
    }
    static std::vector<std::string> DescribeAll(HWND window)
    {
        std::vector<std::string> all;
        for (const GraphObject* o : ObjectsOf(window)) all.push_back(Describe(*o));
        return all;
    }
    // The screen rendering of the window (objects in front included) as
    // 32-bit pixels, row by row.
    struct Pixels {
        int32_t width = 0, height = 0;
        std::vector<uint32_t> bits;
        uint32_t at(int32_t x, int32_t y) const { return bits[size_t(y) * width + x]; }
        // Far from white.
        bool ink(int32_t x, int32_t y) const
        {
            const uint32_t c = at(x, y);
            return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 255 - 160;
        }
    };
    static Pixels Picture(HWND window)
    {
        Pixels p;
        GetGraphWindowClientSize(window, p.width, p.height);
        HDC screen = GetDC(window);
        {
            const qvtest::MemoryBitmap picture(p.width, p.height, screen);
            PaintGraphToDC(window, picture.dc, GetGraphWindowState(window));
            p.bits.assign(picture.bits, picture.bits + p.width * p.height);
        }
        ReleaseDC(window, screen);
        return p;
    }
    static void SetText(GraphObject& o, std::u16string_view text)
    {
        std::memset(o.text, 0, sizeof(o.text));
        std::memcpy(o.text, text.data(), std::min<size_t>(text.size(), kGraphObjectTextCapacity) * 2);
    }
    // A ScaleToDevice of the window's drawing size.
    static int32_t Scaled(HWND window, double size)
    {
        int32_t w = 0, h = 0;
        GetGraphClientSize(window, w, h);
        DrawContext* c = nullptr;
        CreateDrawContext(window, c, nullptr, DefaultStyleTables[0], w, h);
        const int32_t v = c ? ScaleToDevice(c, size) : 0;
        FreeDrawContext(c);
        return v;
    }

    ULONG_PTR token_ = 0;
    std::vector<HWND> windows_;
};

} // namespace graph_objects_test
