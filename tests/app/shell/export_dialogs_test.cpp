// The export option dialogs over a started program: the graph export
// options' size fields kept consistent as the user types, clicks and steps,
// and what OK stores; the checks of Save to Word's OK; a graph written as a
// slide from the shared library's template.
#include "app/shell/application_record.h"
#include "app/shell/export_dialogs.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/option_defaults.h"
#include "app/shell/options_area.h"
#include "app/shell/options_file.h"
#include "common/balloons.h"
#include "lang/shell_ids.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/testing.h"
#include "common/test_folder.h"
#include "common/window_picture.h"
#include "shell_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using qvtest::StartedProgram;

std::u16string Text(HWND dialog, int id)
{
    // Room for 63 characters, plenty for the numbers in these fields; longer text would be cut.
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

// Types into the edit, then leaves it, as the user's Tab would.
void Type(HWND dialog, int id, const WCHAR* text)
{
    // Setting the text does not move the focus, so the notification of leaving the edit is sent by
    // hand. It is the point at which the dialog couples the other side.
    SetDlgItemTextW(dialog, id, text);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class ExportGraphOptions : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        Options.ExportSizeMode = 3;
        Options.ExportGraphPixels[0] = 1200;
        Options.ExportGraphPixels[1] = 900;
        Options.ExportResolution = 300;
        // A recorded graph of 5:3, unlike the 4:3 of mode 2, so the two coupled modes give
        // different results: a width of 500 goes with a height of 300 in mode 1, but with 375 in
        // mode 2.
        GraphRecordedSize[0] = 1000;
        GraphRecordedSize[1] = 600;
    }
};

TEST_F(ExportGraphOptions, TypingOneSideCouplesTheOtherAsTheModeSays)
{
    // Mode 1 keeps the graph's proportions, 2 keeps 4:3 and 3 couples nothing. The typed field
    // holds the control that is edited; width and height are the texts expected in both edits
    // afterwards, starting from 1200 and 900.
    struct Case {
        uint16_t mode;
        int32_t recordedWidth, recordedHeight;
        int typed;
        const WCHAR* text;
        const WCHAR* width;
        const WCHAR* height;
    } cases[] = {
        {2, 1000, 600, IDC_EXPORT_WIDTH, u"800", u"800", u"600"},
        // MulDiv(4, 301, 3) = 401.
        {2, 1000, 600, IDC_EXPORT_HEIGHT, u"301", u"401", u"301"},
        {1, 1000, 600, IDC_EXPORT_WIDTH, u"500", u"500", u"300"},
        {1, 1000, 600, IDC_EXPORT_HEIGHT, u"300", u"500", u"300"},
        // A graph without a recorded side has no proportion: nothing couples.
        {1, 0, 600, IDC_EXPORT_WIDTH, u"500", u"500", u"900"},
        {1, 1000, 0, IDC_EXPORT_HEIGHT, u"300", u"1200", u"300"},
        {3, 1000, 600, IDC_EXPORT_WIDTH, u"500", u"500", u"900"},
        {2, 1000, 600, IDC_EXPORT_WIDTH, u"5x", u"5x", u"900"},
        // Far beyond any picture: the coupled side saturates.
        {2, 1000, 600, IDC_EXPORT_WIDTH, u"4000000000", u"4000000000", u"2147483647"},
    };
    // In mode 1, a width of 500 gives 500 × 600 ÷ 1000 = 300. In the last row, 4000000000 × 3 ÷ 4
    // is 3000000000, beyond a signed 32-bit number, so the height stops at 2147483647. The typed
    // side keeps its text as it is, even 5x.
    for (const Case& c : cases) {
        Options.ExportSizeMode = 3; // opened without coupling
        Options.ExportGraphPixels[0] = 1200;
        Options.ExportGraphPixels[1] = 900;
        GraphRecordedSize[0] = c.recordedWidth;
        GraphRecordedSize[1] = c.recordedHeight;
        // The step is a lambda without captures, passed as a plain function pointer, so it can
        // reach the case through a static alone. The pointer is set in a statement of its own,
        // because a static's initialiser would run for the first case only.
        static const Case* current;
        current = &c;
        QvAnswerDialog(IDD_EXPORT_GRAPH_OPTIONS);
        QvAnswerCall(
            [](HWND dialog, void*) {
                const int button = current->mode == 1   ? IDC_EXPORT_KEEP_GRAPH_PROPORTIONS
                                   : current->mode == 2 ? IDC_EXPORT_KEEP_FOUR_THIRDS
                                                        : IDC_EXPORT_FREE_SIZE;
                // This moves the mark without sending a click, so switching the mode couples
                // nothing yet. Both edits are then put back to known numbers before one side is
                // typed.
                CheckRadioButton(dialog, IDC_EXPORT_KEEP_GRAPH_PROPORTIONS, IDC_EXPORT_FREE_SIZE, button);
                SetDlgItemTextW(dialog, IDC_EXPORT_WIDTH, u"1200");
                SetDlgItemTextW(dialog, IDC_EXPORT_HEIGHT, u"900");
                Type(dialog, current->typed, current->text);
                EXPECT_EQ(Text(dialog, IDC_EXPORT_WIDTH), current->width) << current->mode << " " << current->typed;
                EXPECT_EQ(Text(dialog, IDC_EXPORT_HEIGHT), current->height) << current->mode << " " << current->typed;
            },
            nullptr);
        QvAnswerCancel();
        // The dialog opens here and takes the steps queued above. Its Cancel keeps one case from
        // storing sizes for the next.
        RunExportGraphOptionsDialog(MainWindow);
    }
}

TEST_F(ExportGraphOptions, ClickingAModeCouplesFromTheSideEditedLast)
{
    QvAnswerDialog(IDD_EXPORT_GRAPH_OPTIONS);
    QvAnswerCall(
        [](HWND dialog, void*) {
            // Mode 3 leaves the height at 900, but the dialog remembers the width as the side
            // edited last.
            Type(dialog, IDC_EXPORT_WIDTH, u"1001");
            CheckRadioButton(dialog, IDC_EXPORT_KEEP_GRAPH_PROPORTIONS, IDC_EXPORT_FREE_SIZE,
                             IDC_EXPORT_KEEP_FOUR_THIRDS);
            // CheckRadioButton sets the marks only; the click that starts the coupling has to be
            // sent separately.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_EXPORT_KEEP_FOUR_THIRDS, BN_CLICKED), 0);
            EXPECT_EQ(Text(dialog, IDC_EXPORT_HEIGHT), u"750") << "3 × 1001 ÷ 4, truncated";
            // Mode 2 is on by now, so this also changes the width, and the height becomes the side
            // edited last. The click on mode 1 below therefore works out the width from 700 and
            // not the other way round.
            Type(dialog, IDC_EXPORT_HEIGHT, u"700");
            CheckRadioButton(dialog, IDC_EXPORT_KEEP_GRAPH_PROPORTIONS, IDC_EXPORT_FREE_SIZE,
                             IDC_EXPORT_KEEP_GRAPH_PROPORTIONS);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_EXPORT_KEEP_GRAPH_PROPORTIONS, BN_CLICKED), 0);
            EXPECT_EQ(Text(dialog, IDC_EXPORT_WIDTH), u"1166") << "700 × 1000 ÷ 600, truncated";
        },
        nullptr);
    QvAnswerCancel();
    RunExportGraphOptionsDialog(MainWindow);
    EXPECT_EQ(Options.ExportGraphPixels[0], 1200u) << "cancel stores nothing";
}

// A graph with a side of 0 has no proportion: opening in mode 1, clicking
// it and typing either side couple nothing, and OK stores what was typed.
TEST_F(ExportGraphOptions, AGraphWithoutAProportionCouplesNothingInModeOne)
{
    // Each side is 0 once alone and once together with the other. Depending on the side typed, a 0
    // would be either the divisor or a factor that turns the coupled side into 0.
    const int32_t recorded[][2] = {{0, 600}, {1000, 0}, {0, 0}};
    for (const auto& size : recorded) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        GraphRecordedSize[0] = size[0];
        GraphRecordedSize[1] = size[1];
        // Mode 1 is stored before the dialog opens, so a coupling done on opening would already
        // show in the first two checks of the step.
        Options.ExportSizeMode = 1;
        Options.ExportGraphPixels[0] = 1200;
        Options.ExportGraphPixels[1] = 900;
        QvAnswerDialog(IDD_EXPORT_GRAPH_OPTIONS);
        QvAnswerCall(
            [](HWND dialog, void*) {
                EXPECT_EQ(Text(dialog, IDC_EXPORT_WIDTH), u"1200");
                EXPECT_EQ(Text(dialog, IDC_EXPORT_HEIGHT), u"900");
                Type(dialog, IDC_EXPORT_WIDTH, u"500");
                // The width has to stay at 500 after this and after the click below; the stored
                // pair of 500 and 400 then shows that neither side was worked out from the other.
                Type(dialog, IDC_EXPORT_HEIGHT, u"400");
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_EXPORT_KEEP_GRAPH_PROPORTIONS, BN_CLICKED), 0);
                EXPECT_EQ(Text(dialog, IDC_EXPORT_WIDTH), u"500");
            },
            nullptr);
        QvAnswerPress(IDOK);
        RunExportGraphOptionsDialog(MainWindow);
        EXPECT_EQ(Options.ExportGraphPixels[0], 500u);
        EXPECT_EQ(Options.ExportGraphPixels[1], 400u);
        EXPECT_EQ(Options.ExportSizeMode, 1u);
    }
}

TEST_F(ExportGraphOptions, OkStoresWholeSizesOnlyAndAResolutionWithinItsRange)
{
    // The two sides are stored together or not at all: 640 with an empty height leaves 1200 and
    // 900. The resolution is judged on its own: 96 and 9600 are taken, while 50, 10000 and abc end
    // as 600.
    struct Case {
        const WCHAR* width;
        const WCHAR* height;
        const WCHAR* resolution;
        uint32_t storedWidth, storedHeight, storedResolution;
    } cases[] = {
        {u"640", u"480", u"96", 640, 480, 96},
        {u"640", u"480", u"9600", 640, 480, 9600},
        {u"640", u"", u"50", 1200, 900, 600},
        {u"", u"480", u"10000", 1200, 900, 600},
        {u"64.5", u"480", u"abc", 1200, 900, 600},
    };
    for (const Case& c : cases) {
        // The sizes are put back for each row but the resolution is not. The third row therefore
        // starts from the 9600 stored by the second, which shows that 600 is a fixed fallback and
        // not the earlier value kept.
        Options.ExportGraphPixels[0] = 1200;
        Options.ExportGraphPixels[1] = 900;
        QvAnswerDialog(IDD_EXPORT_GRAPH_OPTIONS);
        QvAnswerSetText(IDC_EXPORT_WIDTH, c.width);
        QvAnswerSetText(IDC_EXPORT_HEIGHT, c.height);
        QvAnswerSetText(IDC_EXPORT_RESOLUTION, c.resolution);
        QvAnswerPress(IDOK);
        RunExportGraphOptionsDialog(MainWindow);
        EXPECT_EQ(Options.ExportGraphPixels[0], c.storedWidth) << static_cast<int>(c.storedResolution);
        EXPECT_EQ(Options.ExportGraphPixels[1], c.storedHeight);
        EXPECT_EQ(Options.ExportResolution, c.storedResolution);
        EXPECT_EQ(Options.ExportSizeMode, 3u);
    }
}

TEST_F(ExportGraphOptions, TheGraphExportsOptionsButtonOpensItAndASlideIsAlwaysFourThirds)
{
    // Shows that the step in the options dialog really ran. If the button opened nothing, the
    // expectations inside the step would be skipped without a failure.
    static bool seen;
    seen = false;
    // The stored sides are now 1000 and 900, which is no 4:3 pair. For a slide the dialog is
    // expected to show 800 and 600 instead.
    Options.ExportGraphPixels[0] = 1000;
    QvAnswerDialog(QV_DIALOG_SAVE_FILE);
    QvAnswerPress(pshHelp);
    QvAnswerCancel();
    // Answers are matched to a dialog by its id. These steps are queued after the save dialog's
    // Cancel, yet run before it, while the press on pshHelp is still being handled.
    QvAnswerDialog(IDD_EXPORT_GRAPH_OPTIONS);
    QvAnswerCall(
        [](HWND dialog, void*) {
            seen = true;
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_EXPORT_KEEP_FOUR_THIRDS), BST_CHECKED);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_EXPORT_KEEP_GRAPH_PROPORTIONS)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_EXPORT_FREE_SIZE)));
            EXPECT_EQ(Text(dialog, IDC_EXPORT_WIDTH), u"800");
            EXPECT_EQ(Text(dialog, IDC_EXPORT_HEIGHT), u"600");
        },
        nullptr);
    QvAnswerCancel();
    WCHAR folder[kPathField] = {};
    WCHAR name[kPathField] = {};
    // Opening on the slide filter is what makes the options dialog lock the proportions.
    uint32_t index = kSlideFilterIndex;
    // False because the save dialog is cancelled in the end.
    EXPECT_FALSE(RunFileDialog(MainWindow, kExportGraphFile, WideSpan(folder), WideSpan(name), index));
    EXPECT_TRUE(seen);
}

TEST_F(ExportGraphOptions, LooksAsReviewed)
{
    QvAnswerDialog(IDD_EXPORT_GRAPH_OPTIONS);
    QvAnswerCall(
        [](HWND dialog, void*) {
            // Has the pending painting done first, so the picture is compared with a finished
            // window.
            UpdateWindow(dialog);
            qvtest::ExpectWindowMatchesReference(dialog, QV_TEST_DATA_DIR "/export_options.png");
        },
        nullptr);
    QvAnswerCancel();
    RunExportGraphOptionsDialog(MainWindow);
}

// --- Save to Word ---

std::vector<std::u16string> g_boxTexts;
// Written by LookForBalloon and cleared before each case, so an old sighting cannot count for a
// later one.
bool g_balloonSeen = false;

void LookAtBox(HWND box, void*)
{
    WCHAR text[1024] = {};
    // 0xFFFF is the id of the static control that holds a message box's text.
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    g_boxTexts.push_back(text);
}

// After an OK that must leave the dialog open: its balloon, taken down.
void LookForBalloon(HWND, void*)
{
    HWND balloon = qvtest::FindBalloon();
    g_balloonSeen = balloon != nullptr;
    // A balloon left standing would be found again in a later case that expects none.
    if (balloon) DestroyWindow(balloon);
}

// Widens byte by byte, so it suits ASCII paths only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class SaveToWord : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        folder_ = qvtest::ConfigFolder() + "/word";
        std::filesystem::create_directories(folder_);
        existing_ = folder_ + "/report.docx";
        // Not a real Word document; for these tests it matters only that the file exists.
        std::ofstream(existing_) << "a document";
        g_boxTexts.clear();
        g_balloonSeen = false;
        AppRecord.WordExportFile[0] = 0;
        // The three choices are, in order: add to the existing document, landscape, and date
        // stamp. The fixture starts with a new document, portrait, with the stamp on, whatever the
        // program itself started with.
        Options.WordDocumentChoices[0] = 0;
        Options.WordDocumentChoices[1] = 0;
        Options.WordDocumentChoices[2] = 1;
    }
    std::string folder_, existing_;
};

TEST_F(SaveToWord, OkGoesOnOnlyWithAPathTheUserAgreedTo)
{
    // The file name alone is 276 characters with its slash, so the whole path is over the limit
    // wherever the test folder lies.
    const std::string longName = "/" + std::string(270, 'a') + ".docx";
    // The field ended means that OK closed the dialog and the call returned true. Otherwise the
    // dialog stays open and the queued Cancel closes it. A balloon is expected for a path that
    // cannot be used at all, and a question for one the user has to confirm.
    struct Case {
        const char* what;
        std::string path;
        bool append;
        int answer; // the button pressed in the one question, 0: none asked
        bool ended;
        bool balloon;
    } const cases[] = {
        {"empty path", "", false, 0, false, true},
        {"new over an existing file, No", existing_, false, IDNO, false, false},
        {"new over an existing file, Cancel", existing_, false, IDCANCEL, false, false},
        {"new over an existing file, Yes", existing_, false, IDYES, true, false},
        {"new document", folder_ + "/new.docx", false, 0, true, false},
        {"adding to a missing file, No", folder_ + "/%s missing.docx", true, IDNO, false, false},
        {"adding to a missing file, Yes", folder_ + "/%s missing.docx", true, IDYES, true, false},
        {"adding to an existing file", existing_, true, 0, true, false},
        {"a path longer than 260 characters", folder_ + longName, false, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_boxTexts.clear();
        g_balloonSeen = false;
        // A known earlier path, so that a refused OK can be seen to leave the stored one alone.
        CopyString(WideSpan(AppRecord.WordExportFile), u"/earlier.docx");
        const std::u16string path = Wide(c.path);
        QvAnswerDialog(IDD_SAVE_TO_WORD);
        QvAnswerSetText(IDC_WORD_PATH, path.c_str());
        // Setting one radio button this way does not clear its partner, so both get their state.
        QvAnswerSetCheck(c.append ? IDC_WORD_APPEND : IDC_WORD_CREATE, BST_CHECKED);
        QvAnswerSetCheck(c.append ? IDC_WORD_CREATE : IDC_WORD_APPEND, BST_UNCHECKED);
        QvAnswerPress(IDOK);
        // Reached only when OK left the dialog open: the balloon is looked for and the dialog
        // cancelled. When OK ended the dialog, these two steps stay in the queue and are cleared
        // after the call, so that the next case does not meet them.
        QvAnswerCall(LookForBalloon, nullptr);
        QvAnswerCancel();
        if (c.answer) {
            // Queued after the dialog's own steps but taken while its OK is being handled, since
            // the message box is answered by its own id.
            QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
            QvAnswerCall(LookAtBox, nullptr);
            QvAnswerPress(c.answer);
        }
        EXPECT_EQ(RunSaveToWordDialog(MainWindow), c.ended);
        QvClearDialogAnswers(); // the steps an ended dialog did not take
        EXPECT_EQ(g_balloonSeen, c.balloon);
        EXPECT_EQ(g_boxTexts.size(), c.answer ? 1u : 0u);
        EXPECT_EQ(std::u16string(AppRecord.WordExportFile), c.ended ? path : u"/earlier.docx");
        // The choice is checked just for an ended dialog, the one case in which OK stores it.
        if (c.ended) {
            EXPECT_EQ(Options.WordDocumentChoices[0], c.append ? 1 : 0);
        }
        if (c.answer && !g_boxTexts.empty()) {
            // The path goes into the question as it is: its own "%s" stays.
            const std::u16string expected =
                c.append ? u"The Word document " + path +
                               u" does not exist yet. Do you want to create it instead of adding to it?"
                         : u"The Word document already exists. Do you want to replace it with a new document?";
            EXPECT_EQ(g_boxTexts[0], expected);
        }
    }
}

TEST_F(SaveToWord, OpensWithTheStoredChoicesAndKeepsTheNewOnes)
{
    // The view points into a temporary string that lives until the end of this statement, so the
    // copy has to be made within it.
    CopyString(WideSpan(AppRecord.WordExportFile), WideView(std::u16string_view(Wide(existing_))));
    QvAnswerDialog(IDD_SAVE_TO_WORD);
    QvAnswerCall(
        [](HWND dialog, void*) {
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_WORD_CREATE), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_WORD_PORTRAIT), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_WORD_DATE_STAMP), BST_CHECKED);
            // One more than 260, so a path that is just too long can still be entered whole and
            // refused on OK, where a tighter limit would cut it to a different path.
            EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_WORD_PATH, EM_GETLIMITTEXT, 0, 0), 261);
        },
        nullptr);
    // Each radio pair is set on both sides, then the stamp is switched off. All three choices thus
    // end up opposite to the fixture's values, and OK has to store each of them.
    QvAnswerSetCheck(IDC_WORD_APPEND, BST_CHECKED);
    QvAnswerSetCheck(IDC_WORD_CREATE, BST_UNCHECKED);
    QvAnswerSetCheck(IDC_WORD_LANDSCAPE, BST_CHECKED);
    QvAnswerSetCheck(IDC_WORD_PORTRAIT, BST_UNCHECKED);
    QvAnswerSetCheck(IDC_WORD_DATE_STAMP, BST_UNCHECKED);
    QvAnswerPress(IDOK);
    EXPECT_TRUE(RunSaveToWordDialog(MainWindow));
    EXPECT_EQ(Options.WordDocumentChoices[0], 1);
    EXPECT_EQ(Options.WordDocumentChoices[1], 1);
    EXPECT_EQ(Options.WordDocumentChoices[2], 0);

    QvAnswerDialog(IDD_SAVE_TO_WORD);
    // Opposite to the stored 0, so a Cancel that stored anything would be noticed.
    QvAnswerSetCheck(IDC_WORD_DATE_STAMP, BST_CHECKED);
    QvAnswerCancel();
    EXPECT_FALSE(RunSaveToWordDialog(MainWindow));
    EXPECT_EQ(Options.WordDocumentChoices[2], 0) << "Cancel stores nothing";
}

TEST_F(SaveToWord, LooksAsReviewed)
{
    // A fixed path instead of the test folder, because it is visible in the picture and has to be
    // the same on every machine.
    CopyString(WideSpan(AppRecord.WordExportFile), u"/home/user/Documents/results.docx");
    QvAnswerDialog(IDD_SAVE_TO_WORD);
    QvAnswerCall(
        [](HWND dialog, void*) {
            UpdateWindow(dialog);
            qvtest::ExpectWindowMatchesReference(dialog, QV_TEST_DATA_DIR "/save_to_word.png");
        },
        nullptr);
    QvAnswerCancel();
    EXPECT_FALSE(RunSaveToWordDialog(MainWindow));
}

// The choice to add to the existing document starts as its default in
// every run and holds until the program ends: the options file does not
// carry it, and a return to the defaults leaves it.
class SaveToWordRun : public StartedProgram {};

TEST_F(SaveToWordRun, TheChoiceToAddHoldsForTheRunOnly)
{
    // This needs the value the program starts with, which the SetUp of SaveToWord would overwrite;
    // hence the fixture without one of its own.
    EXPECT_EQ(Options.WordDocumentChoices[0], 1) << "a new run adds to the existing document";
    const std::string existing = qvtest::ConfigFolder() + "/report.docx";
    std::ofstream(existing) << "a document";
    const std::u16string path = Wide(existing);
    // Indexed by the choice: the options file as built after adding in [1], after a new document
    // in [0].
    std::vector<uint8_t> files[2];
    // The order matters. Ending with 0 leaves the choice different from its start value of 1, so a
    // return to the defaults that touched it would show in the last check.
    for (const int append : {1, 0}) {
        QvAnswerDialog(IDD_SAVE_TO_WORD);
        QvAnswerSetText(IDC_WORD_PATH, path.c_str());
        QvAnswerSetCheck(append ? IDC_WORD_APPEND : IDC_WORD_CREATE, BST_CHECKED);
        QvAnswerSetCheck(append ? IDC_WORD_CREATE : IDC_WORD_APPEND, BST_UNCHECKED);
        QvAnswerPress(IDOK);
        if (!append) qvtest::AnswerBox(IDYES); // a new document over the existing one
        ASSERT_TRUE(RunSaveToWordDialog(MainWindow));
        ASSERT_EQ(Options.WordDocumentChoices[0], append);
        // Both rounds use the same path and leave the other choices alone, so the choice to add is
        // the one thing that could make the bytes differ.
        files[append] = BuildOptionsBytes();
    }
    EXPECT_TRUE(files[0] == files[1]) << "the options file holds nothing of it";
    InitOptionDefaults();
    EXPECT_EQ(Options.WordDocumentChoices[0], 0) << "the defaults leave the run's choice";
}

TEST_F(SaveToWord, BrowseStartsInTheDocumentsFolderAndFillsThePath)
{
    CopyString(WideSpan(AppRecord.DocumentFolder), WideView(std::u16string_view(Wide(folder_ + "/"))));
    // Static so that the lambda without captures can read it; it is assigned separately so that a
    // repeated run gets the current folder.
    static std::u16string chosen;
    chosen = Wide(folder_ + "/chosen.docx");
    QvAnswerDialog(IDD_SAVE_TO_WORD);
    // The save dialog opens inside this step and takes its own answers, queued further down. When
    // the next step runs, the chosen path is already in the edit.
    QvAnswerPress(IDC_WORD_BROWSE);
    QvAnswerCall(
        [](HWND dialog, void*) {
            WCHAR text[300] = {};
            GetDlgItemTextW(dialog, IDC_WORD_PATH, text, 300);
            EXPECT_EQ(std::u16string(text), chosen);
        },
        nullptr);
    QvAnswerCancel();
    QvAnswerDialog(QV_DIALOG_SAVE_FILE);
    QvAnswerSetText(edt1, chosen.c_str());
    QvAnswerPress(IDOK);
    // Filling the path by Browse settles nothing yet: the dialog was cancelled, so the call still
    // returns false.
    EXPECT_FALSE(RunSaveToWordDialog(MainWindow));
}

// --- a graph as a slide ---

std::string ReadWhole(const std::string& path)
{
    // Binary, so that the bytes compare unchanged. A file that cannot be opened gives an empty
    // string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns what the shell command prints on its standard output, or an empty string if it cannot be
// started. The exit code is dropped, so callers judge by the text alone. They put paths in single
// quotes, which a path must not contain itself.
std::string Capture(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

class GraphSlide : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        folder_ = qvtest::ConfigFolder() + "/slides";
        // Removes what an earlier run left, since the tests compare the folder's whole content.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        // Takes back the forced failure even if a test stopped halfway, and does so before the
        // base class takes the program down.
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        StartedProgram::TearDown();
    }
    static std::u16string Data(const char* name) { return Wide(std::string(QV_TEST_DATA_DIR "/") + name); }
    // The order of a directory iterator is not specified. The tests compare with a list of one
    // name, where that does not matter; a longer list would need sorting first.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::string folder_;
};

TEST_F(GraphSlide, TheTemplateFilledWithTheGraphAndItsThumbnail)
{
    const std::string target = folder_ + "/graph.pptx";
    // The three views point into temporary strings, which live until this statement ends and so
    // outlast the call.
    ASSERT_TRUE(ExportGraphToPowerPoint(WideView(std::u16string_view(Wide(target))),
                                        WideView(std::u16string_view(Data("slide_graph.emf"))),
                                        WideView(std::u16string_view(Data("slide_thumbnail.jpeg")))));
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"graph.pptx"}) << "no work file stays";
    // A .pptx file is a zip archive, so unzip can list its parts and print a single one.
    const std::string listing = Capture("unzip -l '" + target + "'");
    EXPECT_NE(listing.find("ppt/media/image1.emf"), std::string::npos) << listing;
    EXPECT_NE(listing.find("docProps/thumbnail.jpeg"), std::string::npos) << listing;
    // Compared inside EXPECT_TRUE, so a mismatch does not print two binary files into the log.
    EXPECT_TRUE(Capture("unzip -p '" + target + "' ppt/media/image1.emf") ==
                ReadWhole(QV_TEST_DATA_DIR "/slide_graph.emf"));
    EXPECT_TRUE(Capture("unzip -p '" + target + "' docProps/thumbnail.jpeg") ==
                ReadWhole(QV_TEST_DATA_DIR "/slide_thumbnail.jpeg"));
    // With this variable set, the test writes the reference slide anew and stops here. slide.pdf
    // then has to be made again by hand, because the checks further down read the committed PDF
    // and not the slide just exported.
    if (std::getenv("QV_WRITE_REFERENCE")) {
        std::filesystem::copy_file(target, QV_TEST_DATA_DIR "/slide.pptx",
                                   std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "slide written: convert it with soffice --headless --convert-to pdf slide.pptx";
    }
    // The committed slide was turned into slide.pdf once by the developer
    // with soffice --headless --convert-to pdf slide.pptx: one 4:3 page.
    EXPECT_TRUE(ReadWhole(target) == ReadWhole(QV_TEST_DATA_DIR "/slide.pptx")) << "the committed slide, byte for byte";
    const std::string info = Capture("pdfinfo '" QV_TEST_DATA_DIR "/slide.pdf'");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    // 720 by 540 points is 10 by 7.5 inches at 72 points to the inch, the 4:3 page.
    EXPECT_NE(info.find("720 x 540 pts"), std::string::npos) << info;
    // The page shows the metafile's 20 x 10 bitmap, not the template's
    // 40 x 30 placeholder.
    const std::string images = Capture("pdfimages -list '" QV_TEST_DATA_DIR "/slide.pdf'");
    // The search covers the tool's column spacing too, so the blanks in both texts are part of the
    // check.
    EXPECT_NE(images.find("image      20    10  rgb"), std::string::npos) << images;
    EXPECT_EQ(images.find("image      40    30"), std::string::npos) << images;
}

TEST_F(GraphSlide, AFailedExportKeepsTheEarlierPresentationAndLeavesNoOtherFile)
{
    const std::string target = folder_ + "/earlier.pptx";
    const std::string earlier = "an earlier presentation";
    // The first two cases fail because of the picture; the last has a good picture and fails at
    // the final move, when the work file has already been written.
    struct Case {
        const char* what;
        const char* picture;
        bool failMove;
    } const cases[] = {
        // The library takes only an enhanced metafile as the slide's picture.
        {"a picture the library refuses", "slide_picture.png", false},
        {"a missing picture", "no_such.emf", false},
        {"the work file not put in place", "slide_graph.emf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so damage done by one case cannot carry over into the next.
        std::ofstream(target, std::ios::binary | std::ios::trunc) << earlier;
        // 1 arms the forced failure of the move and 0 turns it off. It is turned off right after
        // the export, so it touches nothing but the call under test.
        if (c.failMove) QvFailFileCall(QV_FAULT_MOVEFILEEX, 1);
        EXPECT_FALSE(ExportGraphToPowerPoint(WideView(std::u16string_view(Wide(target))),
                                             WideView(std::u16string_view(Data(c.picture))),
                                             WideView(std::u16string_view(Data("slide_thumbnail.jpeg")))));
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        EXPECT_EQ(ReadWhole(target), earlier) << "byte for byte";
        // The work file must be gone as well, even when it was finished and just could not be
        // moved over the target.
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"earlier.pptx"});
    }
}

} // namespace
