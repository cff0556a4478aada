// The notes window driven by messages on the headless host: a note opened
// in an MDI client, formatted through the toolbar's commands and the wheel,
// saved as text and RTF, and handed back to the note when it closes.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/messages.h"
#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/document/notes.h"
#include "app/base/office_loader.h"
#include "app/framework/notes_window.h"
#include "platform/office.h"
#include "platform/dialog_testing.h"
#include "platform/files.h"
#include "platform/richedit.h"
#include "platform/testing.h"
#include "platform/text.h"
#include "platform/user.h"
#include "support/memory.h"
#include "support/rich_edit_stream.h"
#include "tests/common/english_bundle.h"
#include "tests/common/command_output.h"
#include "word_paragraphs.h"

namespace {

// Texts of the message boxes met so far, oldest first. They sit at namespace scope because the
// dialog callback is a plain function, and SetUp empties them so that one test never counts
// another's boxes.
std::vector<std::u16string> g_boxes;
// Screen points at which the notes window asked for its context menu. The recorder installed in
// SetUp appends here instead of showing a menu.
std::vector<POINT> g_menus;

void LookAtBox(HWND box, void*)
{
    WCHAR buffer[1024] = {};
    // A message box keeps its text in a static control with the id 0xFFFF. The zeroed buffer keeps
    // the string terminated, and text beyond 1023 characters is cut.
    GetDlgItemTextW(box, 0xFFFF, buffer, 1024);
    g_boxes.push_back(buffer);
}
// Queues the answer to one message box, so it must run before the call that raises the box. The
// text is read before OK is pressed, because pressing closes the box. An answer that no box uses
// up makes TearDown's check fail.
void AnswerBox()
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(LookAtBox, nullptr);
    QvAnswerPress(IDOK);
}

// Returns the file's exact bytes, zeros and line ends included. A file that cannot be opened gives
// an empty string, not a failure.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before the caller goes on. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Builds the surroundings a notes window needs for each test: English strings, recording services,
// a frame with an MDI client, and a scratch folder. The helpers below reach the editor through the
// window's state, so they need a window that is still open.
class NotesWindow : public testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        // The source is given as the address of the member, which is why TearDown withdraws it
        // before the library is freed.
        SetUiStringLibrarySource(&english_);
        QvClearDialogAnswers();
        g_boxes.clear();
        g_menus.clear();
        NotesWindowServices services{};
        // The lambda captures nothing and writes to the global list, so it does not depend on the
        // fixture object.
        services.TrackNotesContextMenu = [](HWND, int32_t x, int32_t y) { g_menus.push_back({x, y}); };
        SetNotesWindowServices(services);
        frame_ = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                                 nullptr, nullptr, nullptr);
        // The MDICLIENT class expects this structure as its creation parameter. A zeroed one means
        // no window menu and child ids starting from 0.
        CLIENTCREATESTRUCT data{};
        client_ = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 880, 660,
                                  frame_, nullptr, nullptr, &data);
        SetDocumentMdiClient(client_);
        InitNotesModule();
        // The process id keeps test programs running side by side out of each other's files. The
        // closing slash lets a file name be appended directly.
        folder_ = testing::TempDir() + "notes_window_" + std::to_string(GetCurrentProcessId()) + "/";
        const std::u16string folder(folder_.begin(), folder_.end());
        // The result is ignored on purpose of reuse: later tests in the same process find the
        // folder already there, and the call then fails harmlessly.
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    void TearDown() override
    {
        // Notes close first, while their parent windows, services and strings still exist, since
        // closing a modified note stores its text and may raise an error box.
        CloseAllNotes();
        DestroyWindow(frame_);
        SetDocumentMdiClient(nullptr);
        SetNotesWindowServices({});
        // Repeated here because a failed ASSERT leaves a test before its own reset, and an armed
        // fault would then spoil the next test.
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvSetWriteAllPiece(0);
        // Must come before the queue is cleared, otherwise an expected box that never appeared
        // would go unnoticed.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u);
        QvClearDialogAnswers();
        SetUiStringLibrarySource(nullptr);
        if (english_) FreeLibrary(english_);
    }

    // A note of the text (8-bit, or RTF with rtf) shown in its window.
    HWND Open(const std::string& text, bool rtf, NotesItem*& note)
    {
        note = AddNotesItem(WideView(u"Note"));
        EXPECT_NE(note, nullptr);
        // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a
        // value, so the null case leaves by hand. Callers then stop at their own check of the
        // window.
        if (!note) return nullptr;
        // The text has to be in the note before the window is created, because creation loads it
        // into the editor.
        SetText(*note, text, rtf);
        // Starts from a clean flag, so a test that later finds it set knows the window did it.
        note->modified = false;
        return CreateRichTextWindow(client_, kNotesHelpTopic, note);
    }
    // Replaces the note's buffer: the old one is released, then a new one is allocated to hold the
    // bytes and their terminator.
    static void SetText(NotesItem& note, const std::string& text, bool rtf)
    {
        Deallocate(note.text);
        // The size counts the terminating zero, so "abc" gives 4 and an empty text gives 1. The
        // copy below relies on c_str() supplying that last byte.
        note.textSize = static_cast<uint32_t>(text.size() + 1);
        Allocate(note.text, static_cast<int32_t>(note.textSize));
        std::memcpy(note.text, text.c_str(), note.textSize);
        note.isRtf = rtf;
    }
    // The state is used without a null check, so the window must be a live notes window.
    static HWND Editor(HWND window) { return GetNotesWindowState(window)->editor; }
    static std::u16string Plain(HWND window)
    {
        std::u16string text;
        GetEditPlainText(Editor(window), text);
        return text;
    }
    // Positions count characters, with the end excluded: 1, 1 is a bare caret, and 0, -1 selects
    // everything.
    static void Select(HWND window, LONG from, LONG to)
    {
        CHARRANGE range{from, to};
        SendMessageW(Editor(window), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    }
    // Reads the format of the current selection. The values are meaningful only where the whole
    // selection shares them, so tests select uniform text first.
    static CHARFORMAT2W Format(HWND window)
    {
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        SendMessageW(Editor(window), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        return format;
    }
    // Sets the size directly in the editor, past the limits of the font step. Twips are twentieths
    // of a point, so 200 is 10 points.
    static void SetSize(HWND window, LONG twips)
    {
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        // Only the size is marked as valid, so bold, face and offset stay as they are.
        format.dwMask = CFM_SIZE;
        format.yHeight = twips;
        SendMessageW(Editor(window), EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    }
    // Callers keep the returned string in a variable, because the views and pointers they pass on
    // refer to its characters.
    std::u16string Path(const std::string& name) const
    {
        const std::string full = folder_ + name;
        return std::u16string(full.begin(), full.end());
    }
    // Gets the wording of an error by really showing it, so tests compare with the loaded strings
    // instead of a copy. It uses up its own answer and clears the list, so call it before queuing
    // the answer for the box under test.
    std::u16string ErrorText(uint32_t code)
    {
        AnswerBox();
        ShowErrorMessage(nullptr, code);
        std::u16string text = g_boxes.back();
        g_boxes.clear();
        return text;
    }

    HMODULE english_ = nullptr;
    HWND frame_ = nullptr;
    HWND client_ = nullptr;
    std::string folder_;
};

TEST_F(NotesWindow, OpensTheNoteWithItsStateAndAnswersAsKindNine)
{
    NotesItem* note = nullptr;
    HWND window = Open("{\\rtf1\\ansi first line\\par second}", true, note);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(note->window, window);
    const NotesWindowState* state = GetNotesWindowState(window);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->kind, kNotesWindowKind);
    EXPECT_EQ(state->helpTopic, kNotesHelpTopic);
    // No printer information: the width stays the default.
    EXPECT_EQ(state->pageTextWidth, kDefaultPageTextWidth);
    EXPECT_EQ(state->rulerHeight, GetRulerHeight());
    EXPECT_GT(state->rulerHeight, 0);
    // The RTF paragraph break comes back as CR LF in the plain text.
    EXPECT_EQ(Plain(window), u"first line\r\nsecond");
    EXPECT_EQ(SendMessageW(window, 0x8014, 0, 0), kNotesWindowKind);
    EXPECT_EQ(SendMessageW(window, 0x8025, 0, 0), 49);
    EXPECT_EQ(SendMessageW(window, 0x8029, 0, 0), 0);
    // Loading is no edit.
    EXPECT_FALSE(note->modified);
    // The editor sits below the ruler.
    RECT editor{};
    GetWindowRect(Editor(window), &editor);
    POINT corner{editor.left, editor.top};
    // Window rectangles are in screen coordinates, so the corner is converted before it is
    // compared with the ruler's height.
    ScreenToClient(window, &corner);
    EXPECT_EQ(corner.y, state->rulerHeight);
}

TEST_F(NotesWindow, APlainNoteFromADocumentShowsAsWindowText)
{
    NotesItem* note = nullptr;
    // The text is 8-bit: byte E9 must reach the editor as U+00E9. The space after it also ends the
    // hex escape.
    HWND window = Open("caf\xE9 au lait", false, note);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Plain(window), u"caf\u00E9 au lait");
}

TEST_F(NotesWindow, SelectionQueriesFollowTheSelection)
{
    NotesItem* note = nullptr;
    HWND window = Open("abc", false, note);
    ASSERT_NE(window, nullptr);
    // A caret without a selection leaves nothing to cut or delete, so both queries answer 0.
    Select(window, 1, 1);
    EXPECT_EQ(SendMessageW(window, 0x8020, 0, 0), 0); // cut
    EXPECT_EQ(SendMessageW(window, 0x8053, 0, 0), 0); // delete
    EXPECT_EQ(SendMessageW(window, 0x8024, 0, 0), 1); // select all possible
    // This goes to the editor itself, unlike the queries, which go to the notes window.
    SendMessageW(Editor(window), 0x8019, 0, 0);
    CHARRANGE range{};
    SendMessageW(Editor(window), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.cpMin, 0);
    // The range stops after the third character and leaves out the closing paragraph mark that
    // RichEdit keeps.
    EXPECT_EQ(range.cpMax, 3);
    EXPECT_EQ(SendMessageW(window, 0x8021, 0, 0), 1); // copy
}

TEST_F(NotesWindow, ClosingStoresTheEditedTextAndReopeningShowsItInPlace)
{
    NotesItem* note = nullptr;
    HWND window = Open("old", false, note);
    ASSERT_NE(window, nullptr);
    // A known size, looked for first in the note and then in the reopened window.
    MoveWindow(window, 30, 40, 500, 300, TRUE);
    Select(window, 0, -1);
    SendMessageW(Editor(window), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"new text"));
    EXPECT_TRUE(note->modified);
    EXPECT_EQ(Plain(window), u"new text");
    // Destroying the window is what stores the text. The note outlives it, so the checks below use
    // only the note.
    DestroyWindow(window);
    EXPECT_EQ(note->window, nullptr);
    EXPECT_TRUE(note->isRtf);
    ASSERT_NE(note->text, nullptr);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // RTF prefix.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(note->text)).rfind("{\\rtf", 0), 0u);
    // The stored size counts the terminator too, the same rule SetText follows.
    EXPECT_EQ(note->text[note->textSize - 1], 0);
    EXPECT_EQ(note->windowWidth, 500);
    EXPECT_EQ(note->windowHeight, 300);
    HWND again = CreateRichTextWindow(client_, kNotesHelpTopic, note);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Plain(again), u"new text");
    RECT outer{};
    GetWindowRect(again, &outer);
    EXPECT_EQ(outer.right - outer.left, 500);
    EXPECT_EQ(outer.bottom - outer.top, 300);
}

TEST_F(NotesWindow, AFailedStoreKeepsTheOldTextAndTheModifiedFlag)
{
    NotesItem* note = nullptr;
    HWND window = Open("{\\rtf1\\ansi kept}", true, note);
    ASSERT_NE(window, nullptr);
    // Fetched first, while no fault is armed and no other answer is queued.
    const std::u16string full = ErrorText(249);
    Select(window, 0, -1);
    SendMessageW(Editor(window), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"lost?"));
    // A copy, because a store may replace the buffer that the note points to.
    const std::string before(reinterpret_cast<char*>(note->text));
    AnswerBox();
    // The stream of the editor's RTF into its scratch file fails.
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    DestroyWindow(window);
    // Disarmed before the checks, so a failing ASSERT cannot leave the fault active.
    QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], full);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(note->text)), before);
    // The flag still marks the note as changed, although its window is gone and the pointer to it
    // is cleared.
    EXPECT_TRUE(note->modified);
    EXPECT_EQ(note->window, nullptr);
}

TEST_F(NotesWindow, StoreNowPutsTheTextIntoTheNoteOnlyWhenModified)
{
    NotesItem* note = nullptr;
    HWND window = Open("plain", false, note);
    ASSERT_NE(window, nullptr);
    // The note began as plain text and a store turns it into RTF, so isRtf shows whether a store
    // took place.
    SendMessageW(window, kNotesStoreTextMessage, 0, 0);
    EXPECT_FALSE(note->isRtf);
    // Set by hand: the flag alone decides, without any edit to the text.
    note->modified = true;
    SendMessageW(window, kNotesStoreTextMessage, 0, 0);
    EXPECT_TRUE(note->isRtf);
}

// A step is one point, 20 twips, and the limit is tested on the size before the step. So 21 may
// still shrink to 1 and 2560 may grow to 2580, while 20 and 2580 are refused and stay unchanged.
TEST_F(NotesWindow, FontStepsStopAtTheLimits)
{
    NotesItem* note = nullptr;
    HWND window = Open("abcdef", false, note);
    ASSERT_NE(window, nullptr);
    const HWND editor = Editor(window);
    struct Case {
        LONG twips;
        int32_t step;
        bool done;
        LONG after;
    };
    const Case cases[] = {
        {20, -1, false, 20},     // one point cannot get smaller
        {21, -1, true, 1},       // just above the lower limit
        {2560, 1, true, 2580},   // 128 points may grow once more
        {2580, 1, false, 2580},  // and then no more
        {2580, -1, true, 2560},  // shrinking from there is fine
        {200, 0, true, 200},     // a step of 0 counts as growing
    };
    for (const Case& c : cases) {
        // Each case selects everything and sets its own starting size, so the cases do not depend
        // on each other.
        Select(window, 0, -1);
        SetSize(window, c.twips);
        EXPECT_EQ(StepSelectionFontSize(editor, c.step), c.done) << c.twips << " " << c.step;
        EXPECT_EQ(Format(window).yHeight, c.after) << c.twips << " " << c.step;
    }
    // A selection of two sizes is refused either way.
    Select(window, 0, 3);
    SetSize(window, 200);
    Select(window, 3, 6);
    SetSize(window, 240);
    Select(window, 0, 6);
    EXPECT_FALSE(IsSelectionSizeUniform(editor));
    // The window's own query answers 0 as well while the sizes differ.
    EXPECT_EQ(SendMessageW(window, 0x803A, 0, 0), 0);
    EXPECT_FALSE(StepSelectionFontSize(editor, 1));
    EXPECT_FALSE(StepSelectionFontSize(editor, -1));
}

TEST_F(NotesWindow, ToolbarCommandsChangeTheSelection)
{
    NotesItem* note = nullptr;
    HWND window = Open("abcdef", false, note);
    ASSERT_NE(window, nullptr);
    // The selection stays put for the whole test, and every command below acts on it.
    Select(window, 0, 3);
    struct Case {
        uint32_t command;
        LPARAM value;
        DWORD effect;  // the effect bit expected, 0 for an offset case
        LONG offset;
    };
    // Each command is switched on and then off, so the next starts from plain text. Offsets are in
    // twips: -60 lowers the text by 3 points, 100 raises it by 5.
    const Case cases[] = {
        {kNotesFormatBold, 1, CFE_BOLD, 0},
        {kNotesFormatBold, 0, 0, 0},
        {kNotesFormatItalic, 1, CFE_ITALIC, 0},
        {kNotesFormatItalic, 0, 0, 0},
        {kNotesFormatUnderline, 1, CFE_UNDERLINE, 0},
        {kNotesFormatUnderline, 0, 0, 0},
        {kNotesFormatSubscript, 1, 0, -60},
        {kNotesFormatSubscript, 0, 0, 0},
        {kNotesFormatSuperscript, 1, 0, 100},
        {kNotesFormatSuperscript, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SendMessageW(window, 0x801E, c.command, c.value);
        const CHARFORMAT2W format = Format(window);
        // All three effects are compared together, so a leftover from an earlier command fails as
        // well as a missing one.
        EXPECT_EQ(format.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE), c.effect) << c.command;
        EXPECT_EQ(format.yOffset, c.offset) << c.command << " " << c.value;
    }
    // The command takes points and the format reports twips: 14 * 20 = 280.
    SendMessageW(window, 0x801E, kNotesFormatSize, 14);
    EXPECT_EQ(Format(window).yHeight, 280);
    // For the face name, the value carries a pointer to a UTF-16 string instead of a number.
    SendMessageW(window, 0x801E, kNotesFormatFaceName, reinterpret_cast<LPARAM>(u"Courier New"));
    EXPECT_EQ(std::u16string(Format(window).szFaceName), u"Courier New");
    SendMessageW(window, 0x801E, kNotesFormatCentre, 0);
    PARAFORMAT2 paragraph{};
    paragraph.cbSize = sizeof paragraph;
    SendMessageW(Editor(window), EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
    EXPECT_EQ(paragraph.wAlignment, PFA_CENTER);
    SendMessageW(window, 0x801E, kNotesFormatBullets, 1);
    SendMessageW(Editor(window), EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
    EXPECT_EQ(paragraph.wNumbering, PFN_BULLET);
    EXPECT_EQ(paragraph.dxOffset, 240);
    // Formatting alone counts as a change to the note; no text was edited here.
    EXPECT_TRUE(note->modified);
}

TEST_F(NotesWindow, ControlWheelZoomsAndOtherWheelsScroll)
{
    NotesItem* note = nullptr;
    HWND window = Open("abc", false, note);
    ASSERT_NE(window, nullptr);
    Select(window, 0, -1);
    SetSize(window, 200);
    struct Case {
        WORD keys;
        short delta;
        LONG after;
    };
    // The cases run in order on one selection: 200 grows to 220, the next notch brings it back to
    // 200, and the last two must leave it there. Shift held with Control already prevents the
    // zoom.
    const Case cases[] = {
        {MK_CONTROL, 120, 220},
        {MK_CONTROL, -120, 200},
        {MK_CONTROL | MK_SHIFT, 120, 200},
        {0, 120, 200},
    };
    for (const Case& c : cases) {
        // The cast keeps the bit pattern of a negative delta: -120 becomes 0xFF88 in the high
        // word, where the message expects it.
        EXPECT_EQ(SendMessageW(Editor(window), WM_MOUSEWHEEL, MAKEWPARAM(c.keys, static_cast<WORD>(c.delta)), 0), 0);
        EXPECT_EQ(Format(window).yHeight, c.after) << c.keys << " " << c.delta;
    }
}

TEST_F(NotesWindow, TheKeyboardContextMenuOpensBelowTheFirstSelectedCharacter)
{
    NotesItem* note = nullptr;
    HWND window = Open("abcdef", false, note);
    ASSERT_NE(window, nullptr);
    const NotesWindowState* state = GetNotesWindowState(window);
    Select(window, 2, 4);
    POINTL at{};
    // RichEdit writes the character's position to the point passed in wParam, in the editor's
    // coordinates.
    SendMessageW(Editor(window), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), 2);
    // A position of -1, -1 is how Windows marks a context menu asked for from the keyboard, so the
    // window has to choose the place itself.
    SendMessageW(Editor(window), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Editor(window)), MAKELPARAM(-1, -1));
    ASSERT_EQ(g_menus.size(), 1u);
    // Adding the ruler's height turns the editor's coordinates into the window's. The menu then
    // opens 4 pixels right of the character's position and 8 below it.
    POINT expected{at.x + 4, at.y + state->rulerHeight + 8};
    ClientToScreen(window, &expected);
    EXPECT_EQ(g_menus[0].x, expected.x);
    EXPECT_EQ(g_menus[0].y, expected.y);
    // The right button: at its point, below the ruler.
    SendMessageW(Editor(window), WM_RBUTTONDOWN, 0, MAKELPARAM(30, 12));
    ASSERT_EQ(g_menus.size(), 2u);
    // The click is also in the editor's coordinates, so it needs the ruler's height but no further
    // offset.
    POINT right{30, 12 + state->rulerHeight};
    ClientToScreen(window, &right);
    EXPECT_EQ(g_menus[1].x, right.x);
    EXPECT_EQ(g_menus[1].y, right.y);
}

TEST_F(NotesWindow, TextIsSavedAsUtf16WithoutMarkOrTerminator)
{
    NotesItem* note = nullptr;
    HWND window = Open("ab\xE9", false, note);
    ASSERT_NE(window, nullptr);
    const std::u16string path = Path("plain.txt");
    ASSERT_TRUE(WriteNotesFile(*GetNotesWindowState(window), WideView(path.c_str(), 260), kNotesFilterText));
    // The length is given because the text contains zero bytes. Three characters make six bytes,
    // low byte first, with neither a byte order mark before them nor a zero character after them.
    EXPECT_EQ(ReadBytes(folder_ + "plain.txt"), std::string("a\0b\0\xE9\0", 6));
}

TEST_F(NotesWindow, AnEmptyNoteSavedAsTextLeavesTheFileAlone)
{
    NotesItem* note = nullptr;
    HWND window = Open("", false, note);
    ASSERT_NE(window, nullptr);
    WriteBytes(folder_ + "kept.txt", "older content");
    const std::u16string path = Path("kept.txt");
    // Taken before the answer below is queued, since ErrorText uses up an answer of its own.
    const std::u16string nothing = ErrorText(259);
    AnswerBox();
    EXPECT_FALSE(WriteNotesFile(*GetNotesWindowState(window), WideView(path.c_str(), 260), kNotesFilterText));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], nothing);
    // The save gives up without emptying or replacing the file that was there.
    EXPECT_EQ(ReadBytes(folder_ + "kept.txt"), "older content");
}

TEST_F(NotesWindow, AWriteThatFailsPartWayKeepsTheOldFile)
{
    NotesItem* note = nullptr;
    HWND window = Open("some longer text that needs more than one piece", false, note);
    ASSERT_NE(window, nullptr);
    // Both formats must keep the promise. The old file is written afresh and one answer is queued
    // in each pass.
    for (uint32_t filter : {kNotesFilterText, kNotesFilterRtf}) {
        WriteBytes(folder_ + "old.out", "the old file");
        const std::u16string path = Path("old.out");
        // With pieces of 8 bytes the save needs several writes: the 47 characters take 94 bytes as
        // UTF-16. Failing the second call therefore stops it after some data has already been
        // written.
        QvSetWriteAllPiece(8);
        QvFailFileCall(QV_FAULT_WRITEFILE, 2);
        AnswerBox();
        EXPECT_FALSE(WriteNotesFile(*GetNotesWindowState(window), WideView(path.c_str(), 260), filter)) << filter;
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvSetWriteAllPiece(0);
        EXPECT_EQ(ReadBytes(folder_ + "old.out"), "the old file") << filter;
    }
}

TEST_F(NotesWindow, SavedRtfReadsBackToTheSamePlainText)
{
    NotesItem* note = nullptr;
    HWND window = Open("line one\r\nline two \xE9", false, note);
    ASSERT_NE(window, nullptr);
    Select(window, 0, 4);
    // Puts real formatting into the RTF, which must not alter the plain text read back.
    SendMessageW(window, 0x801E, kNotesFormatBold, 1);
    const std::u16string path = Path("note.rtf");
    ASSERT_TRUE(WriteNotesFile(*GetNotesWindowState(window), WideView(path.c_str(), 260), kNotesFilterRtf));
    const std::string rtf = ReadBytes(folder_ + "note.rtf");
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u);
    // A bare editor, independent of the notes window, so the file has to be readable without that
    // window's state. It is multiline to keep the line break.
    HWND reader = CreateWindowExW(0, MSFTEDIT_CLASS, u"", WS_CHILD | ES_MULTILINE, 0, 0, 300, 200, frame_, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(SetRichEditText(reader, rtf.data(), static_cast<INT>(rtf.size())), 1);
    std::u16string text;
    GetEditPlainText(reader, text);
    // Compared with the note's editor and with a literal, so the same loss on both sides would
    // still show.
    EXPECT_EQ(text, Plain(window));
    EXPECT_EQ(text, u"line one\r\nline two \u00E9");
    DestroyWindow(reader);
}

TEST_F(NotesWindow, PageTextWidthFollowsThePrintersPrintableWidth)
{
    static const QvTestPrinter printers[] = {{u"Notes A4", TRUE, FALSE, FALSE, 300, nullptr}};
    QvSetTestPrinters(printers, 1, 0);
    // The whole table is replaced, so the menu recorder from SetUp is not installed during this
    // test.
    NotesWindowServices services{};
    services.CreatePrinterInfoContext = [](HDC& context, bool) {
        context = CreateICW(nullptr, u"Notes A4", nullptr, nullptr);
        return context != nullptr;
    };
    SetNotesWindowServices(services);
    NotesItem* note = nullptr;
    HWND window = Open("text", false, note);
    ASSERT_NE(window, nullptr);
    // The margins are set after the window opened, so the width has to be fitted again. They are
    // in millimetres: 210 - 20 - 20 leaves 170.
    note->pageSetup.left = 20;
    note->pageSetup.right = 20;
    NotesWindowState* state = GetNotesWindowState(window);
    FitNotesToPageWidth(*state);
    HDC screen = GetDC(nullptr);
    // Read at run time, so the expected width follows the screen: at 96 dpi it is 170 * 96 / 25.4,
    // about 642.5 pixels. The tolerance of 2 allows for rounding.
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // 170 mm of an A4 page (210 mm) at the screen's resolution.
    EXPECT_NEAR(state->pageTextWidth, 170.0 * dpi / 25.4, 2.0);
    QvReleaseTestPrinters();
}

TEST_F(NotesWindow, SavedForWordTheDocumentHoldsTheNotesTextInOrder)
{
    NotesItem* note = nullptr;
    HWND window = Open("First paragraph\r\nSecond paragraph", false, note);
    ASSERT_NE(window, nullptr);
    const std::u16string docx = Path("note.docx");
    ASSERT_TRUE(SaveNotesToWord(WideView(docx.c_str(), 260), *GetNotesWindowState(window)));
    // The office library's own extractor opens the package here, so writer and reader come from
    // the same side.
    const auto extract = GetOfficeEntryPoints().extractFileFromPackage;
    ASSERT_NE(extract, nullptr);
    const std::u16string xml = Path("document.xml");
    // Takes the main document part out of the package into a file of its own; a result of 0 means
    // failure.
    ASSERT_NE(extract(docx.c_str(), u"word/document.xml", xml.c_str()), 0);
    const std::string body = ReadBytes(folder_ + "document.xml");
    // Each paragraph is sought as one unbroken string, so the test also needs its text not to be
    // split by markup.
    const size_t first = body.find("First paragraph");
    const size_t second = body.find("Second paragraph");
    ASSERT_NE(first, std::string::npos) << body;
    ASSERT_NE(second, std::string::npos) << body;
    EXPECT_LT(first, second);
    // Comes last, because the extractor used above was obtained through this library.
    FreeOfficeLibrary();
}

// The document of a note opens in an outside reader, Python's zip module,
// and its document part holds the note's paragraphs in order.
TEST_F(NotesWindow, ANoteSavedForWordOpensAsAZipPackageOutsideTheProgram)
{
    NotesItem* note = nullptr;
    HWND window = Open("Outside first\r\nOutside second", false, note);
    ASSERT_NE(window, nullptr);
    // This name differs from the other Word test's, as both tests share the folder when run in one
    // process.
    const std::u16string docx = Path("outside.docx");
    ASSERT_TRUE(SaveNotesToWord(WideView(docx.c_str(), 260), *GetNotesWindowState(window)));
    // The paragraphs in order, as LibreOffice read them from this export.
    EXPECT_EQ(framework_test::WordParagraphs(std::string(docx.begin(), docx.end())),
              framework_test::ReaderText("word_export_note.txt"));
    FreeOfficeLibrary();
}

} // namespace
