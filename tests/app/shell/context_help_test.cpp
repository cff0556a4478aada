// Context help: the topics of help ids, the dialogs' description tables,
// the balloons of right-click and F1, the topic pages the platform help is
// asked for, and each written table against its dialog's template.
#include "app/base/bounded_strings.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/insert_symbol.h"
#include "app/base/ui_strings.h"
#include "app/document/recovery_dialog.h"
#include "app/shell/context_help.h"
#include "app/shell/help_tables.h"
#include "app/shell/language.h"
#include "app/shell/options_area.h"
#include "common/balloons.h"
#include "common/english_bundle.h"
#include "lang/base_ids.h"
#include "lang/document_ids.h"
#include "lang/shell_ids.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/help.h"
#include "platform/host.h"
#include "platform/user.h"
#include "support/startup.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Pairs compare by both members (found by argument lookup, so beside the
// record's own namespace).
bool operator==(const DialogHelpPair& a, const DialogHelpPair& b)
{
    return a.control == b.control && a.description == b.description;
}

namespace {

std::u16string Topic(int32_t helpId, bool* found = nullptr)
{
    // The buffer starts with other text, so an unknown id passes only if the call really writes
    // the start page over it.
    WCHAR topic[kHelpTopicCapacity] = u"left over from before";
    const bool answer = GetHelpTopicFile(helpId, WideSpan(topic));
    if (found) *found = answer;
    return topic;
}

// The rows of the help-id table at its range edges and where ids share a
// page, and ids it does not hold.
TEST(HelpTopics, RangeEdgesSharedRowsAndUnknownIds)
{
    // An id without a row still gets a usable page, index.htm, but the answer is false. Ids may
    // share a page, as 172 and 174 do, and the two integer limits check that the lookup copes with
    // any value.
    struct Case
    {
        int32_t helpId;
        const char16_t* topic;
        bool found;
    } const cases[] = {
        {2, u"about_quorvel.htm", true},
        {3, u"index.htm", false},
        {70, u"index.htm", false},
        {71, u"format_spreadsheet.htm", true},
        {72, u"format_spreadsheet.htm", true},
        {73, u"graph_color_schemes-dialog.htm", true},
        {172, u"ttest.htm", true},
        {174, u"ttest.htm", true},
        {575, u"exportgraph-options.htm", true},
        {599, u"summarystatisticstable.htm", true},
        {600, u"how_to.htm", true},
        {601, u"generaterandomsample.htm", true},
        {602, u"generaterandomsample.htm", true},
        {603, u"creategroupsfromquantiles.htm", true},
        {700, u"index.htm", false},
        {701, u"options.htm", true},
        {706, u"options.htm", true},
        {707, u"repeated-measures-anova.htm", true},
        {753, u"options.htm", true},
        {755, u"options.htm", true},
        {785, u"autorecover.htm", true},
        {813, u"age-related-reference-interval.htm", true},
        {816, u"age-related-reference-interval.htm", true},
        {817, u"index.htm", false},
        {999, u"comparison_of_coefficients_of_variation.htm", true},
        {1000, u"index.htm", false},
        {0, u"index.htm", false},
        {-1, u"index.htm", false},
        {32005, u"index.htm", false},
        {INT32_MIN, u"index.htm", false},
        {INT32_MAX, u"index.htm", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so the check cannot pass on a value that was
        // never set.
        bool found = !c.found;
        EXPECT_EQ(Topic(c.helpId, &found), c.topic) << c.helpId;
        EXPECT_EQ(found, c.found) << c.helpId;
    }
}

// Returns the pairs a help id fills in, in table order, and checks on the way that the unused
// pairs all stand at the end.
std::vector<DialogHelpPair> UsedPairs(int32_t helpId)
{
    DialogHelpTable table;
    for (DialogHelpPair& pair : table.pairs)
        pair = {7, 7};
    // Every pair held {7, 7} until now. A pair the fill neither sets nor clears would show up in
    // the result as a used one.
    FillDialogHelpTable(helpId, table);
    std::vector<DialogHelpPair> used;
    bool ended = false;
    for (const DialogHelpPair& pair : table.pairs) {
        // A pair of two zeros is an unused one. Any other pair found after it fails the check
        // below, but it is still collected.
        if (pair.control == 0 && pair.description == 0) {
            ended = true;
            continue;
        }
        EXPECT_FALSE(ended) << "help id " << helpId << ": a pair after the unused ones";
        used.push_back(pair);
    }
    return used;
}

TEST(DialogHelpTables, ThePrintDialogsHoldTheirPairsInOrder)
{
    const std::vector<DialogHelpPair> graphPrint = {
        {1, 197},    {2, 196},     {3, 4},      {8564, -1},   {8531, -1},  {32001, 188},
        {7069, 188}, {32003, 189}, {7072, 190}, {32004, 190}, {7073, 191}, {32005, 191},
        {7100, 192}, {7071, 193},  {7049, 501}, {7070, 195},  {7163, 305}};
    EXPECT_EQ(UsedPairs(57), graphPrint);
    const std::vector<DialogHelpPair> results = UsedPairs(56);
    // Stops here if the count is wrong, since the expected table for help id 614 is built from
    // this one.
    ASSERT_EQ(results.size(), 28u);
    std::vector<DialogHelpPair> data = results;
    const std::vector<DialogHelpPair> dataOnly = {{32014, 719}, {7582, 713}, {7583, 714},
                                                  {7584, 715},  {7585, 716}, {7586, 717},
                                                  {7587, 718},  {32015, -1}};
    // Help id 614 holds the 28 pairs of help id 56 followed by these 8, so 36 in all. The
    // comparison also covers their order, so a pair added to the shared part has to appear in both
    // tables.
    data.insert(data.end(), dataOnly.begin(), dataOnly.end());
    EXPECT_EQ(UsedPairs(614), data);
}

TEST(DialogHelpTables, IdsWithoutATableGetAClearedOne)
{
    // 600 has a topic page but no description table; the two lookups are independent of each
    // other.
    for (int32_t helpId : {0, -1, 70, 600, 32005, INT32_MAX})
        EXPECT_TRUE(UsedPairs(helpId).empty()) << helpId;
}

TEST(DialogHelpTables, TheFirstPairOfAControlCountsAndUnusedPairsAreNoControl)
{
    DialogHelpTable table{};
    table.pairs[0] = {7069, 188};
    table.pairs[1] = {7069, 200};
    table.pairs[2] = {7007, -942};
    // Index 68 is the last pair of the table, and the unused pairs before it must not end the
    // search early.
    table.pairs[68] = {32015, 12};
    // Control 7069 stands in the table twice, with 188 and then 200; the earlier pair wins.
    EXPECT_EQ(FindControlHelpId(table, 7069), 188);
    EXPECT_EQ(FindControlHelpId(table, 7007), -942);
    EXPECT_EQ(FindControlHelpId(table, 32015), 12) << "the last pair is searched too";
    EXPECT_EQ(FindControlHelpId(table, 7070), kNoDescription);
    // The unused pairs all have control 0, so a plain comparison would match one of them and give
    // description 0 instead of none.
    EXPECT_EQ(FindControlHelpId(table, 0), kNoDescription);
    // Descriptions from 0 up are added to 40000, so 188 becomes string 40188. Below that, -1 means
    // no description and gives 0, and other negative values name an interface string directly:
    // -942 is string 942.
    EXPECT_EQ(DescriptionStringId(0), 40000u);
    EXPECT_EQ(DescriptionStringId(188), 40188u);
    EXPECT_EQ(DescriptionStringId(-1), 0u);
    EXPECT_EQ(DescriptionStringId(-942), 942u);
}

// A window standing for a dialog: its help and context-menu messages go to
// the handlers with the help id of the moment, and what they showed is
// kept.
std::vector<uint32_t>& Shown()
{
    // Kept outside the fixture because the window procedure is a plain function and has no fixture
    // object to reach.
    static std::vector<uint32_t> shown;
    return shown;
}

// Both messages are answered here and go no further. The handlers return the id of the string they
// showed, or 0 for none, and that number is what the tests compare.
LRESULT CALLBACK TestDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HELP:
        Shown().push_back(
            HandleDialogHelp(reinterpret_cast<const HELPINFO*>(lParam), CurrentHelpId));
        return TRUE;
    case WM_CONTEXTMENU:
        Shown().push_back(HandleDialogContextMenu(window, CurrentHelpId));
        return TRUE;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The dialog's place on the screen. The window has no border or caption, so a child's position
// plus this corner is its screen position.
constexpr POINT kDialogCorner{100, 100};
using qvtest::kBalloonClass;

class ContextHelp : public testing::Test
{
protected:
    // The interface library has to be loaded before the string functions are pointed at it, and
    // the help folder set before the help file is prepared. The global flags are reset because
    // earlier tests change them.
    void SetUp() override
    {
        library_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(library_, nullptr);
        SetUiStringLibrarySource(&library_);
        InitMyLib2(GetModuleHandleW(nullptr));
        QvHostSetScreen(1024, 768, 96);
        const std::string folder = QV_BIN_DIR "/";
        SetLanguageFolder(WideView(std::u16string(folder.begin(), folder.end())));
        PrepareHelpFile(false);
        InitOnLineHelpModule();
        KeyboardHelpRequested = 0;
        Options.CalculatorHelpFlag = 0;
        Shown().clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = TestDialogProc;
        wc.lpszClassName = u"ContextHelpTestDialog";
        RegisterClassW(&wc);
        dialog_ = CreateWindowExW(0, u"ContextHelpTestDialog", u"Dialog", WS_POPUP | WS_VISIBLE,
                                  kDialogCorner.x, kDialogCorner.y, 400, 200, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(dialog_, nullptr);
        // A group box with a field inside it, and buttons beside it.
        Child(u"BUTTON", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 32003, {10, 10, 210, 110});
        // The field lies wholly inside the group box, so a point on it is inside both windows and
        // the lookup has to choose between them.
        Child(u"EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER, 7072, {30, 40, 130, 64});
        button_ = Child(u"BUTTON", WS_CHILD | WS_VISIBLE, 7007, {230, 10, 330, 34});
        Child(u"BUTTON", WS_CHILD | WS_VISIBLE, 12, {230, 50, 330, 74});
        Child(u"BUTTON", WS_CHILD | WS_VISIBLE, 1, {230, 90, 330, 114});
        // Lets the messages from creating the windows run out before a test starts counting.
        QvHostRunPending();
    }
    // Destroying the dialog takes its child controls with it. The help windows are closed
    // separately, as they are not its children.
    void TearDown() override
    {
        DestroyWindow(dialog_);
        HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
        QvHostRunPending();
    }

    // The rectangle gives corners inside the dialog, not a size: {30, 40, 130, 64} makes a control
    // 100 wide and 24 high. For a child window the menu parameter carries the control id.
    HWND Child(const WCHAR* className, DWORD style, int32_t id, RECT r)
    {
        return CreateWindowExW(0, className, u"", style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, dialog_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    // Right-click at a point of the dialog: the string it showed.
    uint32_t RightClickAt(int x, int y)
    {
        // The context-menu handler is given only the window and the help id, not the message's
        // point, so the cursor has to be there before the message is sent.
        QvHostMouseMove(kDialogCorner.x + x, kDialogCorner.y + y);
        QvHostRunPending();
        Shown().clear();
        SendMessageW(dialog_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog_),
                     MAKELPARAM(kDialogCorner.x + x, kDialogCorner.y + y));
        // 0 is a real answer, meaning no description was shown. The all-ones value means that no
        // handler ran.
        return Shown().empty() ? 0xFFFFFFFFu : Shown().back();
    }

    // F1 on the control with the focus, as the user presses it: the
    // string it showed.
    uint32_t PressF1On(int32_t controlId)
    {
        // F1 goes to the window with the focus, so the control is chosen by focus and the cursor
        // plays no part in choosing it.
        SetFocus(GetDlgItem(dialog_, controlId));
        Shown().clear();
        QvHostPressKey(VK_F1, 0);
        QvHostRunPending();
        return Shown().empty() ? 0xFFFFFFFFu : Shown().back();
    }

    // Lists the topic pages asked for so far, in order, up to the first index without an entry. A
    // page that was asked for but is missing fails the check inside the loop.
    static std::vector<std::u16string> TopicsShown()
    {
        std::vector<std::u16string> topics;
        WCHAR topic[kHelpTopicCapacity] = {};
        for (UINT i = 0; QvHelpTopicEntry(i, topic, kHelpTopicCapacity) != 0; ++i) {
            EXPECT_EQ(QvHelpTopicEntry(i, topic, kHelpTopicCapacity), QV_HELP_SHOWN)
                << "a missing page";
            topics.push_back(topic);
        }
        return topics;
    }

    HMODULE library_ = nullptr;
    HWND dialog_ = nullptr;
    HWND button_ = nullptr;
};

TEST_F(ContextHelp, AGroupBoxAnswersOnItsFrameAndTheControlsInsideItForThemselves)
{
    // Under help id 57 the group box 32003 has description 189 and the field 7072 has 190, which
    // gives strings 40189 and 40190.
    CurrentHelpId = 57;
    EXPECT_EQ(RightClickAt(15, 80), 40189u) << "on the group box's frame";
    EXPECT_EQ(RightClickAt(12, 12), 40189u) << "on its caption";
    EXPECT_EQ(RightClickAt(50, 50), 40190u) << "on the field inside it";
    // The buttons end at 330 across and 114 down, so this point touches only the dialog itself.
    EXPECT_EQ(RightClickAt(380, 180), 0u) << "over no control";
    // The edges of a window are not inside it.
    EXPECT_EQ(RightClickAt(30, 50), 40189u);
    // The field's left edge is at 30 and the group box's at 10. A point on the field's edge falls
    // through to the group box, and one on the group box's edge to nothing.
    EXPECT_EQ(RightClickAt(10, 50), 0u);
}

TEST_F(ContextHelp, HelpIdZeroAndUnknownIdsShowNoDescription)
{
    for (int32_t helpId : {0, 70, 32005}) {
        CurrentHelpId = helpId;
        EXPECT_EQ(RightClickAt(50, 50), 0u) << helpId;
        EXPECT_EQ(PressF1On(7007), 0u) << helpId;
    }
    // A help message without its information record is answered with 0.
    EXPECT_EQ(HandleDialogHelp(nullptr, 57), 0u);
    // F1 without the help command before it describes a control or does nothing; it opens no page,
    // even when there is no description.
    EXPECT_TRUE(TopicsShown().empty());
}

TEST_F(ContextHelp, AnInterfaceStringOfItsOwnShowsOnBothPaths)
{
    CurrentHelpId = 999;
    // The point lies on button 7007, whose string 942 is used as it is, without the 40000 added.
    EXPECT_EQ(RightClickAt(240, 20), 942u);
    EXPECT_EQ(PressF1On(7007), 942u);
}

TEST_F(ContextHelp, TheCalculatorFlagTurnsTheOrderOfItsDescriptions)
{
    // The flag swaps two descriptions. Control 12 has 722 and control 15 has 725 while it is 0,
    // and the other way round while it is 1.
    CurrentHelpId = 615;
    EXPECT_EQ(PressF1On(12), 40722u);
    EXPECT_EQ(RightClickAt(240, 60), 40722u);
    // The dialog stays open across the change, so the table has to be filled anew for each request
    // and not kept from the first one.
    Options.CalculatorHelpFlag = 1;
    EXPECT_EQ(PressF1On(12), 40725u);
    EXPECT_EQ(RightClickAt(240, 60), 40725u);
    DialogHelpTable table;
    FillDialogHelpTable(615, table);
    EXPECT_EQ(FindControlHelpId(table, 15), 722);
    Options.CalculatorHelpFlag = 0;
    FillDialogHelpTable(615, table);
    EXPECT_EQ(FindControlHelpId(table, 15), 725);
}

TEST_F(ContextHelp, AfterTheHelpCommandF1OpensTheTopicOnceThenDescribes)
{
    // A dialog above 32000 opens the "how to" page.
    CurrentHelpId = 32005;
    // Stands for the help command. It holds for one F1 only: that key press opens the topic,
    // describes nothing and sets the flag back to 0.
    KeyboardHelpRequested = 1;
    EXPECT_EQ(PressF1On(7007), 0u);
    EXPECT_EQ(KeyboardHelpRequested, 0);
    // The topic table has no row for 32005 and would give index.htm, so this page comes from the
    // separate rule for ids above 32000.
    EXPECT_EQ(TopicsShown(), std::vector<std::u16string>{u"how_to.htm"});
    EXPECT_EQ(PressF1On(7007), 0u) << "help id 32005 has no descriptions";
    EXPECT_EQ(TopicsShown().size(), 1u);

    // A dialog whose page is not written yet opens the start page; the
    // next F1 describes the control with the focus.
    CurrentHelpId = 999;
    KeyboardHelpRequested = 1;
    EXPECT_EQ(PressF1On(7007), 0u);
    EXPECT_EQ(PressF1On(7007), 942u);
    // The list still holds the page from the first half of the test, and the F1 that described a
    // control added nothing to it.
    EXPECT_EQ(TopicsShown(), (std::vector<std::u16string>{u"how_to.htm", u"index.htm"}));
}

TEST_F(ContextHelp, HelpButtonsOpenTheTopicOrTheStartPage)
{
    // Help id 0 (the insert-symbol dialog) and unknown ids open the start
    // page; a page the help folder holds opens itself.
    for (int32_t helpId : {0, -1, 70, 785, 600, 4})
        ShowHelpTopic(helpId);
    // Each request is listed, even when the same page is asked for again, so the first three ids
    // give index.htm three times.
    EXPECT_EQ(TopicsShown(),
              (std::vector<std::u16string>{u"index.htm", u"index.htm", u"index.htm",
                                           u"autorecover.htm", u"how_to.htm", u"index.htm"}));
}

TEST_F(ContextHelp, AWrittenDescriptionShowsInABalloonAtTheCursor)
{
    CurrentHelpId = kRecoveryHelpId;
    EXPECT_EQ(PressF1On(1), IDS_CONTROL_DESCRIPTION_BASE + IDH_RECOVERY_RECOVER);
    // No title is given, so any window of the balloon class is found.
    HWND balloon = FindWindowW(kBalloonClass, nullptr);
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(IsWindowVisible(balloon));
}

TEST(ContextHelpServices, TheDialogRunnerGetsTheHandlersAndTheHelpIdOfTheMoment)
{
    // The record starts empty, so each pointer found afterwards was put there by
    // AddContextHelpServices.
    DialogShellServices services{};
    AddContextHelpServices(services);
    ASSERT_NE(services.HandleDialogHelp, nullptr);
    ASSERT_NE(services.HandleDialogContextMenu, nullptr);
    ASSERT_NE(services.CurrentHelpId, nullptr);
    CurrentHelpId = 57;
    EXPECT_EQ(services.CurrentHelpId(), 57);
    // The service is a function, not a stored number, so a help id changed after the services were
    // set up is seen at the next call.
    CurrentHelpId = 785;
    EXPECT_EQ(services.CurrentHelpId(), 785);
}

// The shared routing sees each message first, and its result is returned when it takes the
// message. Cancel closes the dialog with 0, which is the value RunDialog then gives back.
INT_PTR CALLBACK RecoveryLikeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, 0, result)) return result;
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 0);
    return message == WM_INITDIALOG || message == WM_COMMAND;
}

void PressF1(HWND, void*)
{
    QvHostPressKey(VK_F1, 0);
}

// In a modal dialog the message filter takes F1: the dialog's topic opens.
TEST_F(ContextHelp, F1InAModalDialogOpensItsTopic)
{
    DialogShellServices services{};
    AddContextHelpServices(services);
    SetDialogShellServices(services);
    // The services and the hook have to be in place before the dialog runs, because F1 is caught
    // in its message loop and not in its dialog procedure.
    InstallDialogMessageHook();
    CurrentHelpId = kRecoveryHelpId;
    // The steps are queued before the dialog opens, since RunDialog does not return until it is
    // closed. They name the template, press F1 and then cancel.
    QvAnswerDialog(IDD_RECOVERY);
    QvAnswerCall(PressF1, nullptr);
    QvAnswerCancel();
    EXPECT_EQ(RunDialog(nullptr, RecoveryLikeDialogProc, IDD_RECOVERY, 0, 0), 0);
    // Nothing left in the queue shows that the dialog really opened and each step was used.
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(KeyboardHelpRequested, 0);
    EXPECT_EQ(TopicsShown(), std::vector<std::u16string>{u"autorecover.htm"});
}

void LookAtSymbolDialog(HWND, void* helpId)
{
    *static_cast<int32_t*>(helpId) = CurrentHelpId;
}

// The insert-symbol dialog has help id 0 for its time: its Help button
// opens the start page, and the opener's help id comes back afterwards.
TEST_F(ContextHelp, TheInsertSymbolDialogHasHelpIdZeroForItsTime)
{
    DialogShellServices services{};
    AddContextHelpServices(services);
    SetDialogShellServices(services);
    CurrentHelpId = kRecoveryHelpId;
    // A value that is neither 0 nor the opener's help id, so a look that never took place cannot
    // pass.
    int32_t helpIdInside = -5;
    QvAnswerDialog(IDD_INSERT_SYMBOL);
    QvAnswerCall(LookAtSymbolDialog, &helpIdInside);
    // The Help button is pressed while the dialog is open, when the help id is 0; that is why the
    // start page is listed and not the opener's own topic.
    QvAnswerPress(IDC_SYMBOL_HELP);
    QvAnswerCancel();
    int32_t code = 0;
    WCHAR face[kSymbolFaceCapacity] = {};
    EXPECT_FALSE(OpenInsertSymbolDialog(nullptr, code, face));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(helpIdInside, 0);
    EXPECT_EQ(CurrentHelpId, kRecoveryHelpId);
    EXPECT_EQ(TopicsShown(), std::vector<std::u16string>{u"index.htm"});
    SetDialogShellServices({});
}

// Answers only the start message, so the dialogs made from the templates do nothing of their own.
INT_PTR CALLBACK QuietDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// Each table written for a dialog of the interface library names controls
// of its template, and each of its descriptions has a text.
TEST(DialogHelpTables, EachWrittenTableMatchesItsTemplate)
{
    HMODULE library = qvtest::LoadEnglishBundle();
    ASSERT_NE(library, nullptr);
    SetUiStringLibrarySource(&library);
    InitMyLib2(GetModuleHandleW(nullptr));
    uint32_t checked = 0;
    for (uint32_t i = 0; i < WrittenDialogHelpTableCount(); ++i) {
        const WrittenDialogHelpTable& row = WrittenDialogHelpTableAt(i);
        // Each written table has to hold the pairs for controls 8564 and 8531 without a
        // description. This is checked even for rows that name no template.
        bool standard[2] = {};
        for (const DialogHelpPair& pair : row.pairs) {
            standard[0] = standard[0] || (pair.control == 8564 && pair.description == -1);
            standard[1] = standard[1] || (pair.control == 8531 && pair.description == -1);
        }
        EXPECT_TRUE(standard[0] && standard[1]) << "help id " << row.firstHelpId;
        if (row.templateId == 0) continue;
        // The dialog is created without a modal loop, only so that its controls can be looked up,
        // and is destroyed again before the next row.
        HWND dialog = CreateDialogParamW(library, MAKEINTRESOURCEW(row.templateId), nullptr,
                                         QuietDialogProc, 0);
        ASSERT_NE(dialog, nullptr) << "template " << row.templateId;
        for (const DialogHelpPair& pair : row.pairs) {
            // Pairs without a description are passed over, so the controls 8564 and 8531 need not
            // exist in the template.
            if (pair.control == 0 || pair.description == kNoDescription) continue;
            EXPECT_NE(GetDlgItem(dialog, pair.control), nullptr)
                << "template " << row.templateId << " has no control " << pair.control;
            EXPECT_FALSE(qvtest::UiText(DescriptionStringId(pair.description)).empty())
                << "template " << row.templateId << ": description " << pair.description
                << " has no text";
        }
        DestroyWindow(dialog);
        ++checked;
    }
    // Guards against a pass in which no row named a template and nothing was compared.
    EXPECT_GT(checked, 0u);
}

} // namespace
