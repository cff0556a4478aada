// A top-level window for control tests that records what its controls tell
// it: notifications (WM_COMMAND), scroll codes (WM_VSCROLL / WM_HSCROLL) and
// owner-draw requests, and answers WM_MEASUREITEM with a chosen height.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_window_class.h"
#include "platform/controls.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/testing.h"

namespace qvtest {

struct Heard {
    UINT message; // WM_COMMAND, WM_VSCROLL or WM_HSCROLL
    int id;       // the control id (WM_COMMAND) or 0
    WORD code;    // notification or scroll code
    WORD position;
    HWND from;
};

struct ControlParentLog {
    std::vector<Heard> heard;
    std::vector<DRAWITEMSTRUCT> drawn;
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DELETEITEMSTRUCT> deleted;
    UINT itemHeight = 0; // the answer to WM_MEASUREITEM (0: leave it)
    LRESULT keyAnswer = -1; // the answer to WM_VKEYTOITEM
    std::vector<WORD> keysAsked;
    void Clear() { heard.clear(), drawn.clear(), measured.clear(), deleted.clear(), keysAsked.clear(); }
    // The notification codes heard from one control, in order.
    std::vector<WORD> CodesFrom(int id) const
    {
        std::vector<WORD> codes;
        for (const Heard& h : heard)
            if (h.message == WM_COMMAND && h.id == id) codes.push_back(h.code);
        return codes;
    }
    std::vector<WORD> ScrollCodes() const
    {
        std::vector<WORD> codes;
        for (const Heard& h : heard)
            if (h.message != WM_COMMAND) codes.push_back(h.code);
        return codes;
    }
};

inline ControlParentLog& ParentLog()
{
    static ControlParentLog log;
    return log;
}

inline LRESULT CALLBACK ControlParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    ControlParentLog& log = ParentLog();
    switch (m) {
    case WM_COMMAND:
        log.heard.push_back({m, LOWORD(wp), HIWORD(wp), 0, reinterpret_cast<HWND>(lp)});
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        log.heard.push_back({m, 0, LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)});
        return 0;
    case WM_DRAWITEM: {
        const auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        log.drawn.push_back(*d);
        FillRect(d->hDC, &d->rcItem, GetSysColorBrush((d->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        return TRUE;
    }
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        log.measured.push_back(*mi);
        if (log.itemHeight) mi->itemHeight = log.itemHeight;
        return TRUE;
    }
    case WM_VKEYTOITEM:
        log.keysAsked.push_back(LOWORD(wp));
        return log.keyAnswer;
    case WM_COMPAREITEM: {
        // Owner items are numbers here: they sort by value.
        const auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lp);
        return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
    }
    case WM_DELETEITEM: log.deleted.push_back(*reinterpret_cast<DELETEITEMSTRUCT*>(lp)); return TRUE;
    default: return DefWindowProcW(w, m, wp, lp);
    }
}

// Saves a picture of the window in the test's folder and answers its path;
// with QV_PICTURE_DIR set, a copy goes there as well, for a person to look
// at (that is how the reference pictures beside the tests are made).
inline std::u16string SavePicture(HWND window, const char* name)
{
    if (const char* keep = std::getenv("QV_PICTURE_DIR")) {
        const std::string copy = std::string(keep) + "/" + name;
        const std::u16string wide(copy.begin(), copy.end());
        QvSaveWindowPicture(window, wide.c_str());
    }
    const std::string path = std::string(QvConfigHome()) + "/" + name;
    const std::u16string wide(path.begin(), path.end());
    EXPECT_TRUE(QvSaveWindowPicture(window, wide.c_str()));
    return wide;
}

// A saved picture loaded back, to read its pixels.
class Picture {
public:
    explicit Picture(const std::u16string& path)
        : bitmap_(QvLoadBitmapFile(path.c_str())), dc_(CreateCompatibleDC(nullptr))
    {
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Picture()
    {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool Loaded() const { return bitmap_ != nullptr; }
    HDC Dc() const { return dc_; }

private:
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

// The text of a list item through the length and text messages of a list
// box (LB_GETTEXTLEN, LB_GETTEXT) or combo box; "<error>" for a bad index.
inline std::u16string ItemTextOf(HWND control, UINT lengthMessage, UINT textMessage, int index)
{
    const LRESULT n = SendMessageW(control, lengthMessage, static_cast<WPARAM>(index), 0);
    if (n < 0) return u"<error>";
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    SendMessageW(control, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}

// Makes the parent window of a test and drops it afterwards.
class ControlTest : public testing::Test {
protected:
    void SetUp() override
    {
        qvtest::TestWindowClass(u"QvTestRecordingParent", ControlParentProc, GetSysColorBrush(COLOR_3DFACE));
        ParentLog() = ControlParentLog{};
        parent_ = CreateWindowExW(0, u"QvTestRecordingParent", u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 400,
                                  300, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(parent_);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        SetFocus(nullptr);
    }
    HWND Make(const char16_t* className, DWORD style, int id, RECT r, const char16_t* text = u"")
    {
        return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               nullptr, nullptr);
    }
    // A click at a point of a window's client area, played through the host.
    static void ClickAt(HWND w, int x, int y, UINT modifiers = 0)
    {
        POINT p{x, y};
        ClientToScreen(w, &p);
        if (modifiers & MK_SHIFT) QvHostKey(VK_SHIFT, TRUE);
        if (modifiers & MK_CONTROL) QvHostKey(VK_CONTROL, TRUE);
        QvHostClick(QV_MOUSE_LEFT, p.x, p.y);
        if (modifiers & MK_CONTROL) QvHostKey(VK_CONTROL, FALSE);
        if (modifiers & MK_SHIFT) QvHostKey(VK_SHIFT, FALSE);
        QvHostRunPending();
    }
    static ControlParentLog& Log() { return ParentLog(); }
    HWND parent_ = nullptr;
};

} // namespace qvtest
