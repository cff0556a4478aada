// The frame a graph test opens its graph windows in: a top-level window with
// an MDI client, which the document windows open in and the graph window
// module knows as the program's frame and client.
#pragma once

#include "app/document/document_windows.h"
#include "app/graphs/graph_window.h"
#include "platform/user.h"

namespace qvtest {

struct GraphTestFrame {
    HWND frame = nullptr;
    HWND client = nullptr;
};
// The one frame of the test running.
inline GraphTestFrame g_graphTestFrame;

struct GraphTestFrameShape {
    const char16_t* windowClass = u"STATIC";
    const char16_t* title = u"";
    bool shown = false;
    int width = 900;
    int height = 700;
    // The MDI client's size; 0 fills the frame's client area.
    int clientWidth = 880;
    int clientHeight = 660;
};

// Opens the frame and its MDI client and gives the client to the document
// windows; answers the graph window services that name the two, for the
// test to add its own to before it sets them.
inline GraphWindowServices OpenGraphTestFrame(const GraphTestFrameShape& shape = {})
{
    GraphTestFrame& f = g_graphTestFrame;
    f.frame = CreateWindowExW(0, shape.windowClass, shape.title, WS_OVERLAPPEDWINDOW | (shape.shown ? WS_VISIBLE : 0),
                              0, 0, shape.width, shape.height, nullptr, nullptr, nullptr, nullptr);
    RECT inside{0, 0, shape.clientWidth, shape.clientHeight};
    if (shape.clientWidth <= 0 || shape.clientHeight <= 0) GetClientRect(f.frame, &inside);
    CLIENTCREATESTRUCT data{};
    f.client = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, inside.right,
                               inside.bottom, f.frame, nullptr, nullptr, &data);
    SetDocumentMdiClient(f.client);
    GraphWindowServices s{};
    s.FrameWindow = [] { return g_graphTestFrame.frame; };
    s.MdiClient = [] { return g_graphTestFrame.client; };
    return s;
}

// Closes the frame with the windows in it; the document windows forget the
// client.
inline void CloseGraphTestFrame()
{
    DestroyWindow(g_graphTestFrame.frame);
    g_graphTestFrame = {};
    SetDocumentMdiClient(nullptr);
}

inline HWND GraphTestFrameWindow() { return g_graphTestFrame.frame; }
inline HWND GraphTestClient() { return g_graphTestFrame.client; }

} // namespace qvtest
