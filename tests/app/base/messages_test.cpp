// The program's messages, answered through the dialog manager's test hook:
// each error code's text, icon and buttons, the filled templates, file
// errors, questions with a name, and the description of a formula error.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/file_error.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "english_strings.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/errors.h"
#include "platform/user.h"

namespace {

// What a shown box held.
struct Box {
    std::u16string text;
    // Stays null when no control of the box hands out an icon, which is how a box without one is
    // told apart.
    HICON icon = nullptr;
    // Holds ids in the order LookAtBox probes them, not in the order they stand on screen.
    std::vector<int> buttons;
};
// Boxes are appended in the order shown. SetUp empties the list before each test, and the loops
// that index box 0 clear it again on each pass.
std::vector<Box> g_boxes;

// Runs while the box is still open, because Answer queues it ahead of the button press. It copies
// what the checks need into g_boxes, since the window is gone by the time the message call
// returns.
void LookAtBox(HWND box, void*)
{
    Box seen;
    // Zero-filled, so a control that can't be read gives an empty text. GetDlgItemTextW cuts a
    // text longer than 1023 units, so longer messages would need a larger buffer here.
    WCHAR buffer[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, buffer, 1024);
    seen.text = buffer;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // Each child is asked for its icon, and a null answer leaves an icon found earlier in
        // place, so the position of the icon control among the children doesn't matter.
        if (HICON icon = reinterpret_cast<HICON>(SendMessageW(c, STM_GETICON, 0, 0))) seen.icon = icon;
    }
    // This order is a contract with ButtonsOf: the vectors are compared element by element, so a
    // Yes, No and Cancel box must be listed as Cancel, Yes, No in both places.
    for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
        if (GetDlgItem(box, id)) seen.buttons.push_back(id);
    }
    g_boxes.push_back(seen);
}

// Fixture for tests that open real boxes. A test first queues its answers with Answer, then calls
// the function that shows the box; the call returns once the queued press has closed it, and the
// test then reads g_boxes.
class Messages : public qvtest::EnglishStrings {
protected:
    void SetUp() override
    {
        EnglishStrings::SetUp();
        QvClearDialogAnswers();
        g_boxes.clear();
        LoadUiString(1, WideSpan(ProgramTitle));
    }
    void TearDown() override
    {
        // An answer left in the queue means a box the test expected never appeared. The check has
        // to come before the queue is cleared, or there would be nothing left to count.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "every box was shown";
        QvClearDialogAnswers();
        // Drops the functions a test installed, so that the next test doesn't get its extents or
        // formula error from them.
        SetMessageSources({});
        EnglishStrings::TearDown();
    }
    // Answers the next box with the button after looking at it.
    static void Answer(int button)
    {
        // The three steps are queued in the order they must happen: a message box is expected,
        // LookAtBox reads it, the button closes it. With the press first there would be no box
        // left to read.
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerCall(LookAtBox, nullptr);
        QvAnswerPress(button);
    }
};

constexpr uint32_t kOk = MB_OK;
constexpr uint32_t kYesNo = MB_YESNO;
constexpr uint32_t kYesNoCancel = MB_YESNOCANCEL;

// One expected result of ShowErrorMessage: the code passed in, the string it shows, and the icon
// and buttons around it.
struct Row {
    uint32_t code;
    // Id of the string whose text is expected. The first row, for example, says that code 0 shows
    // string 815.
    uint32_t id;
    int icon; // 0 none, 1 stop, 2 warning
    // One of the three constants above; ButtonsOf turns it into the list of button ids.
    uint32_t buttons;
};

// The error table, row by row.
std::vector<Row> TableRows()
{
    // Codes whose string id follows no run stand here singly. 219 and 237 are among them because
    // they fall between runs of codes but have the ids 933 and 891.
    std::vector<Row> rows = {
        {0, 815, 1, kOk},    {1, 870, 1, kOk},    {2, 871, 1, kOk},    {3, 874, 1, kOk},
        {4, 875, 1, kOk},    {5, 876, 0, kOk},    {7, 817, 1, kOk},    {8, 802, 1, kOk},
        {9, 888, 1, kOk},    {10, 890, 1, kOk},   {11, 940, 1, kOk},   {12, 803, 1, kOk},
        {20, 806, 1, kOk},   {21, 807, 1, kOk},   {22, 808, 1, kOk},   {23, 820, 2, kYesNoCancel},
        {24, 889, 1, kOk},   {25, 805, 2, kYesNo}, {26, 804, 1, kOk},  {28, 816, 2, kYesNo},
        {30, 814, 1, kOk},   {36, 809, 2, kOk},   {37, 823, 1, kOk},   {38, 872, 2, kYesNoCancel},
        {39, 873, 2, kYesNoCancel}, {40, 919, 2, kOk}, {101, 810, 1, kOk}, {102, 811, 1, kOk},
        {103, 812, 1, kOk},  {105, 821, 1, kOk},  {106, 822, 1, kOk},  {107, 886, 1, kOk},
        {108, 887, 1, kOk},  {109, 907, 1, kOk},  {110, 941, 1, kOk},  {219, 933, 2, kOk},
        {237, 891, 2, kOk},  {249, 877, 2, kOk},  {250, 878, 2, kOk},  {251, 879, 2, kOk},
        {252, 880, 2, kYesNo}, {253, 881, 2, kOk}, {254, 882, 2, kOk}, {255, 883, 2, kOk},
        {256, 884, 2, kYesNo}, {257, 885, 2, kOk}, {258, 892, 2, kOk}, {259, 893, 2, kOk},
        {260, 897, 2, kOk},  {261, 898, 2, kOk},  {262, 899, 2, kYesNoCancel}, {267, 906, 2, kYesNoCancel},
        {268, 908, 2, kOk},  {269, 909, 2, kOk},  {272, 906, 2, kYesNo}, {273, 912, 2, kOk},
        {274, 934, 2, kOk},  {275, 935, 2, kOk},  {276, 936, 2, kOk},  {285, 918, 2, kOk},
        {286, 921, 2, kOk},  {288, 932, 2, kOk},  {289, 937, 2, kOk},  {290, 938, 2, kOk},
        {291, 2667, 2, kOk}, {2978, 2978, 2, kYesNoCancel},
        // Codes that are their own ids, and the first code above 200.
        {200, 200, 1, kOk},  {201, 827, 2, kOk},  {9001, 9001, 2, kOk}, {939, 939, 2, kOk},
        {21386, 21386, 2, kOk},
    };
    // Stretches where code and string id rise together, all with the warning icon and a single OK
    // button. Both ends of a run belong to it.
    const struct {
        uint32_t first, last, id;
    } runs[] = {{201, 218, 827}, {220, 236, 845}, {238, 240, 824}, {241, 248, 862}, {264, 266, 902}, {280, 284, 913}};
    for (const auto& run : runs) {
        // The id is the run's first id plus the distance from its first code: code 203 gives 827 +
        // 203 - 201 = 829, and the last code of that run, 218, gives 844.
        for (uint32_t code = run.first; code <= run.last; ++code) rows.push_back({code, run.id + code - run.first, 2, kOk});
    }
    return rows;
}

// Lists the buttons in the probing order of LookAtBox. The last entry is also the button the table
// test presses, so reordering a list changes which answer is tested.
std::vector<int> ButtonsOf(uint32_t type)
{
    if (type == kYesNoCancel) return {IDCANCEL, IDYES, IDNO};
    if (type == kYesNo) return {IDYES, IDNO};
    return {IDOK};
}

// The tests compare handles, not pictures. That relies on LoadIconW handing out the same shared
// handle each time for a system icon.
HICON IconOf(int kind)
{
    return kind == 1 ? LoadIconW(nullptr, IDI_ERROR) : kind == 2 ? LoadIconW(nullptr, IDI_WARNING) : nullptr;
}

TEST_F(Messages, EachErrorCodeShowsItsStringIconAndButtons)
{
    for (const Row& row : TableRows()) {
        g_boxes.clear();
        // Presses No on the questions and OK elsewhere, so the returned value shows that the
        // chosen button comes back to the caller.
        const int button = ButtonsOf(row.buttons).back();
        Answer(button);
        EXPECT_EQ(ShowErrorMessage(nullptr, row.code), button) << "code " << row.code;
        // Stops the test here when no box was recorded, because the lines below index box 0.
        ASSERT_EQ(g_boxes.size(), 1u) << "code " << row.code;
        const std::u16string expected = Text(row.id);
        // These four strings are templates: the box shows them with the limits filled in, so they
        // differ from the stored text. The next test spells out their results.
        if (row.code != 36 && row.code != 40 && row.code != 289 && row.code != 290) {
            EXPECT_EQ(g_boxes[0].text, expected) << "code " << row.code;
        }
        EXPECT_EQ(g_boxes[0].icon, IconOf(row.icon)) << "code " << row.code;
        EXPECT_EQ(g_boxes[0].buttons, ButtonsOf(row.buttons)) << "code " << row.code;
    }
}

TEST_F(Messages, TemplatesAreFilledWithTheirValues)
{
    // The whole texts are written out, so a change to a limit or to the wording shows up here. The
    // row limit reads 1048575 in 36 and 40, but 1048576 in 290.
    const struct {
        uint32_t code;
        std::u16string text;
    } cases[] = {
        {36, u"The file holds more data than a worksheet can take: at most 16384 columns and 1048575 rows. "
             u"The data beyond these limits were left out."},
        {40, u"There is no room for this in the worksheet, which holds at most 16384 columns and 1048575 rows. "
             u"Select a smaller range."},
        {289, u"A worksheet holds at most 16384 columns. The columns beyond that were left out."},
        {290, u"A worksheet holds at most 1048576 rows. The rows beyond that were left out."},
    };
    for (const auto& c : cases) {
        g_boxes.clear();
        Answer(IDOK);
        ShowErrorMessage(nullptr, c.code);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].text, c.text) << "code " << c.code;
    }
}

TEST_F(Messages, UsedExtentsComeFromTheWorksheet)
{
    // The second source supplies the used extents. Columns and rows get different numbers, so that
    // swapping them would fail the checks.
    SetMessageSources({nullptr, [](int32_t& columns, int32_t& rows) {
                           columns = 300;
                           rows = 70000;
                       }});
    // Both answers are queued ahead and used in order, one for each call below.
    Answer(IDOK);
    Answer(IDOK);
    ShowErrorMessage(nullptr, 292);
    ShowErrorMessage(nullptr, 295);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_NE(g_boxes[0].text.find(u"uses 300 columns"), std::u16string::npos);
    EXPECT_NE(g_boxes[1].text.find(u"uses 70000 rows"), std::u16string::npos);
}

TEST_F(Messages, YesNoCancelQuestionsReturnTheButtonChosen)
{
    for (int button : {IDYES, IDNO, IDCANCEL}) {
        Answer(button);
        EXPECT_EQ(ShowErrorMessage(nullptr, 23), button);
    }
    Answer(IDNO);
    EXPECT_EQ(ShowErrorMessage(nullptr, 25), IDNO);
    EXPECT_EQ(g_boxes.back().buttons, (std::vector<int>{IDYES, IDNO})) << "25 offers only Yes and No";
}

TEST_F(Messages, QuestionsWithAName)
{
    Answer(IDNO);
    // The last argument decides whether Cancel is offered besides Yes and No, as the two button
    // lists below show.
    EXPECT_EQ(AskQuestionWithName(nullptr, WideView(u"Trial.qv1"), false), IDNO);
    Answer(IDCANCEL);
    EXPECT_EQ(AskQuestionWithName(nullptr, WideView(u"Trial.qv1"), true), IDCANCEL);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0].text, u"Trial.qv1 has been changed. Do you want to save the changes?");
    EXPECT_EQ(g_boxes[0].buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(g_boxes[1].buttons, (std::vector<int>{IDCANCEL, IDYES, IDNO}));
    EXPECT_EQ(g_boxes[1].icon, LoadIconW(nullptr, IDI_WARNING));
}

TEST_F(Messages, WarningsAndStringMessages)
{
    Answer(IDOK);
    WarnWithNumber(nullptr, 250);
    Answer(IDOK);
    ShowWarningText(nullptr, WideView(u"Ready-made text"));
    Answer(IDNO);
    // MB_YESNO carries no icon flag, so this box has none, although error code 28 shows the same
    // string 816 with the warning icon.
    EXPECT_EQ(ShowUiStringMessage(nullptr, 816, MB_YESNO), IDNO);
    ASSERT_EQ(g_boxes.size(), 3u);
    EXPECT_EQ(g_boxes[0].text, u"Only the first 250 groups can be used. Combine some groups and try again.");
    EXPECT_EQ(g_boxes[1].text, u"Ready-made text");
    EXPECT_EQ(g_boxes[1].icon, LoadIconW(nullptr, IDI_WARNING));
    EXPECT_EQ(g_boxes[2].text, Text(816));
    EXPECT_EQ(g_boxes[2].icon, nullptr);
}

TEST_F(Messages, FileErrorsAddTheSystemsReasonOnlyWhenThereIsOne)
{
    // The two functions below get only a file name; the reason comes from the error recorded here,
    // so it must be set before each call.
    SetFileError(kNoFileError, 0);
    Answer(IDOK);
    ShowFileOpenError(nullptr, WideView(u"data.csv"));
    SetFileError(kSystemFileError, ERROR_FILE_NOT_FOUND);
    Answer(IDOK);
    ShowFileCreateError(nullptr, WideView(u"data.csv"));
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0].text, u"The file data.csv could not be opened.");
    // The reason follows after an empty line, and its closing line break belongs to the system's
    // message.
    EXPECT_EQ(g_boxes[1].text, u"The file data.csv could not be created.\n\nThe system cannot find the file specified.\r\n")
        << "the system's words as it gives them";
}

// One formula error: what the source reports, and the two texts FormatExpressionError must make of
// it for the formula LOG(A1.
struct ExpressionCase {
    int32_t number;
    int32_t position;
    // The marker goes in at the position, which is held within the formula's six units: 3 splits
    // it after LOG, -4 counts as 0, and 7 or 99 as the end.
    std::u16string marked;
    // 25151 plus the error number, so 9 gives 25160; the numbers read as 7 give 25158.
    uint32_t descriptionId;
};

// Globals, because the source functions below capture nothing and can get each case's values only
// this way.
int32_t g_number = 0;
int32_t g_position = 0;

TEST_F(Messages, ExpressionErrorsMarkThePositionAndDescribeTheNumber)
{
    SetMessageSources({[](int32_t& number, int32_t& position) {
                           number = g_number;
                           position = g_position;
                       },
                       nullptr});
    const ExpressionCase cases[] = {
        {1, 0, u" << LOG(A1", 25152},
        {1, 3, u"LOG << (A1", 25152},
        {9, 7, u"LOG(A1 << ", 25160},
        {9, 99, u"LOG(A1 << ", 25160}, // beyond the end: appended
        {21, -4, u" << LOG(A1", 25172},
        {0, 0, u" << LOG(A1", 25158},  // numbers outside 1 to 21 read as 7
        {22, 0, u" << LOG(A1", 25158},
    };
    for (const ExpressionCase& c : cases) {
        g_number = c.number;
        g_position = c.position;
        NameString marked;
        NameString description;
        FormatExpressionError(WideView(u"LOG(A1"), marked, description);
        EXPECT_EQ(std::u16string(marked.view()), c.marked) << c.number << " at " << c.position;
        EXPECT_EQ(std::u16string(description.view()), Text(c.descriptionId)) << c.number;
    }
}

TEST_F(Messages, SeparatorErrorsNameTheListSeparator)
{
    SetMessageSources({[](int32_t& number, int32_t& position) {
                           number = g_number;
                           position = 0;
                       },
                       nullptr});
    // NumberFormat is shared by the whole program, so it is copied here and put back at the end.
    // The checks in between are EXPECT, which carry on after a failure and still reach that line.
    const NumberFormatSettings kept = NumberFormat;
    NumberFormat.ListSeparator = u';';
    for (int32_t number : {2, 20}) {
        g_number = number;
        NameString marked;
        NameString description;
        FormatExpressionError(WideView(u"MAX(1 2)"), marked, description);
        std::u16string expected = Text(25151 + static_cast<uint32_t>(number));
        // Needs the placeholder in both strings, 25153 and 25171. Without it find returns npos and
        // replace throws, which fails the test.
        expected.replace(expected.find(u"%s"), 2, u";");
        EXPECT_EQ(std::u16string(description.view()), expected);
    }
    NumberFormat = kept;
}

TEST_F(Messages, AFullMarkedBufferKeepsItsTerminator)
{
    SetMessageSources({[](int32_t& number, int32_t& position) {
                           number = 7;
                           position = 2;
                       },
                       nullptr});
    // The marked text would be AB << CDEFGHIJ, 14 units. Six units leave room for five and the
    // terminator; the description likewise keeps seven of its eight.
    WCHAR marked[6];
    WCHAR description[8];
    FormatExpressionError(WideView(u"ABCDEFGHIJ"), WideSpan(marked), WideSpan(description));
    EXPECT_EQ(std::u16string(marked), u"AB <<");
    EXPECT_EQ(std::u16string(description), Text(25158).substr(0, 7));
}

} // namespace
