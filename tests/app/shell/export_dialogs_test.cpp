// The graph export options over a started program: the size fields kept
// consistent as the user types, clicks and steps, and what OK stores.
#include "app/shell/application_record.h"
#include "app/shell/export_dialogs.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/options_area.h"
#include "lang/resource_ids.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "shell_fixture.h"

#include <string>

namespace {

using qvtest::StartedProgram;

std::u16string Text(HWND dialog, int id)
{
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

// Types into the edit, then leaves it, as the user's Tab would.
void Type(HWND dialog, int id, const WCHAR* text)
{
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
        GraphRecordedSize[0] = 1000;
        GraphRecordedSize[1] = 600;
    }
};

TEST_F(ExportGraphOptions, TypingOneSideCouplesTheOtherAsTheModeSays)
{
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
    for (const Case& c : cases) {
        Options.ExportSizeMode = 3; // opened without coupling
        Options.ExportGraphPixels[0] = 1200;
        Options.ExportGraphPixels[1] = 900;
        GraphRecordedSize[0] = c.recordedWidth;
        GraphRecordedSize[1] = c.recordedHeight;
        static const Case* current;
        current = &c;
        QvAnswerDialog(IDD_EXPORT_GRAPH_OPTIONS);
        QvAnswerCall(
            [](HWND dialog, void*) {
                const int button = current->mode == 1   ? IDC_EXPORT_KEEP_GRAPH_PROPORTIONS
                                   : current->mode == 2 ? IDC_EXPORT_KEEP_FOUR_THIRDS
                                                        : IDC_EXPORT_FREE_SIZE;
                CheckRadioButton(dialog, IDC_EXPORT_KEEP_GRAPH_PROPORTIONS, IDC_EXPORT_FREE_SIZE, button);
                SetDlgItemTextW(dialog, IDC_EXPORT_WIDTH, u"1200");
                SetDlgItemTextW(dialog, IDC_EXPORT_HEIGHT, u"900");
                Type(dialog, current->typed, current->text);
                EXPECT_EQ(Text(dialog, IDC_EXPORT_WIDTH), current->width) << current->mode << " " << current->typed;
                EXPECT_EQ(Text(dialog, IDC_EXPORT_HEIGHT), current->height) << current->mode << " " << current->typed;
            },
            nullptr);
        QvAnswerCancel();
        RunExportGraphOptionsDialog(MainWindow);
    }
}

TEST_F(ExportGraphOptions, ClickingAModeCouplesFromTheSideEditedLast)
{
    QvAnswerDialog(IDD_EXPORT_GRAPH_OPTIONS);
    QvAnswerCall(
        [](HWND dialog, void*) {
            Type(dialog, IDC_EXPORT_WIDTH, u"1001");
            CheckRadioButton(dialog, IDC_EXPORT_KEEP_GRAPH_PROPORTIONS, IDC_EXPORT_FREE_SIZE,
                             IDC_EXPORT_KEEP_FOUR_THIRDS);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_EXPORT_KEEP_FOUR_THIRDS, BN_CLICKED), 0);
            EXPECT_EQ(Text(dialog, IDC_EXPORT_HEIGHT), u"750") << "3 × 1001 ÷ 4, truncated";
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

TEST_F(ExportGraphOptions, OkStoresWholeSizesOnlyAndAResolutionWithinItsRange)
{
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
    static bool seen;
    seen = false;
    Options.ExportGraphPixels[0] = 1000;
    QvAnswerDialog(QV_DIALOG_SAVE_FILE);
    QvAnswerPress(pshHelp);
    QvAnswerCancel();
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
    uint32_t index = kSlideFilterIndex;
    EXPECT_FALSE(RunFileDialog(MainWindow, kExportGraphFile, WideSpan(folder), WideSpan(name), index));
    EXPECT_TRUE(seen);
}

} // namespace
