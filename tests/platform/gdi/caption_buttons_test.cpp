// The buttons of a window's caption as a user meets them: found in the
// window's picture, each answers its part from WM_NCHITTEST over every one
// of its pixels, and the rest of the caption answers HTCAPTION.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "common/test_window_class.h"
#include "common/test_folder.h"
#include "common/window_picture.h"
#include "gdi_fixture.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/user.h"

namespace {

LPCWSTR PlainClass()
{
    return qvtest::TestWindowClass(u"QvTestCaptioned", DefWindowProcW, qvtest::WindowColourBrush());
}

LRESULT CALLBACK DocumentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefMDIChildProcW(w, m, wp, lp); }

LPCWSTR DocumentClass()
{
    return qvtest::TestWindowClass(u"QvTestCaptionedDocument", DocumentProc, qvtest::WindowColourBrush());
}

// A window's picture, read back pixel by pixel.
class Picture {
public:
    explicit Picture(HWND window)
    {
        const std::string path = qvtest::ConfigFolder() + "/caption.png";
        if (!QvSaveWindowPicture(window, qvtest::Wide(path).c_str())) return;
        bitmap_ = QvLoadBitmapFile(qvtest::Wide(path).c_str());
        if (!bitmap_) return;
        BITMAP b{};
        GetObjectW(bitmap_, sizeof b, &b);
        width = b.bmWidth;
        height = b.bmHeight;
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Picture()
    {
        if (!dc_) return;
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
    int width = 0, height = 0;

private:
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

struct Box {
    RECT r{};
    bool Has(int x, int y) const { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
};

// The caption band (every pixel of the caption colour) inside `area` of the
// picture, and the buttons drawn on it: the groups of touching pixels of
// other colours that hold some of the button face, each group cut where
// two raised boxes meet.
bool FindCaption(const Picture& p, const RECT& area, RECT& band, std::vector<Box>& buttons)
{
    const COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION), face = GetSysColor(COLOR_BTNFACE);
    band = RECT{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (p.At(x, y) == caption) {
                band.left = std::min<LONG>(band.left, x);
                band.top = std::min<LONG>(band.top, y);
                band.right = std::max<LONG>(band.right, x + 1);
                band.bottom = std::max<LONG>(band.bottom, y + 1);
            }
    if (band.right <= band.left) return false;
    const int w = band.right - band.left, h = band.bottom - band.top;
    std::vector<int> group(static_cast<size_t>(w * h), -1);
    auto index = [&](int x, int y) { return static_cast<size_t>((y - band.top) * w + (x - band.left)); };
    int groups = 0;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x) {
            if (p.At(x, y) == caption || group[index(x, y)] >= 0) continue;
            std::vector<POINT> todo{{x, y}};
            group[index(x, y)] = groups;
            Box box{RECT{x, y, x + 1, y + 1}};
            bool hasFace = false;
            while (!todo.empty()) {
                const POINT at = todo.back();
                todo.pop_back();
                hasFace = hasFace || p.At(at.x, at.y) == face;
                box.r = RECT{std::min<LONG>(box.r.left, at.x), std::min<LONG>(box.r.top, at.y),
                             std::max<LONG>(box.r.right, at.x + 1), std::max<LONG>(box.r.bottom, at.y + 1)};
                const POINT next[4] = {{at.x + 1, at.y}, {at.x - 1, at.y}, {at.x, at.y + 1}, {at.x, at.y - 1}};
                for (const POINT& n : next) {
                    if (n.x < band.left || n.x >= band.right || n.y < band.top || n.y >= band.bottom) continue;
                    if (group[index(n.x, n.y)] >= 0 || p.At(n.x, n.y) == caption) continue;
                    group[index(n.x, n.y)] = groups;
                    todo.push_back(n);
                }
            }
            ++groups;
            if (!hasFace) continue;
            // Two boxes side by side touch: the dark outer edge of one meets
            // the light outer edge of the next across the middle row.
            const int middle = (box.r.top + box.r.bottom) / 2;
            LONG left = box.r.left;
            for (LONG at = box.r.left + 1; at < box.r.right; ++at)
                if (p.At(at - 1, middle) == GetSysColor(COLOR_3DDKSHADOW) && p.At(at, middle) == GetSysColor(COLOR_3DLIGHT)) {
                    buttons.push_back(Box{RECT{left, box.r.top, at, box.r.bottom}});
                    left = at;
                }
            buttons.push_back(Box{RECT{left, box.r.top, box.r.right, box.r.bottom}});
        }
    return true;
}

struct Expected {
    LRESULT hit;
    bool enabled;
};

enum class Kind { TopLevel, Document, Maximised };

struct Case {
    const char* name;
    Kind kind;
    DWORD style, exStyle;
    std::vector<Expected> buttons; // from the caption's reading end inwards
    bool windowMenu;               // the caption's first slot opens the window menu
};

constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU;

const Case kCases[] = {
    {"main window", Kind::TopLevel, WS_OVERLAPPEDWINDOW, 0,
     {{HTCLOSE, true}, {HTMAXBUTTON, true}, {HTMINBUTTON, true}}, true},
    {"dialog", Kind::TopLevel, kDialog, WS_EX_DLGMODALFRAME, {{HTCLOSE, true}}, true},
    {"dialog that minimises", Kind::TopLevel, kDialog | WS_MINIMIZEBOX, WS_EX_DLGMODALFRAME,
     {{HTCLOSE, true}, {HTMAXBUTTON, false}, {HTMINBUTTON, true}}, true},
    {"sizable window that does not minimise", Kind::TopLevel, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX, 0,
     {{HTCLOSE, true}, {HTMAXBUTTON, true}, {HTMINBUTTON, false}}, true},
    {"caption without the window menu", Kind::TopLevel, WS_POPUP | WS_CAPTION | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, {},
     false},
    {"tool window", Kind::TopLevel, WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, {{HTCLOSE, true}}, false},
    {"right to left", Kind::TopLevel, WS_OVERLAPPEDWINDOW, WS_EX_LAYOUTRTL,
     {{HTCLOSE, true}, {HTMAXBUTTON, true}, {HTMINBUTTON, true}}, true},
    {"right-to-left dialog", Kind::TopLevel, kDialog, WS_EX_DLGMODALFRAME | WS_EX_LAYOUTRTL, {{HTCLOSE, true}}, true},
    {"document window", Kind::Document, 0, 0, {{HTCLOSE, true}, {HTMAXBUTTON, true}, {HTMINBUTTON, true}}, true},
    {"maximised", Kind::Maximised, WS_OVERLAPPEDWINDOW, 0,
     {{HTCLOSE, true}, {HTMAXBUTTON, true}, {HTMINBUTTON, true}}, true},
};

// Long enough to run into the buttons of every window here.
constexpr const char16_t* kTitle = u"Variables and filters of the open worksheet, with their labels";

class CaptionButtons : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (HWND w : made_)
            if (IsWindow(w)) DestroyWindow(w);
        QvHostSetScreen(1920, 1080, 96);
    }
    HWND Keep(HWND w)
    {
        made_.push_back(w);
        return w;
    }
    // An MDI client over the whole of the frame's client area.
    static HWND ClientOf(HWND frame)
    {
        CLIENTCREATESTRUCT ccs{nullptr, 3000};
        RECT area;
        GetClientRect(frame, &area);
        return CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, area.right,
                               area.bottom, frame, nullptr, nullptr, &ccs);
    }
    // The window whose caption is looked at, and the top-level window whose
    // picture shows it.
    HWND Make(const Case& c, HWND& top)
    {
        if (c.kind == Kind::Document) {
            top = Keep(CreateWindowExW(0, PlainClass(), u"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 520, 360,
                                       nullptr, nullptr, nullptr, nullptr));
            HWND client = ClientOf(top);
            MDICREATESTRUCTW mcs{DocumentClass(), kTitle, nullptr, 20, 30, 300, 160, 0, 0};
            return reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
        }
        if (c.kind == Kind::Maximised) QvHostSetScreen(400, 300, 96);
        top = Keep(CreateWindowExW(c.exStyle, PlainClass(), kTitle, c.style, 30, 40, 300, 160, nullptr, nullptr, nullptr,
                                   nullptr));
        ShowWindow(top, c.kind == Kind::Maximised ? SW_SHOWMAXIMIZED : SW_SHOW);
        return top;
    }

private:
    std::vector<HWND> made_;
};

// The glyph's pixels in one ink inside a box.
int InkIn(const Picture& p, const Box& b, COLORREF ink)
{
    int n = 0;
    for (int y = b.r.top; y < b.r.bottom; ++y)
        for (int x = b.r.left; x < b.r.right; ++x) n += p.At(x, y) == ink;
    return n;
}

} // namespace

TEST_F(CaptionButtons, EveryDrawnButtonAnswersItsPartAndTheRestOfTheCaptionIsCaption)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HWND top = nullptr;
        HWND window = Make(c, top);
        ASSERT_NE(window, nullptr);
        QvHostRunPending();
        const Picture picture(top);
        ASSERT_GT(picture.width, 0);
        RECT topRect, rect;
        GetWindowRect(top, &topRect);
        GetWindowRect(window, &rect);
        rect = RECT{rect.left - topRect.left, rect.top - topRect.top, rect.right - topRect.left, rect.bottom - topRect.top};
        RECT band;
        std::vector<Box> buttons;
        ASSERT_TRUE(FindCaption(picture, rect, band, buttons));
        // From the reading end: the right, or the left of a mirrored window.
        const bool mirrored = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
        std::sort(buttons.begin(), buttons.end(), [mirrored](const Box& a, const Box& b) {
            return mirrored ? a.r.left < b.r.left : a.r.right > b.r.right;
        });
        ASSERT_EQ(buttons.size(), c.buttons.size());
        auto hitAt = [&](int x, int y) {
            return SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(topRect.left + x, topRect.top + y));
        };
        for (size_t i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE(i);
            const Box& b = buttons[i];
            // Inset inside the caption, on all sides.
            EXPECT_GT(b.r.top, band.top);
            EXPECT_LT(b.r.bottom, band.bottom);
            EXPECT_GT(b.r.left, band.left);
            EXPECT_LT(b.r.right, band.right);
            int wrong = 0;
            for (int y = b.r.top; y < b.r.bottom; ++y)
                for (int x = b.r.left; x < b.r.right; ++x)
                    if (hitAt(x, y) != c.buttons[i].hit && ++wrong <= 3) ADD_FAILURE() << "button pixel " << x << "," << y;
            // A greyed box shows its glyph in the grey text colour only.
            const int black = InkIn(picture, b, GetSysColor(COLOR_BTNTEXT));
            const int grey = InkIn(picture, b, GetSysColor(COLOR_GRAYTEXT));
            if (c.buttons[i].enabled) {
                EXPECT_GT(black, 0);
            } else {
                EXPECT_EQ(black, 0);
                EXPECT_GT(grey, 0);
            }
        }
        // The maximised window offers to restore: two windows, so the
        // glyph's top-left corner is empty, where a single window has ink.
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (c.buttons[i].hit != HTMAXBUTTON) continue;
            const COLORREF colour = GetSysColor(c.buttons[i].enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
            RECT ink{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
            for (int y = buttons[i].r.top; y < buttons[i].r.bottom; ++y)
                for (int x = buttons[i].r.left; x < buttons[i].r.right; ++x)
                    if (picture.At(x, y) == colour) {
                        ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x),
                                   std::max<LONG>(ink.bottom, y)};
                    }
            const bool cornerInked = picture.At(ink.left, ink.top) == colour;
            EXPECT_EQ(cornerInked, c.kind != Kind::Maximised) << "restore glyph";
        }
        // Everywhere else the caption moves the window, or opens the window
        // menu from its first slot.
        const int slot = GetSystemMetrics(SM_CXSIZE);
        int wrong = 0;
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = band.left; x < band.right; ++x) {
                if (std::any_of(buttons.begin(), buttons.end(), [&](const Box& b) { return b.Has(x, y); })) continue;
                const bool first = mirrored ? x >= rect.right - (band.left - rect.left) - slot
                                            : x < band.left + slot;
                const LRESULT expected = c.windowMenu && first ? HTSYSMENU : HTCAPTION;
                if (hitAt(x, y) != expected && ++wrong <= 3) ADD_FAILURE() << "caption pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        for (HWND w : {window, top})
            if (IsWindow(w)) DestroyWindow(w);
        QvHostSetScreen(1920, 1080, 96);
    }
}

// A main window with document windows of each kind: the ellipsis of the
// long title ends before the buttons; the maximised frame offers to restore.
TEST_F(CaptionButtons, AFrameWithDocumentWindowsMatchesTheReference)
{
    QvHostSetScreen(480, 320, 96);
    HWND frame = Keep(CreateWindowExW(0, PlainClass(), kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                      nullptr, nullptr));
    ShowWindow(frame, SW_SHOWMAXIMIZED);
    HWND client = ClientOf(frame);
    MDICREATESTRUCTW data{DocumentClass(), u"Data", nullptr, 10, 10, 250, 140, 0, 0};
    SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&data));
    HWND notes = CreateWindowExW(0, PlainClass(), u"Notes", WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE,
                                 270, 20, 180, 90, client, nullptr, nullptr, nullptr);
    HWND tools = CreateWindowExW(WS_EX_TOOLWINDOW, PlainClass(), u"Tools", WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                 280, 150, 150, 80, client, nullptr, nullptr, nullptr);
    ASSERT_NE(notes, nullptr);
    ASSERT_NE(tools, nullptr);
    QvHostRunPending();
    qvtest::ExpectWindowMatchesReference(frame, std::string(QV_TEST_DATA_DIR) + "/caption_buttons.png");
}

// Mirrored, the buttons stand at the left in the same order from the edge
// inwards, and the title reads from the right up to them.
TEST_F(CaptionButtons, AMirroredFrameWithADocumentWindowMatchesTheReference)
{
    HWND frame = Keep(CreateWindowExW(WS_EX_LAYOUTRTL, PlainClass(), kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 420, 260,
                                      nullptr, nullptr, nullptr, nullptr));
    ShowWindow(frame, SW_SHOW);
    HWND client = ClientOf(frame);
    MDICREATESTRUCTW data{DocumentClass(), u"Data", nullptr, 10, 10, 250, 140, 0, 0};
    HWND document = reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&data)));
    ASSERT_NE(document, nullptr);
    QvHostRunPending();
    qvtest::ExpectWindowMatchesReference(frame, std::string(QV_TEST_DATA_DIR) + "/caption_buttons_mirrored.png");
}
