// The hover button with its tooltip and strip drawing, the digit-mask edit
// and the hyperlink label, driven by messages and the host's input.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "common/test_folder.h"
#include "common/window_picture.h"
#include "dialog_helpers_fixture.h"
#include "platform/clipboard.h"
#include "platform/memory.h"
#include "support/custom_buttons.h"
#include "support/masked_edit.h"
#include "support/url_control.h"

namespace {

using qvtest::Heard;
using qvtest::RunPending;

// --- Drawing from the strip ------------------------------------------------

constexpr COLORREF kFace = RGB(240, 240, 240);        // COLOR_BTNFACE
constexpr COLORREF kHighlight = RGB(255, 255, 255);   // COLOR_BTNHIGHLIGHT
constexpr COLORREF kCaption = RGB(153, 180, 209);     // COLOR_ACTIVECAPTION
// Each channel of kCaption plus 6: 153 to 159, 180 to 186, 209 to 215. Expected as the frame
// colour only when a button is checked and hot at once.
constexpr COLORREF kCaptionUp = RGB(159, 186, 215);   // raised by 6

// Calls DrawButtonBitmap directly on a memory picture, with no button window involved, and samples
// six pixels. The white ground differs from kFace, so a pixel the function left alone can be told
// from one it filled with the face colour.
class StripDrawing : public qvtest::DialogHelperTest {
protected:
    // Draws into a 12 x 12 white picture: the 4 x 4 image lands at (4, 4).
    std::vector<COLORREF> Draw(int image, BYTE hot, BYTE checked, UINT state, int* answer = nullptr,
                               int bitmap = qvtest::kButtonStrip)
    {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        // Made from the screen DC because a fresh memory DC holds a monochrome bitmap, and a
        // bitmap compatible with that would lose the colours.
        HBITMAP picture = CreateCompatibleBitmap(screen, 12, 12);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, picture);
        RECT all{0, 0, 12, 12};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.hDC = dc;
        item.rcItem = all;
        item.itemState = state;
        const int drawn = DrawButtonBitmap(&item, bitmap, image, hot, checked, COLOR_BTNFACE);
        if (answer) *answer = drawn;
        std::vector<COLORREF> out;
        // The frame, then one pixel of each image row, then outside the frame.
        out.push_back(GetPixel(dc, 1, 1));
        // Column 5 is the second pixel column of the image, whose rows lie at y 4 to 7. The result
        // is therefore frame at index 0, image rows at 1 to 4 and the untouched corner at 5.
        for (int row = 0; row < 4; ++row) out.push_back(GetPixel(dc, 5, 4 + row));
        out.push_back(GetPixel(dc, 0, 0));
        // The picture has to leave the DC before it is deleted, since a bitmap still selected into
        // a DC cannot be deleted properly.
        SelectObject(dc, old);
        DeleteObject(picture);
        DeleteDC(dc);
        return out;
    }
};

// The strip (data/button_strip.bmp): image 0 has rows of opaque red, fully
// transparent, red at alpha 128 and opaque (50, 100, 200); image 1 is
// opaque blue. Each channel is source × alpha + face × (255 − alpha), over
// 255, cut; a disabled image is grey (r + g + b) / 6 + 128.
TEST_F(StripDrawing, ImagesAreBlendedOntoTheFaceOfEachState)
{
    // Worked for the row at alpha 128 on the plain face: red is (255 × 128 + 240 × 127) / 255 =
    // 247 and green 240 × 127 / 255 = 119. Hot, pressed and checked lie on the highlight instead,
    // so green becomes 127. Disabled red is first greyed to 255 / 6 + 128 = 170 and then blended
    // to 204; the last row gives 350 / 6 + 128 = 186.
    const COLORREF kWhite = RGB(255, 255, 255);
    const struct {
        const char* name;
        int image;
        BYTE hot, checked;
        UINT state;
        std::vector<COLORREF> expected; // frame, four rows, outside
    } cases[] = {
        {"plain", 0, 0, 0, 0,
         {kFace, RGB(255, 0, 0), kFace, RGB(247, 119, 119), RGB(50, 100, 200), kWhite}},
        {"hot", 0, 1, 0, 0,
         {kCaption, RGB(255, 0, 0), kHighlight, RGB(255, 127, 127), RGB(50, 100, 200), kWhite}},
        {"pressed", 0, 0, 0, ODS_SELECTED,
         {kCaption, RGB(255, 0, 0), kHighlight, RGB(255, 127, 127), RGB(50, 100, 200), kWhite}},
        {"checked", 0, 0, 1, 0,
         {kCaption, RGB(255, 0, 0), kHighlight, RGB(255, 127, 127), RGB(50, 100, 200), kWhite}},
        {"checked and hot", 0, 1, 1, 0,
         {kCaptionUp, RGB(255, 0, 0), kHighlight, RGB(255, 127, 127), RGB(50, 100, 200), kWhite}},
        {"disabled", 0, 0, 0, ODS_DISABLED,
         {kFace, RGB(170, 170, 170), kFace, RGB(204, 204, 204), RGB(186, 186, 186), kWhite}},
        {"second image", 1, 0, 0, 0,
         {kFace, RGB(0, 0, 255), RGB(0, 0, 255), RGB(0, 0, 255), RGB(0, 0, 255), kWhite}},
    };
    for (const auto& c : cases) {
        int answer = -1;
        EXPECT_EQ(Draw(c.image, c.hot, c.checked, c.state, &answer), c.expected) << c.name;
        EXPECT_EQ(answer, 1) << c.name;
    }
}

TEST_F(StripDrawing, AnImageOutsideTheStripOrAMissingStripDrawsTheFrameOnly)
{
    // The four image rows show the bare face and the corner stays white: the background is still
    // painted when the image is not. The return value 0 is what tells the caller that no image was
    // drawn. The strip holds images 0 and 1, so 2 is the first index past its end.
    const std::vector<COLORREF> frameOnly{kFace, kFace, kFace, kFace, kFace, RGB(255, 255, 255)};
    for (int image : {2, -1}) {
        int answer = -1;
        EXPECT_EQ(Draw(image, 0, 0, 0, &answer), frameOnly) << image;
        EXPECT_EQ(answer, 0) << image;
    }
    int answer = -1;
    EXPECT_EQ(Draw(0, 0, 0, 0, &answer, 999), frameOnly);
    EXPECT_EQ(answer, 0);
    // A strip that could not be read does not stand in for a real one.
    EXPECT_EQ(Draw(1, 0, 0, 0, &answer)[1], RGB(0, 0, 255));
    EXPECT_EQ(answer, 1);
}

// --- Hover buttons and their tooltip ----------------------------------------

class HoverButtons : public qvtest::DialogHelperTest {
protected:
    // The module is initialised first, with the instance that holds the resources; the button call
    // after it passes only ids, so its strip and tooltip string must come from that instance.
    void SetUp() override
    {
        DialogHelperTest::SetUp();
        ASSERT_EQ(InitCustomButtonModule(resources_, dialog_), 1);
        button_ = Item(qvtest::kStripButton);
        ASSERT_EQ(InitCustomButtonEx(dialog_, qvtest::kStripButton, qvtest::kButtonStrip, qvtest::kOpenTheFile), 1);
    }
    // Reads the state from the record that button setup hangs on the window's user data. Without a
    // record it answers 0xFF, which matches neither the 0 nor the 1 the tests expect.
    BYTE Hot() const
    {
        auto* record = reinterpret_cast<const HoverButtonRecord*>(GetWindowLongPtrW(button_, GWLP_USERDATA));
        return record ? record->hot : 0xFF;
    }
    // Finds the first top-level window of the tooltip class, which is enough because the buttons
    // are meant to share a single tooltip.
    static HWND Tooltip() { return FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); }
    // Asks for the update region without erasing it, so the check does not use up the repaint it
    // looks for.
    bool Invalidated() const
    {
        RECT r{};
        return GetUpdateRect(button_, &r, FALSE) != FALSE;
    }
    HWND button_ = nullptr;
};

TEST_F(HoverButtons, HotAfterHoverAndPlainAfterLeaveRepaintedEachTime)
{
    auto* record = reinterpret_cast<const HoverButtonRecord*>(GetWindowLongPtrW(button_, GWLP_USERDATA));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->bitmapId, qvtest::kButtonStrip);
    EXPECT_EQ(Hot(), 0);
    // Runs the outstanding paint first, so that the update region found after the hover message
    // comes from that message. The same is done before the leave message.
    RunPending();
    SendMessageW(button_, WM_MOUSEHOVER, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(Hot(), 1);
    EXPECT_TRUE(Invalidated());
    RunPending();
    SendMessageW(button_, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Hot(), 0);
    EXPECT_TRUE(Invalidated());

    // The owner draws the state it reads from the record.
    std::vector<BYTE> drawnHot;
    // Called for each owner-draw request the dialog hears. It notes the hot state at paint time,
    // so the test can tell that the last repaint came after the state had changed back.
    Heard().draw = [&](const DRAWITEMSTRUCT& item) {
        drawnHot.push_back(Hot());
        DrawButtonBitmap(&item, qvtest::kButtonStrip, 1, Hot(), 0, COLOR_BTNFACE);
    };
    RunPending();
    // Up to here the messages were sent by hand; now the pointer itself moves, so the control has
    // to ask for and receive its own hover and leave notices.
    MoveTo(button_, 5, 5);
    RunPending();
    EXPECT_EQ(Hot(), 1) << "the pointer came over it";
    // Pixel (1, 1) lies on the frame, which is the caption colour when hot and the face colour
    // when plain, whichever image is drawn.
    EXPECT_EQ(PixelAt(button_, 1, 1), kCaption) << "drawn hot";
    MoveTo(dialog_, 5, 5);
    RunPending();
    EXPECT_EQ(Hot(), 0) << "the pointer left it";
    EXPECT_EQ(PixelAt(button_, 1, 1), kFace);
    ASSERT_FALSE(drawnHot.empty());
    EXPECT_EQ(drawnHot.back(), 0);
}

// Follows the tool count of one tooltip window: 1 after the fixture's button, 2 with a second
// button, still 2 after that button is set up again or given a new text, and 1 once it is
// destroyed. The instance is never passed along with a string id here, so the text shown must come
// from the one given to the module at setup.
TEST_F(HoverButtons, TheSharedTooltipShowsTheStringOfTheKeptInstance)
{
    HWND tip = Tooltip();
    ASSERT_NE(tip, nullptr);
    EXPECT_NE(GetWindowLongPtrW(tip, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    // A second button shares the same tooltip window.
    HWND other = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 20, 20, dialog_,
                                 nullptr, nullptr, nullptr);
    ASSERT_EQ(InitCustomButton(other, qvtest::kButtonStrip, qvtest::kOpenTheFile), 1);
    EXPECT_EQ(Tooltip(), tip);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);

    MoveTo(button_, 5, 5);
    const UINT initial = static_cast<UINT>(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
    // The tooltip appears only after its own initial delay, so the wait is read from the control,
    // with 100 ms on top, rather than fixed.
    qvtest::Wait(initial + 100);
    ASSERT_TRUE(IsWindowVisible(tip));
    WCHAR text[64] = {};
    GetWindowTextW(tip, text, 64);
    EXPECT_EQ(std::u16string(text), u"Open the file");
    MoveTo(dialog_, 300, 5);
    qvtest::Wait(200);
    EXPECT_FALSE(IsWindowVisible(tip));

    // No new tooltip for a negative string id; a new text replaces the tool.
    ASSERT_EQ(InitCustomButton(other, qvtest::kButtonStrip, -1), 1);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    ASSERT_EQ(AddToolTipButton(other, qvtest::kOpenTheFile), 1);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    DestroyWindow(other);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1) << "a destroyed button leaves the tooltip";
}

// --- The digit-mask edit --------------------------------------------------

class MaskedEdits : public qvtest::DialogHelperTest {
protected:
    // Focus is parked on another edit, because putting the mask into an empty edit depends on a
    // real change of focus. Focus() would cause none if the masked edit already had it.
    void SetUp() override
    {
        DialogHelperTest::SetUp();
        edit_ = Item(qvtest::kMaskedEdit);
        ASSERT_EQ(CreateMaskedControl(dialog_, qvtest::kMaskedEdit, u"dd/mm/yyyy", u'/'), 1);
        SetFocus(Item(qvtest::kFirstEdit));
    }
    std::u16string Text() const
    {
        WCHAR text[64] = {};
        GetWindowTextW(edit_, text, 64);
        return text;
    }
    std::pair<int, int> Selection() const
    {
        DWORD start = 0, end = 0;
        SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {static_cast<int>(start), static_cast<int>(end)};
    }
    void Focus()
    {
        SetFocus(edit_);
        RunPending();
    }
    // Goes through the host's keyboard input and the message loop, so characters reach whichever
    // window has the focus. Callers give the edit the focus first.
    void Type(const char16_t* text)
    {
        QvHostTypeText(text);
        RunPending();
    }
    void Press(UINT key)
    {
        QvHostPressKey(key, 0);
        RunPending();
    }
    void Caret(int at) { SendMessageW(edit_, EM_SETSEL, at, at); }
    HWND edit_ = nullptr;
};

TEST_F(MaskedEdits, TypedDigitsFillThePlaceholdersAndSkipTheSeparator)
{
    // Traced: 1 and 2 fill dd, the 3 jumps over the separator at index 2 and lands at index 3, and
    // the caret ends at 4. Although the whole text was selected, typing over it leaves the rest of
    // the mask in place instead of deleting it.
    Focus();
    EXPECT_EQ(Text(), u"dd/mm/yyyy") << "an empty edit shows its mask";
    EXPECT_EQ(Selection(), std::make_pair(0, 10)) << "all of it selected";
    Type(u"123");
    EXPECT_EQ(Text(), u"12/3m/yyyy");
    EXPECT_EQ(Selection(), std::make_pair(4, 4));
    Type(u"x-! ");
    EXPECT_EQ(Text(), u"12/3m/yyyy") << "no other character is taken";
    EXPECT_EQ(Selection(), std::make_pair(4, 4));
}

TEST_F(MaskedEdits, KeysStepAndEditInsideTheGroups)
{
    // Up and down treat the group under the caret as one number: with the caret at 0, 09 becomes
    // 10. They wrap within the group, 99 to 00, and leave the neighbours alone. Deleting restores
    // the mask character at each digit's position and keeps separators, so clearing 1 to 4 of
    // 12/05/2024 gives 1d/m5/2024. The text never gets shorter.
    const struct {
        const char* name;
        const char16_t* start;
        int selStart, selEnd;
        UINT key;
        const char16_t* expected;
        std::pair<int, int> selection;
    } cases[] = {
        {"up carries", u"09/05/2024", 0, 0, VK_UP, u"10/05/2024", {0, 0}},
        {"up wraps in the group", u"99/05/2024", 1, 1, VK_UP, u"00/05/2024", {1, 1}},
        {"down borrows", u"10/05/2024", 0, 0, VK_DOWN, u"09/05/2024", {0, 0}},
        {"down wraps", u"00/05/2024", 0, 0, VK_DOWN, u"99/05/2024", {0, 0}},
        {"up at the year's last digit", u"12/05/2029", 6, 6, VK_UP, u"12/05/2030", {6, 6}},
        {"up at the end does nothing", u"12/05/2024", 10, 10, VK_UP, u"12/05/2024", {10, 10}},
        {"delete puts the mask back", u"12/05/2024", 3, 5, VK_DELETE, u"12/mm/2024", {3, 3}},
        {"delete across a separator", u"12/05/2024", 1, 4, VK_DELETE, u"1d/m5/2024", {1, 1}},
        {"backspace steps back over the separator", u"12/05/2024", 3, 3, VK_BACK, u"1d/05/2024", {1, 1}},
        {"backspace over a selection", u"12/05/2024", 6, 10, VK_BACK, u"12/05/yyyy", {6, 6}},
        {"right skips the separator", u"12/05/2024", 1, 1, VK_RIGHT, u"12/05/2024", {3, 3}},
        {"left skips the separator", u"12/05/2024", 3, 3, VK_LEFT, u"12/05/2024", {1, 1}},
        {"end", u"12/05/2024", 2, 2, VK_END, u"12/05/2024", {10, 10}},
        {"home", u"12/05/2024", 7, 7, VK_HOME, u"12/05/2024", {0, 0}},
    };
    Focus();
    for (const auto& c : cases) {
        SetWindowTextW(edit_, c.start);
        // The caret is where a click leaves it.
        SendMessageW(edit_, EM_SETSEL, c.selStart, c.selEnd);
        SendMessageW(edit_, WM_LBUTTONUP, 0, 0);
        // Set again after the button message, so the key starts from the case's own range even if
        // that message moved the caret.
        SendMessageW(edit_, EM_SETSEL, c.selStart, c.selEnd);
        Press(c.key);
        EXPECT_EQ(Text(), c.expected) << c.name;
        EXPECT_EQ(Selection(), c.selection) << c.name;
    }
}

TEST_F(MaskedEdits, ADoubleClickSelectsTheGroupOrEverything)
{
    Focus();
    SetWindowTextW(edit_, u"12/05/2024");
    // Also drops the selection that gaining the focus made, since the first double click must find
    // none in order to pick just the group.
    Caret(4);
    // The pointer over the "5": which character lies there is the edit's.
    const LRESULT fromPos = SendMessageW(edit_, EM_POSFROMCHAR, 4, 0);
    // The message answers with the character's top left corner, x in the low word and y in the
    // high word. The small offset puts the point inside the character.
    const LPARAM at = MAKELPARAM(LOWORD(fromPos) + 1, HIWORD(fromPos) + 2);
    SendMessageW(edit_, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    // Index 4 lies in the month group, which covers 3 to 5 with the end exclusive.
    EXPECT_EQ(Selection(), std::make_pair(3, 5));
    SendMessageW(edit_, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    EXPECT_EQ(Selection(), std::make_pair(0, 10)) << "with a selection, everything";
}

// The mask is only a prompt: if nothing was typed, losing the focus clears it, so a reader of the
// text sees an empty field rather than dd/mm/yyyy. One digit is enough to keep the whole text,
// placeholders included.
TEST_F(MaskedEdits, LeavingWithTheBareMaskEmptiesTheEdit)
{
    Focus();
    ASSERT_EQ(Text(), u"dd/mm/yyyy");
    SetFocus(Item(qvtest::kFirstEdit));
    RunPending();
    EXPECT_EQ(Text(), u"");
    Focus();
    Type(u"3");
    SetFocus(Item(qvtest::kFirstEdit));
    RunPending();
    EXPECT_EQ(Text(), u"3d/mm/yyyy") << "a started entry stays";
}

// The block is movable memory with room for the terminator, as the clipboard requires. It is not
// freed here because the system owns it once SetClipboardData has taken it. A failed assertion
// leaves only this helper, not the calling test.
void PutOnClipboard(HWND owner, const std::u16string& text)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(char16_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

TEST_F(MaskedEdits, TextSetOrPastedIsReadUpTo31UnitsAndOnlyItsDigitsAreTaken)
{
    // Set text is matched by position: a digit stays where it stands, and anything else gives way
    // to the mask character there, so 1a/0b becomes 1d/0m. Past the mask's 10 characters other
    // characters are dropped and digits close up, which leaves 77 at the end. Forty sevens are cut
    // to 31 and even take the separators' places.
    const struct {
        const char* name;
        std::u16string set;
        std::u16string shown;
    } cases[] = {
        {"other separators", u"12-05-2024", u"12/05/2024"},
        {"letters", u"1a/0b/20c4", u"1d/0m/20y4"},
        {"past the mask", u"12/05/2024 and more 77", u"12/05/202477"},
        {"40 digits", std::u16string(40, u'7'), std::u16string(31, u'7')},
        {"empty", u"", u""},
    };
    for (const auto& c : cases) {
        SetWindowTextW(edit_, c.set.c_str());
        EXPECT_EQ(Text(), c.shown) << c.name;
    }

    Focus();
    // Emptying the edit and then leaving and entering it again brings the bare mask back for the
    // paste.
    SetWindowTextW(edit_, u"");
    SetFocus(Item(qvtest::kFirstEdit));
    Focus();
    // The 9 stands behind 45 other units, beyond the 31 that are read, so only 3, 1 and 0 arrive.
    // The second paste goes on from the caret with the same three digits and gives 31/03/10yy.
    PutOnClipboard(dialog_, u"3a1.0" + std::u16string(40, u'x') + u"9");
    SendMessageW(edit_, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), u"31/0m/yyyy") << "the digits of the first 31 units, typed";
    QvHostPressKey('V', MK_CONTROL);
    RunPending();
    EXPECT_EQ(Text(), u"31/03/10yy");
    SendMessageW(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"2-x7"));
    EXPECT_EQ(Text(), u"31/03/1027") << "a replaced selection takes the digits too";

    // A mask longer than the edit's capacity is cut.
    ASSERT_EQ(CreateMaskedControl(dialog_, qvtest::kMaskedEdit, std::u16string(40, u'#').c_str(), u'/'), 1);
    SetWindowTextW(edit_, u"");
    SetFocus(Item(qvtest::kFirstEdit));
    Focus();
    EXPECT_EQ(Text(), std::u16string(31, u'#'));
}

// Both the control's own key handling and plain typing must respect the read-only style. The text
// is set beforehand and has to come through unchanged.
TEST_F(MaskedEdits, AReadOnlyEditIsLeftToItself)
{
    SetWindowTextW(edit_, u"12/05/2024");
    SendMessageW(edit_, EM_SETREADONLY, TRUE, 0);
    Focus();
    Caret(0);
    Press(VK_UP);
    Type(u"9");
    EXPECT_EQ(Text(), u"12/05/2024");
}

// --- The hyperlink label ----------------------------------------------------

class Links : public qvtest::DialogHelperTest {
protected:
    // The opener writes to a temporary name and then renames it within the same folder, so the
    // record never exists half written and Opened() may read it as soon as it appears. The script
    // needs the execute bit, and the environment variable is set before any click.
    void SetUp() override
    {
        DialogHelperTest::SetUp();
        folder_ = qvtest::ConfigFolder() + "/open";
        record_ = folder_ + "/opened.txt";
        // A stand-in for the desktop's opener: it writes down its arguments,
        // one a line.
        const std::string opener =
            qvtest::WriteFile(folder_ + "/opener.sh",
                              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                              "mv \"$0.tmp\" \"" + record_ + "\"\n");
        chmod(opener.c_str(), 0700);
        setenv("QV_OPENER", opener.c_str(), 1);
        link_ = Item(qvtest::kLink);
    }
    void TearDown() override
    {
        unsetenv("QV_OPENER");
        DialogHelperTest::TearDown();
    }
    // What the opener was given, once it has run; empty when it did not run.
    std::string Opened(int tries = 500)
    {
        for (int i = 0; i < tries; ++i) {
            if (access(record_.c_str(), F_OK) == 0) {
                const std::string got = qvtest::ReadFile(record_);
                unlink(record_.c_str());
                return got;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }
    // Whether the control shows a pixel of the colour (the underline is drawn
    // in the text's colour, unblended).
    bool Shows(COLORREF colour)
    {
        RECT r{};
        GetClientRect(link_, &r);
        RunPending();
        UpdateWindow(dialog_);
        UpdateWindow(link_);
        HDC dc = GetDC(link_);
        bool found = false;
        for (int y = 0; y < r.bottom && !found; ++y)
            for (int x = 0; x < r.right && !found; ++x) found = GetPixel(dc, x, y) == colour;
        ReleaseDC(link_, dc);
        return found;
    }
    // The extent of the control's text in its underlined font.
    SIZE TextSize()
    {
        HDC dc = GetDC(link_);
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(link_, WM_GETFONT, 0, 0)), sizeof font, &font);
        font.lfUnderline = TRUE;
        HFONT underlined = CreateFontIndirectW(&font);
        HGDIOBJ old = SelectObject(dc, underlined);
        WCHAR text[300] = {};
        GetWindowTextW(link_, text, 300);
        RECT r{0, 0, 0, 0};
        DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        DeleteObject(underlined);
        ReleaseDC(link_, dc);
        return SIZE{r.right, r.bottom};
    }
    SIZE Size()
    {
        RECT r{};
        GetClientRect(link_, &r);
        return SIZE{r.right, r.bottom};
    }
    std::string folder_, record_;
    HWND link_ = nullptr;
};

TEST_F(Links, AClickOpensTheAddressAndTheLinkIsVisitedAfterwards)
{
    // The address holds a space, a dollar expression and an ampersand, which a shell would split
    // or expand. The opener prints one line per argument, so a single unchanged line means it was
    // handed over whole.
    ASSERT_EQ(StaticToURLControl(dialog_, qvtest::kLink, u"https://example.org/a b?c=$(x)&d"), 1);
    const LONG_PTR style = GetWindowLongPtrW(link_, GWL_STYLE);
    EXPECT_EQ(style & WS_BORDER, 0);
    EXPECT_NE(style & WS_TABSTOP, 0) << "focusable";
    EXPECT_NE(style & SS_NOTIFY, 0);
    const SIZE text = TextSize();
    EXPECT_EQ(Size().cx, text.cx + 2) << "fitted, with room for the focus rectangle";
    EXPECT_EQ(Size().cy, text.cy + 2);
    // A COLORREF keeps blue in its high byte, so 0xFF0000 is blue and not red.
    EXPECT_TRUE(Shows(0xFF0000)) << "blue before";
    EXPECT_FALSE(Shows(0x800080));

    ClickAt(link_, 3, 3);
    EXPECT_EQ(Opened(), "https://example.org/a b?c=$(x)&d\n") << "one argument, as it stands";
    EXPECT_EQ(GetFocus(), link_);
    EXPECT_TRUE(Shows(0x800080)) << "purple after";
    EXPECT_FALSE(Shows(0xFF0000));
    ASSERT_FALSE(Heard().commands.empty());
    EXPECT_EQ(Heard().commands.back(), std::make_pair(qvtest::kLink, static_cast<int>(STN_CLICKED)));

    Heard().commands.clear();
    // The key goes to the window with the focus, which the click gave to the link.
    QvHostPressKey(VK_SPACE, 0);
    RunPending();
    EXPECT_EQ(Opened(), "https://example.org/a b?c=$(x)&d\n") << "Space opens it too";
}

TEST_F(Links, WithoutAnAddressTheDialogStillHearsTheClick)
{
    ASSERT_EQ(urlctrl_set(link_, qvtest::kLink, u"", nullptr, nullptr, 0), 1);
    ClickAt(link_, 3, 3);
    ASSERT_EQ(Heard().commands.size(), 1u);
    EXPECT_EQ(Heard().commands[0], std::make_pair(qvtest::kLink, static_cast<int>(STN_CLICKED)));
    // Thirty tries give the opener about 300 ms to show up before its absence counts.
    EXPECT_EQ(Opened(30), "") << "nothing opened";
    EXPECT_EQ(GetWindowLongPtrW(link_, GWL_STYLE) & WS_TABSTOP, 0) << "not focusable";
}

TEST_F(Links, ColoursCursorFittingAndALongAddress)
{
    const COLORREF link = RGB(0, 128, 0), visited = RGB(128, 0, 0);
    // The address has 20 + 300 = 320 units, well over the limit of URLCTRL_MAX_URL.
    const std::u16string longAddress = u"https://example.org/" + std::u16string(300, u'a');
    ASSERT_EQ(urlctrl_set(link_, qvtest::kLink, longAddress.c_str(), &link, &visited, URLCTRL_FIT), 1);
    EXPECT_TRUE(Shows(link));
    EXPECT_EQ(Size().cx, TextSize().cx) << "fitted without the focus room";
    SetWindowTextW(link_, u"A much longer text for the link");
    EXPECT_EQ(Size().cx, TextSize().cx) << "fitted again when the text changes";

    SendMessageW(link_, WM_SETCURSOR, reinterpret_cast<WPARAM>(link_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    // A static control without SS_NOTIFY normally answers HTTRANSPARENT, which would pass the
    // mouse on to the dialog.
    EXPECT_EQ(SendMessageW(link_, WM_NCHITTEST, 0, 0), HTCLIENT);

    ClickAt(link_, 3, 3);
    const std::string opened = Opened();
    // The one unit above the limit is the line feed the opener prints after its argument.
    EXPECT_EQ(opened.size(), static_cast<size_t>(URLCTRL_MAX_URL) + 1) << "cut to 259 units";
    EXPECT_TRUE(Shows(visited));
    EnableWindow(link_, FALSE);
    EXPECT_TRUE(Shows(0xB18484)) << "greyed when disabled";
    EXPECT_FALSE(Shows(visited));
}

// A press captures the mouse, so the release reaches the link even with the pointer elsewhere. The
// link must then give up the capture and compare the position before it opens anything.
TEST_F(Links, ReleasingOutsideTheLinkOpensNothing)
{
    ASSERT_EQ(StaticToURLControl(dialog_, qvtest::kLink, u"https://example.org"), 1);
    const POINT inside = ScreenPoint(link_, 3, 3);
    QvHostMouseMove(inside.x, inside.y);
    QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
    RunPending();
    EXPECT_EQ(GetCapture(), link_);
    const POINT outside = ScreenPoint(dialog_, 5, 150);
    QvHostMouseMove(outside.x, outside.y);
    QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
    RunPending();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Opened(30), "");
}

// --- All of them in one dialog ---------------------------------------------

INT_PTR CALLBACK PlainPage(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class DialogPicture : public qvtest::DialogHelperTest {};

// Puts the helpers together in one dialog and compares the result with a stored picture, which
// catches faults in how they overlap or paint over each other.
TEST_F(DialogPicture, HeadingsLinkMaskTabPageGripAndAHotButton)
{
    Heard().headings = true;
    Heard().draw = [](const DRAWITEMSTRUCT& item) {
        // The button may be painted before its setup has attached a record; it is then drawn
        // plain.
        auto* record = reinterpret_cast<const HoverButtonRecord*>(GetWindowLongPtrW(item.hwndItem, GWLP_USERDATA));
        DrawButtonBitmap(&item, qvtest::kButtonStrip, 0, record ? record->hot : 0, 0, COLOR_BTNFACE);
    };
    HWND tabs = Item(qvtest::kTabs);
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = const_cast<LPWSTR>(u"General");
    SendMessageW(tabs, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tab));
    HWND page = CreateTabbedDialog(dialog_, resources_, MAKEINTRESOURCEW(qvtest::kPageDialog), qvtest::kTabs,
                                   PlainPage);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(InitDialogTab(0, page, tabs, 1), 1);
    ShowWindow(page, SW_SHOW);
    ASSERT_NE(CreateDialogResizer(resources_, dialog_, 8564), nullptr);
    ASSERT_EQ(StaticToURLControl(dialog_, qvtest::kLink, u"https://example.org"), 1);
    ASSERT_EQ(CreateMaskedControl(dialog_, qvtest::kMaskedEdit, u"dd/mm/yyyy", u'/'), 1);
    SetFocus(Item(qvtest::kMaskedEdit));
    // Fills day and month and leaves the year as placeholders, 17/05/yyyy, so the picture shows
    // both.
    QvHostTypeText(u"1705");
    ASSERT_EQ(InitCustomButtonEx(dialog_, qvtest::kStripButton, qvtest::kButtonStrip, -1), 1);
    MoveTo(Item(qvtest::kStripButton), 5, 5);
    // Repaints the dialog and its children at the end, so that nothing drawn during the setup
    // steps remains in the picture.
    RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    RunPending();
    qvtest::ExpectWindowMatchesReference(dialog_, std::string(QV_TEST_DATA_DIR) + "/dialog_helpers.png");
}

} // namespace
