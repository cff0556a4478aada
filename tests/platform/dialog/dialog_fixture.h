// Test helpers for dialogs: a writer of extended dialog templates, small
// stand-in controls that answer the dialog manager's questions as the
// standard ones do, and a fixture that leaves no window or answer behind.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/gdi.h"
#include "platform/host.h"
#include "platform/user.h"

namespace qvtest {

// Writes a DLGTEMPLATEEX with its items, field by field.
class TemplateWriter {
public:
    // Writes the header in the exact order of the binary format, so no line here may move.
    // DS_SETFONT is always added because the font fields are always written, and a reader looks
    // for them only with that style.
    TemplateWriter(DWORD style, short x, short y, short cx, short cy, std::u16string caption,
                   WORD pointSize = 8, std::u16string face = u"MS Shell Dlg", DWORD exStyle = 0)
    {
        // Version 1 followed by 0xFFFF marks the extended form of the template.
        Word(1);
        Word(0xFFFF);
        Dword(0);
        Dword(exStyle);
        Dword(style | DS_SETFONT);
        // The number of items is not known yet, so its position is kept and a zero is written for
        // now.
        countAt_ = bytes_.size();
        Word(0);
        Short(x), Short(y), Short(cx), Short(cy);
        Word(0); // no menu
        Word(0); // the dialog class
        String(caption);
        Word(pointSize);
        Word(FW_NORMAL);
        bytes_.push_back(0); // italic
        bytes_.push_back(1); // charset
        String(face);
    }

    // Appends one item, padded first so that it starts on a four-byte boundary, as the format
    // requires. Returns the writer so that calls can be chained.
    TemplateWriter& Item(std::u16string className, std::u16string text, DWORD id, DWORD style,
                         short x, short y, short cx, short cy, DWORD exStyle = 0,
                         std::vector<BYTE> extra = {})
    {
        while (bytes_.size() % 4) bytes_.push_back(0);
        Dword(0);
        Dword(exStyle);
        Dword(style | WS_CHILD | WS_VISIBLE);
        Short(x), Short(y), Short(cx), Short(cy);
        Dword(id);
        String(className);
        String(text);
        // The size of the extra data is given in bytes, and a zero is written even when there is
        // none.
        Word(static_cast<WORD>(extra.size()));
        bytes_.insert(bytes_.end(), extra.begin(), extra.end());
        ++count_;
        // The count in the header is rewritten after each item, so the template is complete at any
        // time. An offset is used because the vector may move its storage as it grows.
        std::memcpy(bytes_.data() + countAt_, &count_, sizeof count_);
        return *this;
    }

    // The pointer leads into aligned_, so it lasts until the next Get or the end of the writer,
    // and items added later are not in it. The size is rounded up: 10 bytes take 3 DWORDs.
    LPCDLGTEMPLATEW Get()
    {
        // Templates in memory are DWORD-aligned.
        aligned_.assign((bytes_.size() + 3) / 4, 0);
        std::memcpy(aligned_.data(), bytes_.data(), bytes_.size());
        return reinterpret_cast<LPCDLGTEMPLATEW>(aligned_.data());
    }
    const std::vector<BYTE>& Bytes() const { return bytes_; }

private:
    void Word(WORD v) { Raw(&v, 2); }
    void Short(short v) { Raw(&v, 2); }
    void Dword(DWORD v) { Raw(&v, 4); }
    // Writes the units and a terminating zero; an empty string is just the zero word.
    void String(const std::u16string& s)
    {
        for (char16_t c : s) Word(c);
        Word(0);
    }
    void Raw(const void* p, size_t n)
    {
        const BYTE* b = static_cast<const BYTE*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }

    std::vector<BYTE> bytes_;
    std::vector<DWORD> aligned_;
    size_t countAt_ = 0;
    WORD count_ = 0;
};

// Stand-in controls. "QvTestButton" keeps a check and answers WM_GETDLGCODE
// by its button style; "QvTestEdit" wants characters and has a selection;
// "QvTestLabel" is a static text. Each records the messages it gets.
struct ControlEvent {
    HWND window;
    UINT message;
    WPARAM wParam;
};
inline std::vector<ControlEvent>& ControlEvents()
{
    // A static inside an inline function is one list for the whole program, even when several test
    // sources include this header.
    static std::vector<ControlEvent> events;
    return events;
}

inline LRESULT CALLBACK TestButtonProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    ControlEvents().push_back({w, m, wp});
    // Read anew for each message, because BM_SETSTYLE can change the button type while the dialog
    // runs.
    const LONG type = GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK;
    switch (m) {
    case WM_GETDLGCODE:
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return DLGC_BUTTON;
    // The window's extra bytes hold two values: the check state at offset 0 and the font one
    // LONG_PTR further on. RegisterTestControls reserves room for exactly these.
    case BM_GETCHECK: return GetWindowLongPtrW(w, 0);
    case BM_SETCHECK: SetWindowLongPtrW(w, 0, static_cast<LONG_PTR>(wp)); return 0;
    case BM_SETSTYLE:
        // Only the type bits are replaced; the other style bits, such as WS_VISIBLE, stay.
        SetWindowLongW(w, GWL_STYLE, (GetWindowLongW(w, GWL_STYLE) & ~BS_TYPEMASK) | (wp & BS_TYPEMASK));
        return 0;
    case WM_SETFONT: SetWindowLongPtrW(w, sizeof(LONG_PTR), static_cast<LONG_PTR>(wp)); return 0;
    case WM_GETFONT: return GetWindowLongPtrW(w, sizeof(LONG_PTR));
    case BM_CLICK:
        // A click checks this button alone and leaves the others of its group as they are. The
        // check is set before the parent is told, so its handler already sees the new state.
        if (type == BS_AUTORADIOBUTTON) SetWindowLongPtrW(w, 0, BST_CHECKED);
        SendMessageW(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), BN_CLICKED),
                     reinterpret_cast<LPARAM>(w));
        return 0;
    default: return DefWindowProcW(w, m, wp, lp);
    }
}

inline LRESULT CALLBACK TestEditProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    ControlEvents().push_back({w, m, wp});
    switch (m) {
    // Asks for characters and arrow keys, so the dialog manager does not use them for navigation,
    // and reports that the control handles selection messages.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    default: return DefWindowProcW(w, m, wp, lp);
    }
}

inline LRESULT CALLBACK TestLabelProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProcW(w, m, wp, lp);
    }
}

inline void RegisterTestControls()
{
    // The initialiser of a static runs once per process, so each fixture may call this;
    // registering a class name twice would fail.
    static const bool done = [] {
        struct {
            const char16_t* name;
            WNDPROC proc;
        } classes[] = {{u"QvTestButton", TestButtonProc},
                       {u"QvTestEdit", TestEditProc},
                       {u"QvTestLabel", TestLabelProc}};
        for (auto& c : classes) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = c.proc;
            wc.cbWndExtra = 2 * sizeof(LONG_PTR);
            wc.lpszClassName = c.name;
            RegisterClassExW(&wc);
        }
        return true;
    }();
    (void)done;
}

// Drives input while a modal dialog runs: the call runs as one of the
// dialog's answer actions.
inline void PressKeys(const std::vector<std::pair<UINT, UINT>>& keys)
{
    for (auto [key, modifiers] : keys) QvHostPressKey(key, modifiers);
}

class DialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestControls();
        ControlEvents().clear();
        // Answers left by an earlier test would otherwise be used by the first dialog of this one.
        QvClearDialogAnswers();
    }
    void TearDown() override
    {
        // Has to come before the clearing, which would hide unused answers.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "every answer is used";
        QvClearDialogAnswers();
        // The windows are collected first and destroyed afterwards, so the list does not change
        // while it is being enumerated.
        std::vector<HWND> tops;
        EnumWindows(
            [](HWND w, LPARAM l) {
                reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&tops));
        for (HWND w : tops) DestroyWindow(w);
        MSG msg;
        // Empties the message queue so that nothing posted in this test reaches the next one.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        SetFocus(nullptr);
        for (int vk = 0; vk < 256; ++vk) {
            // The high bit means that the key is down; releasing it keeps a held Shift or Ctrl
            // from changing later key presses.
            if (GetAsyncKeyState(vk) & 0x8000) QvHostKey(static_cast<UINT>(vk), FALSE);
        }
    }
};

} // namespace qvtest
