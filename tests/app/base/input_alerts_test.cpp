/*
 * Checks the balloon alerts raised for a dialog control: which string a message number selects,
 * how the text is loaded and wrapped, where the balloon appears, its shape and title, and where
 * the focus goes on closing. The fixture gives the alert code the addresses of its own library
 * handle and language number, so a test switches language by assigning a member. It also builds a
 * dialog with two edit controls and puts the focus on the second. Text tests call LoadAlertText
 * directly, while balloon tests judge the returned window by its title, rectangle and region.
 */
#include "app/base/input_alerts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/base/ui_strings.h"
#include "platform/core.h"
#include "platform/gdi.h"
#include "platform/host.h"
#include "platform/user.h"
#include "support/startup.h"

namespace {

constexpr int32_t kEditId = 101;
constexpr int32_t kOtherId = 102;
// Message numbers above the table are string ids of the test bundle.
constexpr int32_t kLetters = 3001;   // "a b c ... z" twice
constexpr int32_t kSentence = 3002;  // English words, with trailing spaces
constexpr int32_t kJapanese = 3003;
constexpr int32_t kMarkBeforeBreak = 3004;  // 37 letters, e and U+0301, a space, "next"

class InputAlerts : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string_view path = QV_ALERT_TEST_STRINGS;
        // Each byte of the path becomes one UTF-16 unit, which is correct only while the path is
        // plain ASCII.
        const std::u16string wide(path.begin(), path.end());
        library_ = LoadLibraryW(wide.c_str());
        ASSERT_NE(library_, nullptr);
        SetUiStringLibrarySource(&library_);
        // The address is handed over, not the value, so a later assignment to language_ takes
        // effect at the next load without another call. TearDown withdraws the pointer before the
        // fixture object goes.
        SetInterfaceLanguageSource(&language_);
        InitMyLib2(GetModuleHandleW(nullptr));
        QvHostSetScreen(1024, 768, 96);
        dialog_ = CreateWindowExW(0, u"STATIC", u"Dialog", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        edit_ = MakeEdit(kEditId, 30);
        other_ = MakeEdit(kOtherId, 90);
        // The focus starts away from kEditId, so the closing tests can tell whether the alert
        // moved it there.
        SetFocus(other_);
        QvHostRunPending();
    }
    void TearDown() override
    {
        DestroyWindow(dialog_);
        SetInterfaceLanguageSource(nullptr);
    }

    // Needs dialog_ to exist already, and the control is destroyed along with it. For a child
    // window the menu parameter carries the control id, hence the cast.
    HWND MakeEdit(int32_t id, int y)
    {
        return CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 20, y, 120, 24, dialog_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    // Loads the string with wrapping on and splits it at each carriage return. The list starts
    // with one empty line, so a text without breaks gives one line, and a break at the very end
    // would show up as an empty last line.
    std::vector<std::u16string> WrappedLines(int32_t id)
    {
        FixedArray<WCHAR, kAlertTextCapacity> text;
        LoadAlertText(static_cast<uint32_t>(id), text, true);
        std::vector<std::u16string> lines(1);
        for (char16_t c : text.view()) {
            if (c == u'\r') lines.emplace_back();
            else lines.back() += c;
        }
        return lines;
    }

    // Holds up to 63 units and the terminator. The zeroed buffer makes a window without a title
    // give an empty string.
    static std::u16string Title(HWND balloon)
    {
        WCHAR title[64] = {};
        GetWindowTextW(balloon, title, 64);
        return title;
    }

    // The plain box's region reaches the left edge below the pointer's span.
    static bool IsPlainBox(HWND balloon)
    {
        // GetWindowRgn copies into a region that must already exist, hence the empty one, which
        // remains this function's to delete.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        GetWindowRgn(balloon, region);
        const bool plain = PtInRegion(region, 2, 40);
        DeleteObject(region);
        return plain;
    }

    HMODULE library_ = nullptr;
    int32_t language_ = 1;
    HWND dialog_ = nullptr;
    HWND edit_ = nullptr;
    HWND other_ = nullptr;
};

// The program's table of message numbers and string ids, as runs.
struct TableRun {
    // Both ends belong to the run.
    int32_t first, last;
    // String id of the first number; the following numbers count up from it. Zero means that no
    // number of the run has a text.
    uint32_t firstId;
};
// The runs do not overlap, so their order here is free. Numbers in the gaps, such as 1, 6 or 263,
// are their own string ids, and two numbers may share a string, as 267 and 272 do with 906.
const TableRun kTable[] = {
    {0, 0, 815},     {3, 5, 874},     {7, 7, 817},     {8, 8, 802},     {9, 9, 888},     {11, 11, 940},
    {12, 12, 803},   {20, 22, 806},   {23, 23, 820},   {24, 24, 889},   {25, 25, 805},   {26, 26, 804},
    {28, 28, 816},   {30, 30, 814},   {36, 36, 0},     {40, 40, 0},     {37, 37, 823},   {38, 39, 872},
    {101, 103, 810}, {105, 106, 821}, {107, 108, 886}, {109, 109, 907}, {110, 110, 941}, {201, 218, 827},
    {219, 219, 933}, {220, 236, 845}, {237, 237, 891}, {238, 240, 824}, {241, 248, 862}, {249, 257, 877},
    {258, 259, 892}, {260, 262, 897}, {264, 266, 902}, {267, 267, 906}, {268, 269, 908}, {272, 272, 906},
    {273, 273, 912}, {274, 276, 934}, {280, 285, 913}, {286, 286, 921}, {288, 288, 932}, {289, 290, 937},
    {291, 291, 2667}, {292, 292, 2725}, {293, 300, 2926}, {301, 302, 2963},
};

TEST(AlertMessageStringId, FollowsTheTableAndIsTheIdElsewhere)
{
    // Runs from below zero to well past 302, the last number in the table, so both edges and the
    // gaps are covered. A negative number is expected back as its unsigned 32-bit value.
    for (int32_t number = -5; number <= 400; ++number) {
        uint32_t expected = static_cast<uint32_t>(number);
        for (const TableRun& run : kTable)
            if (number >= run.first && number <= run.last)
                expected = run.firstId ? run.firstId + static_cast<uint32_t>(number - run.first) : 0;
        EXPECT_EQ(AlertMessageStringId(number), expected) << "message " << number;
    }
    EXPECT_EQ(AlertMessageStringId(20367), 20367u);
}

// An alert can end up without text in three ways: a table entry of 0 (36 and 40), an id the
// library lacks, or an empty string from the caller. In each case the result is null and not an
// empty balloon.
TEST_F(InputAlerts, MessagesWithoutTextShowNothing)
{
    EXPECT_EQ(AlertDialogItem(dialog_, kEditId, 36, 0), nullptr);
    EXPECT_EQ(AlertDialogItem(dialog_, kEditId, 40, 0), nullptr);
    EXPECT_EQ(AlertDialogItemEx(dialog_, kEditId, 36, -1), nullptr);
    EXPECT_EQ(AlertDialogItem(dialog_, kEditId, 4999, 0), nullptr);  // no such string
    EXPECT_EQ(AlertDialogItemWithText(dialog_, kEditId, WideView(u""), 0, 0), nullptr);
}

TEST_F(InputAlerts, NumbersAboveTheTableShowTheirOwnString)
{
    FixedArray<WCHAR, kAlertTextCapacity> text;
    LoadAlertText(AlertMessageStringId(500), text, false);
    EXPECT_EQ(text.view(), u"Five hundred");
    HWND balloon = AlertDialogItem(dialog_, kEditId, 500, 0);
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(Title(balloon), u"At control");
    // Message 3 goes through the table to string 874, unlike 500 above, which is its own id.
    LoadAlertText(AlertMessageStringId(3), text, false);
    EXPECT_EQ(text.view(), u"Message three");
}

TEST_F(InputAlerts, RowLimitFillsItsPlaceholder)
{
    FixedArray<WCHAR, kAlertTextCapacity> text;
    LoadAlertText(2914, text, false);
    EXPECT_EQ(text.view(), u"Rows up to 1048575");
    // Loaded with wrapping, yet it stays one line: its 26 units are fewer than the 39 that
    // language 1 allows here.
    LoadAlertText(20367, text, true);
    EXPECT_EQ(text.view(), u"Replications up to 1048575");
}

TEST_F(InputAlerts, WrapWidthFollowsTheInterfaceLanguage)
{
    // Letters and single spaces: a width of w gives full lines of w - 1
    // units when w is even (the break falls after a space, which goes) and
    // of w when it is odd (the space after the width stays, then goes).
    struct Case {
        // The numbers 0 and 99 give the same length as language 1.
        int32_t language;
        size_t lineLength;
    } const cases[] = {{1, 39}, {2, 19}, {3, 19}, {8, 19}, {9, 25}, {5, 39}, {14, 39}, {0, 39}, {99, 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language);
        language_ = c.language;
        const std::vector<std::u16string> lines = WrappedLines(kLetters);
        ASSERT_GE(lines.size(), 2u);
        // The last line is left out because it holds only the remainder and may be shorter.
        for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), c.lineLength) << i;
    }
}

TEST_F(InputAlerts, NoWrappedLineBeginsOrEndsWithASpace)
{
    for (int32_t language : {1, 8}) {
        SCOPED_TRACE(testing::Message() << "language " << language);
        language_ = language;
        const std::vector<std::u16string> lines = WrappedLines(kSentence);
        ASSERT_GE(lines.size(), 3u);
        std::u16string joined;
        for (const std::u16string& line : lines) {
            ASSERT_FALSE(line.empty());
            EXPECT_NE(line.front(), u' ');
            EXPECT_NE(line.back(), u' ');
            EXPECT_LE(line.size(), language == 8 ? 20u : 40u) << std::string(line.begin(), line.end());
            // Putting one space back at each break must restore the sentence, which shows that a
            // break replaces the space between two words and that the trailing spaces of the
            // string are gone.
            joined += (joined.empty() ? u"" : u" ") + line;
        }
        EXPECT_EQ(joined, u"The value must be a whole number between one and one hundred, without any decimals, "
                          u"and it must not be empty.");
    }
}

TEST_F(InputAlerts, JapaneseLinesHoldAtMostTwentyCharacters)
{
    language_ = 8;
    const std::vector<std::u16string> lines = WrappedLines(kJapanese);
    ASSERT_GE(lines.size(), 3u);
    std::u16string joined;
    for (const std::u16string& line : lines) {
        EXPECT_LE(line.size(), 20u);
        EXPECT_FALSE(line.empty());
        // Joined without a space, since here a break takes no character away.
        joined += line;
    }
    FixedArray<WCHAR, kAlertTextCapacity> plain;
    LoadAlertText(kJapanese, plain, false);
    EXPECT_EQ(joined, plain.view());  // nothing lost: the breaks only add
}

TEST_F(InputAlerts, ACombiningMarkBeforeABreakStays)
{
    // The wrap counts the mark with the space as white that ends the line;
    // only the space gives way to the break.
    const std::vector<std::u16string> lines = WrappedLines(kMarkBeforeBreak);
    // The first line keeps 37 + 2 = 39 units, because the mark is a unit of its own after the e.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::u16string(37, u'x') + u"e\u0301");
    EXPECT_EQ(lines[1], u"next");
}

TEST_F(InputAlerts, AtTheMouseCursorTheFocusStays)
{
    QvHostMouseMove(500, 400);
    QvHostRunPending();
    POINT cursor{};
    GetCursorPos(&cursor);
    HWND balloon = AlertDialogItem(dialog_, kEditId, 500, -1);
    ASSERT_NE(balloon, nullptr);
    RECT box{};
    GetWindowRect(balloon, &box);
    // The anchor -1 places the balloon by the pointer. The position is read back with
    // GetCursorPos, so the check does not depend on the host moving to exactly 500, 400.
    EXPECT_EQ(box.left, cursor.x + 16);
    // Four units higher than the context help box, whose top is at cursor.y - 8.
    EXPECT_EQ(box.top, cursor.y - 8 - 4);
    EXPECT_EQ(Title(balloon), u"Unanchored");
    QvHostRunPending();
    SendMessageW(balloon, WM_LBUTTONDOWN, 0, 0);
    QvHostRunPending();
    EXPECT_FALSE(IsWindow(balloon));
    // kEditId was named as the focus control, but with the anchor -1 closing does not move the
    // focus to it.
    EXPECT_NE(GetFocus(), edit_);
}

TEST_F(InputAlerts, ContextHelpIsWrappedWithoutTitle)
{
    QvHostMouseMove(500, 400);
    QvHostRunPending();
    HWND balloon = AlertDialogItemEx(dialog_, kEditId, kSentence, -1);
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(Title(balloon), u"");
    EXPECT_TRUE(IsPlainBox(balloon));
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT box{};
    GetWindowRect(balloon, &box);
    EXPECT_EQ(box.left, cursor.x + 16);
    EXPECT_EQ(box.top, cursor.y - 8);
}

TEST_F(InputAlerts, PlainBoxWheneverAnchorAndFocusDiffer)
{
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers, and the dialog
        // has to come in as an argument.
        HWND (*show)(HWND dialog);
        bool plain;
        const char16_t* title;
    } const cases[] = {
        {"anchor is the focus control", [](HWND d) { return AlertDialogItem(d, kEditId, 500, 0); }, false,
         u"At control"},
        {"anchor elsewhere", [](HWND d) { return AlertDialogItem(d, kEditId, 500, kOtherId); }, true, u"At control"},
        {"Ex at the focus control", [](HWND d) { return AlertDialogItemEx(d, kEditId, 500, 0); }, true,
         u"At control"},
        {"text at the focus control",
         [](HWND d) { return AlertDialogItemWithText(d, kEditId, WideView(u"Given"), 0, 0); }, false, u"At control"},
        {"text elsewhere",
         [](HWND d) { return AlertDialogItemWithText(d, kEditId, WideView(u"Given"), 0, kOtherId); }, true,
         u"At control"},
        {"text at the cursor",
         [](HWND d) { return AlertDialogItemWithText(d, kEditId, WideView(u"Given"), 0, -1); }, false,
         u"Given text"},
    };
    // An anchor of 0 stands for the focus control itself. The Ex call gives a plain box even then,
    // which is why it has a row of its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND balloon = c.show(dialog_);
        ASSERT_NE(balloon, nullptr);
        EXPECT_EQ(IsPlainBox(balloon), c.plain);
        EXPECT_EQ(Title(balloon), c.title);
        DestroyWindow(balloon);
    }
}

TEST_F(InputAlerts, ClosingGivesTheFocusToTheFocusControl)
{
    HWND balloon = AlertDialogItem(dialog_, kEditId, 500, kOtherId);
    ASSERT_NE(balloon, nullptr);
    QvHostRunPending();
    SendMessageW(balloon, WM_LBUTTONDOWN, 0, 0);
    QvHostRunPending();
    EXPECT_FALSE(IsWindow(balloon));
    // The balloon was anchored at kOtherId, where the focus also began, so only the alert can have
    // moved it to kEditId.
    EXPECT_EQ(GetFocus(), edit_);
}

} // namespace
