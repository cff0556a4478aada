// The information dialogs over a started program, driven through the
// dialog hook with the messages a user's typing, tabbing and clicks send:
// what each shows, what OK and Cancel do to the document's properties and
// its modified flag, where the focus leaves the selection, and how each
// looks.
#include "app/base/bounded_strings.h"
#include "app/base/program_version.h"
#include "app/document/document_file.h"
#include "app/document/modified_flags.h"
#include "app/shell/context_help.h"
#include "app/shell/information_dialogs.h"
#include "common/window_picture.h"
#include "lang/shell_ids.h"
#include "platform/controls.h"
#include "shell_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// Holds the step for the next answered dialog. QvAnswerCall takes a plain function and a void
// pointer, so a closure with captures has to wait here until RunInside fetches it. There is one
// slot, so one step can be pending at a time.
std::function<void(HWND)> g_inside;
void RunInside(HWND dialog, void*)
{
    // The step leaves the slot before it runs, so a step that itself calls AnswerWith for a
    // further dialog does not have its new closure overwritten. A moved-from std::function has an
    // unspecified value, hence the explicit nullptr.
    auto inside = std::move(g_inside);
    g_inside = nullptr;
    inside(dialog);
}
void AnswerWith(UINT templateId, std::function<void(HWND)> inside)
{
    // This has to come before the call that opens the dialog: the tests read what the step
    // captured as soon as the opening call returns.
    QvAnswerDialog(templateId);
    g_inside = std::move(inside);
    QvAnswerCall(RunInside, nullptr);
}

void Press(HWND dialog, int id)
{
    // The same message a real button sends its parent: the id in the low word, BN_CLICKED in the
    // high word and the button's handle in lParam. SendMessageW returns after the dialog has
    // handled it, so nothing needs to be pumped.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::u16string Text(HWND dialog, int id)
{
    // Room for 4095 characters and the terminator, well above the longest edit limit checked here,
    // 2047.
    WCHAR text[4096] = {};
    GetDlgItemTextW(dialog, id, text, 4096);
    return text;
}

// Tabbing or clicking into the edit, as the dialog manager does it.
void FocusItem(HWND dialog, int id)
{
    // With TRUE as lParam, wParam is the handle of the control to focus. Unlike a bare SetFocus,
    // this message also makes the dialog manager select an edit's whole text, which is the
    // behaviour the selection test depends on.
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

std::pair<DWORD, DWORD> Selection(HWND dialog, int id)
{
    DWORD start = 0, end = 0;
    // The positions come back through the two pointers as full DWORDs; the message's packed return
    // value has just 16 bits for each. The end is exclusive, so a fully selected "Title" reads as
    // {0, 5}.
    SendDlgItemMessageW(dialog, id, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                        reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

void TypeCharacter(HWND dialog, int id, WCHAR c)
{
    // The focus moves first, as it would for a user, and the character then replaces whatever
    // selection that leaves.
    FocusItem(dialog, id);
    SendDlgItemMessageW(dialog, id, WM_CHAR, c, 0);
}

using InformationDialogs = qvtest::StartedProgram;

TEST_F(InformationDialogs, PropertiesAreStoredOnlyOnOkAndOnlyAnEditMarksTheDocument)
{
    enum class Act
    {
        OkUntouched,
        TypeThenOk,
        TypeThenCancel
    };
    struct Case
    {
        const char* what;
        Act act;
        // The flag and title expected after the dialog has closed. Only the typed and confirmed
        // case changes either of them.
        bool modified;
        const char16_t* title;
    };
    const Case cases[] = {
        {"OK without typing", Act::OkUntouched, false, u"Trial"},
        {"one typed character", Act::TypeThenOk, true, u"Trial!"},
        {"typing, then Cancel", Act::TypeThenCancel, false, u"Trial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The properties are global and the second case leaves "Trial!" behind, so each case
        // starts from a fresh summary.
        DocumentProperties = DocumentSummary{};
        CopyString(WideSpan(DocumentProperties.Title), u"Trial");
        CopyString(WideSpan(DocumentProperties.Author), u"A. Author");
        // A stored keyword longer than the edit takes is not cut by a look.
        const std::u16string longKeywords(263, u'k');
        CopyString(WideSpan(DocumentProperties.Keywords),
                   WideView(std::u16string_view(longKeywords)));
        SetDocumentModified(false);
        // These are filled inside the dialog, because its controls are gone by the time the
        // expectations run.
        std::u16string fileName;
        LRESULT limits[4] = {};
        int32_t helpId = 0;
        AnswerWith(IDD_DOCUMENT_PROPERTIES, [&](HWND dialog) {
            fileName = Text(dialog, IDC_PROPERTIES_FILE_NAME);
            // The order fixes the meaning of limits[]: title, subject, keywords, comments.
            const int edits[4] = {IDC_PROPERTIES_TITLE, IDC_PROPERTIES_SUBJECT,
                                  IDC_PROPERTIES_KEYWORDS, IDC_PROPERTIES_COMMENTS};
            for (int i = 0; i < 4; ++i)
                limits[i] = SendDlgItemMessageW(dialog, edits[i], EM_GETLIMITTEXT, 0, 0);
            EXPECT_EQ(Text(dialog, IDC_PROPERTIES_AUTHOR), u"A. Author");
            helpId = CurrentHelpId;
            if (c.act != Act::OkUntouched) {
                FocusItem(dialog, IDC_PROPERTIES_TITLE);
                // Position 5 is the end of "Trial", so the "!" gives "Trial!" however the focus
                // change left the selection.
                SendDlgItemMessageW(dialog, IDC_PROPERTIES_TITLE, EM_SETSEL, 5, 5);
                SendDlgItemMessageW(dialog, IDC_PROPERTIES_TITLE, WM_CHAR, u'!', 0);
            }
            Press(dialog, c.act == Act::TypeThenCancel ? IDCANCEL : IDOK);
        });
        ShowDocumentProperties();
        EXPECT_EQ(IsDocumentModified(), c.modified);
        EXPECT_EQ(std::u16string(DocumentProperties.Title), std::u16string(c.title));
        EXPECT_EQ(WideView(DocumentProperties.Keywords).view(), longKeywords) << "kept whole";
        EXPECT_EQ(fileName, u"") << "a new document names no file";
        // The limits differ by field: 263 for title and subject, 260 for keywords and 2047 for
        // comments. A change to an edit's limit has to be checked against the size of the summary
        // field that receives the text.
        EXPECT_EQ(limits[0], 263);
        EXPECT_EQ(limits[1], 263);
        EXPECT_EQ(limits[2], 260);
        EXPECT_EQ(limits[3], 2047);
        EXPECT_EQ(helpId, kDocumentPropertiesHelpId);
    }
    SetDocumentModified(false);
}

// An edited field is read back within its edit's limit, so it always fits
// the summary's field with its terminator.
TEST_F(InformationDialogs, AnEditedFieldIsStoredWithinItsLimit)
{
    DocumentProperties = DocumentSummary{};
    AnswerWith(IDD_DOCUMENT_PROPERTIES, [](HWND dialog) {
        // Exactly the limit of the comments edit, so with the terminator the stored text needs
        // 2048 places. Setting the text from code is not held to the edit's typing limit, so the
        // length is chosen here by hand.
        const std::u16string full(2047, u'c');
        SetDlgItemTextW(dialog, IDC_PROPERTIES_COMMENTS, full.c_str());
        // A second edited field shows that OK stores each changed edit, not just the first or the
        // longest.
        TypeCharacter(dialog, IDC_PROPERTIES_SUBJECT, u's');
        Press(dialog, IDOK);
    });
    ShowDocumentProperties();
    EXPECT_EQ(WideView(DocumentProperties.Comments).length(), 2047u);
    EXPECT_EQ(std::u16string(DocumentProperties.Subject), u"s");
    EXPECT_TRUE(IsDocumentModified());
    SetDocumentModified(false);
}

// The first property edit the focus enters keeps its text unselected, so
// that a first keystroke does not replace it; later ones select as usual.
TEST_F(InformationDialogs, TheFirstFocusedPropertyIsLeftUnselected)
{
    DocumentProperties = DocumentSummary{};
    CopyString(WideSpan(DocumentProperties.Title), u"Title");
    CopyString(WideSpan(DocumentProperties.Subject), u"Subject");
    std::pair<DWORD, DWORD> first, second;
    AnswerWith(IDD_DOCUMENT_PROPERTIES, [&](HWND dialog) {
        FocusItem(dialog, IDC_PROPERTIES_TITLE);
        // The selection is read before the focus moves on, since the next focus change is a
        // separate case with the opposite result.
        first = Selection(dialog, IDC_PROPERTIES_TITLE);
        FocusItem(dialog, IDC_PROPERTIES_SUBJECT);
        second = Selection(dialog, IDC_PROPERTIES_SUBJECT);
        Press(dialog, IDCANCEL);
    });
    ShowDocumentProperties();
    EXPECT_EQ(first, std::make_pair(DWORD{0}, DWORD{0}));
    // 7 is the length of "Subject": the second edit is selected whole, while the title before it
    // stayed at {0, 0}.
    EXPECT_EQ(second, std::make_pair(DWORD{0}, DWORD{7}));
    EXPECT_FALSE(IsDocumentModified());
}

// The about box from its menu command and from the system menu: the
// version line, the build's year in place of the placeholder, and Esc
// closes it.
TEST_F(InformationDialogs, TheAboutBoxShowsTheVersionAndTheYearFromBothMenus)
{
    const std::u16string version =
        u"Quorvel version " + std::u16string(WideView(ProgramShortVersion).view()) + u" - 64-bit";
    // The lambda is called on the spot. Decimal digits are ASCII, so widening them one by one is
    // exact: a build year of 2026 gives "2009-2026".
    const std::u16string year = std::u16string(u"2009-") + [] {
        std::string y = std::to_string(BuildDate.Year);
        return std::u16string(y.begin(), y.end());
    }();
    for (const bool fromSystemMenu : {false, true}) {
        SCOPED_TRACE(fromSystemMenu ? "system menu" : "menu command");
        std::u16string line, copyright, licence;
        int32_t helpId = 0;
        AnswerWith(IDD_PROGRAM_INFO, [&](HWND dialog) {
            line = Text(dialog, IDC_INFO_PRODUCT_LINE);
            copyright = Text(dialog, IDC_INFO_COPYRIGHT);
            licence = Text(dialog, IDC_INFO_LICENCE);
            helpId = CurrentHelpId;
        });
        // The step above only reads the texts and presses nothing, so this further answer is what
        // closes the dialog.
        QvAnswerCancel();
        // Both menus use the same command id; the system menu delivers it as WM_SYSCOMMAND and the
        // menu bar as WM_COMMAND, so the frame has to handle it in two places.
        if (fromSystemMenu)
            SendMessageW(MainWindow, WM_SYSCOMMAND, ID_HELP_ABOUT, 0);
        else
            SendMessageW(MainWindow, WM_COMMAND, ID_HELP_ABOUT, 0);
        EXPECT_EQ(line, version);
        EXPECT_NE(copyright.find(year), std::u16string::npos)
            << std::string(copyright.begin(), copyright.end());
        EXPECT_EQ(copyright.find(u"$YEAR$"), std::u16string::npos);
        EXPECT_EQ(licence.find(u"$YEAR$"), std::u16string::npos);
        EXPECT_EQ(helpId, kAboutBoxHelpId);
        // A count of 0 means that no dialog was left without a working answer.
        UINT failed[2] = {};
        EXPECT_EQ(QvTakeFailedDialogs(failed, 2), 0u) << "Esc closed it";
    }
}

// The citation's placeholders are filled by the program's substitution:
// a stray "%s" or a printf conversion stays as it stands.
TEST(Citation, FillsTheVersionAndYearAndLeavesOtherPlaceholdersAlone)
{
    // No program is started for this test, so the two globals the substitution reads are set by
    // hand.
    CopyString(WideSpan(ProgramShortVersion), u"3.1");
    BuildDate.Year = 2026;
    struct Case
    {
        const char16_t* format;
        const char16_t* expected;
    };
    // Only the first "%s" and the first "%i" are replaced. In the third row "%n" and "%x" pass
    // through, the first pair becomes 3.1 and 2026, and the second "%i" and the "%%" stay as
    // written.
    const Case cases[] = {
        {u"Quorvel %s (%i)", u"Quorvel 3.1 (2026)"},
        {u"Quorvel %s %s (%i)", u"Quorvel 3.1 %s (2026)"},
        {u"%n%x %s %i %i%%", u"%n%x 3.1 2026 %i%%"},
        {u"no placeholders", u"no placeholders"},
    };
    for (const Case& c : cases) {
        FixedString<256> text;
        FormatCitation(text, WideView(std::u16string_view(c.format)));
        EXPECT_EQ(text.view(), std::u16string_view(c.expected));
    }
}

TEST_F(InformationDialogs, TheCitationCommandShowsTheFilledText)
{
    std::u16string text;
    AnswerWith(IDD_CITATION, [&](HWND dialog) {
        text = Text(dialog, IDC_INFO_TEXT);
        Press(dialog, IDOK);
    });
    SendMessageW(MainWindow, WM_COMMAND, ID_HELP_CITATION, 0);
    EXPECT_NE(text.find(WideView(ProgramShortVersion).view()), std::u16string::npos);
    // Since one placeholder of each kind is filled, this also holds the citation resource to a
    // single "%s" and a single "%i".
    EXPECT_EQ(text.find(u"%s"), std::u16string::npos);
    EXPECT_EQ(text.find(u"%i"), std::u16string::npos);
}

// Each dialog reopens where it was last closed, independently of the
// others: the slot is the mode.
TEST_F(InformationDialogs, EachDialogReopensWhereItWasLeft)
{
    RECT moved{}, other{}, again{};
    AnswerWith(IDD_PROGRAM_INFO, [&](HWND dialog) {
        // SWP_NOSIZE makes the zero width and height ignored, so the dialog only moves.
        SetWindowPos(dialog, nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The position is read back instead of assumed to be 37, 41, so the comparison below uses
        // the same call on both sides.
        GetWindowRect(dialog, &moved);
        Press(dialog, IDOK);
    });
    ShowAboutBox(MainWindow);
    // The citation opens between the two about boxes, so a position shared by both dialogs would
    // show up here or in the second about box.
    AnswerWith(IDD_CITATION, [&](HWND dialog) {
        GetWindowRect(dialog, &other);
        Press(dialog, IDOK);
    });
    ShowCitationDialog();
    AnswerWith(IDD_PROGRAM_INFO, [&](HWND dialog) {
        GetWindowRect(dialog, &again);
        Press(dialog, IDOK);
    });
    ShowAboutBox(MainWindow);
    EXPECT_EQ(again.left, moved.left);
    EXPECT_EQ(again.top, moved.top);
    EXPECT_FALSE(other.left == moved.left && other.top == moved.top);
}

// Every dialog as reviewed by eye.
TEST_F(InformationDialogs, LookAsReviewed)
{
    // The version and the year appear in the pictures, so they are fixed; otherwise each new build
    // would differ from the references.
    CopyString(WideSpan(ProgramShortVersion), u"3.1");
    BuildDate.Year = 2026;
    DocumentProperties = DocumentSummary{};
    CopyString(WideSpan(DocumentProperties.Title), u"Blood pressure trial");
    CopyString(WideSpan(DocumentProperties.Author), u"A. Author");
    struct Case
    {
        UINT templateId;
        // A plain function pointer suffices for the openers without parameters. ShowAboutBox needs
        // its owner window, so it is wrapped in a lambda without captures, which converts to the
        // same type.
        void (*open)();
        const char* picture;
    };
    const Case cases[] = {
        {IDD_PROGRAM_INFO, [] { ShowAboutBox(MainWindow); }, "/info_about.png"},
        {IDD_DOCUMENT_PROPERTIES, ShowDocumentProperties, "/info_properties.png"},
        {IDD_NEWER_FORMAT_NOTICE, ShowNewerFormatNotice, "/info_newer_format.png"},
        {IDD_CITATION, ShowCitationDialog, "/info_citation.png"},
        {IDD_RUNTIME_NOTICE, ShowDotNetRequiredNotice, "/info_runtime.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        AnswerWith(c.templateId, [&](HWND dialog) {
            // Paints what is still invalid at once; the picture could otherwise be taken before
            // the first WM_PAINT.
            UpdateWindow(dialog);
            qvtest::ExpectWindowMatchesReference(dialog, std::string(QV_TEST_DATA_DIR) + c.picture);
            // Each of these dialogs has to close on IDOK, or the opening call would not return.
            Press(dialog, IDOK);
        });
        c.open();
    }
}

} // namespace
