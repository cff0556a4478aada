// The matching dialog through the platform's test hook: page 1's checks
// keep the page with their alert, an accepted page runs the passes and
// shows the results, a stop during the passes closes the dialog keeping
// the settings, a run without pairs offers no output, the advanced
// settings give the run its passes and seed, and stored settings that do
// not check fail page 1 before anything is read.
#include "app/base/input_alerts.h"
#include "app/base/text_fields.h"
#include "app/worksheet/matching_dialog.h"
#include "app/worksheet/matching_outputs.h"
#include "common/balloons.h"
#include "platform/common_controls.h"
#include "platform/controls.h"
#include "platform/dialog_testing.h"
#include "tests/app/worksheet/matching_fixture.h"
#include "lang/worksheet_ids.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace worksheet_test {
namespace {

// What a test sees of the open dialog.
struct Seen
{
    // FillPage and ClickOnPage set this when their queued action plays. The SaveRowNumbers double
    // posts Esc to it, so a test of a stop must queue one of them before Next.
    HWND dialog = nullptr;
    // 1, 2 or 3 by the page control a note found; 0 when that control was absent or when no noting
    // action played.
    int32_t page = 0;
    bool balloon = false;
    // Both flags start as true so that a test expecting disabled buttons cannot pass on the
    // defaults: the false has to come from NoteResults.
    bool matchEnabled = true;
    bool saveEnabled = true;
    std::u16string closeCaption;
    bool stopInPasses = false;
    std::u16string passLine, pairsLine;
    // -1 stands for a bar that was not read, as after a stop that closed the page.
    LRESULT barPosition = -1;
};
// The queued actions and the statistics doubles are lambdas without captures, so they leave what
// they see in this one static object. SetUp resets it, and tests that loop over cases reset it
// again for each case.
Seen& Look()
{
    static Seen s;
    return s;
}

// The page window shown inside the dialog: its child dialog.
HWND PageOf(HWND dialog)
{
    // A page is known by a control it holds: the status field for page 1, the pass line for page
    // 2, the report for page 3. GetDlgItem looks at direct children, so these controls must stay
    // directly on their pages.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, IDC_MATCHING_STATUS) || GetDlgItem(child, IDC_MATCHING_REPORT) ||
            GetDlgItem(child, IDC_MATCHING_PASS_LINE))
            return child;
    // No page found: the notes test for null and record page 0.
    return nullptr;
}

struct PageText
{
    int32_t id;
    std::u16string text;
};

class MatchingDialogTest : public MatchingTest
{
protected:
    // The base SetUp comes first, because it lends its own statistics and prepares the sheet; the
    // changed copy then replaces those statistics and the two columns are filled.
    void SetUp() override
    {
        MatchingTest::SetUp();
        Look() = Seen{};
        DataToolStatistics s = WorkLent();
        // The passes begin by saving the row numbers: Esc pressed then
        // reaches the stop poll of the first pass.
        s.SaveRowNumbers = [](int32_t n) {
            // The key is posted, not sent: it waits in the message queue until the running passes
            // look for messages, as a key pressed by the user would.
            if (Look().stopInPasses && Look().dialog)
                PostMessageW(Look().dialog, WM_KEYDOWN, VK_ESCAPE, 0);
            // This lambda replaces the fixture's, so it must still make the copy that
            // RestoreRowNumbers reads back. Rows count from 1, hence n + 1 elements: for n = 6 the
            // elements 0 to 6.
            std::copy(Work().rows.begin(), Work().rows.begin() + n + 1, Work().savedRows.begin());
        };
        SetDataToolStatistics(s);
        // Cases are rows 1, 3 and 5 (ages 30, 50, 70), controls rows 2, 4 and 6 (ages 31, 52, 90).
        // The nearest differences are 1, 2 and 20, so a tolerance of 2 or 5 allows two pairs and
        // 0.1 allows none.
        Column(0, u"status", {1, 0, 1, 0, 1, 0});
        Column(1, u"age", {30, 31, 50, 52, 70, 90});
    }

    // Types the texts into page 1 (and checks the boxes) before Next.
    static void FillPage(const std::vector<PageText>& texts, std::vector<int32_t> checks = {})
    {
        // The lambda cannot capture, so the texts and ids wait in statics until the action plays.
        // They are overwritten when FillPage is called, not when it plays: a second call before
        // the dialog has run would replace the first one's texts.
        static std::vector<PageText> t;
        static std::vector<int32_t> c;
        t = texts;
        c = checks;
        // This queues the action; it plays once the dialog is open, in its place among the other
        // answers.
        QvAnswerCall(
            [](HWND dialog, void*) {
                Look().dialog = dialog;
                HWND page = PageOf(dialog);
                for (const PageText& p : t)
                    SetDlgItemTextW(page, p.id, p.text.c_str());
                for (int32_t id : c) {
                    CheckDlgButton(page, id, BST_CHECKED);
                    // CheckDlgButton sets the box without notifying its parent, so the click is
                    // sent as well for the page to react to it.
                    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
                }
            },
            nullptr);
    }
    // After Next: whether the dialog still shows page 1 with a balloon.
    static void NoteStay()
    {
        // Queued right after the press of Next, so that it sees the page as the checks left it.
        QvAnswerCall(
            [](HWND dialog, void*) {
                HWND page = PageOf(dialog);
                Look().page = page && GetDlgItem(page, IDC_MATCHING_STATUS) ? 1 : 0;
                HWND balloon = qvtest::FindBalloon();
                Look().balloon = balloon != nullptr;
                // The balloon is removed once noted, so that FindBalloon in a later case cannot
                // take it for a new one.
                if (balloon) DestroyWindow(balloon);
            },
            nullptr);
    }
    // The test hook plays the next action as soon as the queue is empty,
    // before page 2's start timer is due: the action delivers the timer.
    static void FireStartTimer()
    {
        QvAnswerCall(
            [](HWND dialog, void*) {
                HWND page = PageOf(dialog);
                // The page is noted before the timer message, because a stop during the passes
                // closes the dialog and nothing could be found afterwards. This is how the Esc
                // test still sees page 2.
                Look().page = page && GetDlgItem(page, IDC_MATCHING_PASS_LINE) ? 2 : 0;
                if (!page) return;
                // SendMessageW returns after the page has handled the timer, so the lines read
                // below are those left at the end of the passes, such as "Pass 100".
                SendMessageW(page, WM_TIMER, kMatchingStartTimer, 0);
                // The page stays until the posted command to move on.
                if (!IsWindow(page)) return;
                WCHAR text[128] = {};
                GetDlgItemTextW(page, IDC_MATCHING_PASS_LINE, text, 128);
                Look().passLine = text;
                GetDlgItemTextW(page, IDC_MATCHING_PAIRS_LINE, text, 128);
                Look().pairsLine = text;
                // Read along with the two lines while page 2 still exists; after a stop none of
                // the three is reached and they keep their initial values.
                Look().barPosition =
                    SendDlgItemMessageW(page, IDC_MATCHING_PROGRESS_BAR, PBM_GETPOS, 0, 0);
            },
            nullptr);
    }
    // Must follow FireStartTimer in the queue: page 3 appears through the command posted at the
    // end of the passes.
    static void NoteResults()
    {
        QvAnswerCall(
            [](HWND dialog, void*) {
                HWND page = PageOf(dialog);
                Look().page = page && GetDlgItem(page, IDC_MATCHING_REPORT) ? 3 : 0;
                // A missing page also gives false here, so a test that expects disabled buttons
                // has to check the page number too.
                Look().matchEnabled =
                    page && IsWindowEnabled(GetDlgItem(page, IDC_MATCHING_MATCH_COLUMN));
                Look().saveEnabled =
                    page && IsWindowEnabled(GetDlgItem(page, IDC_MATCHING_SAVE_FILE));
                WCHAR caption[64] = {};
                // The closing button belongs to the dialog, not to the page, so its caption is
                // read from the dialog window.
                GetDlgItemTextW(dialog, IDCANCEL, caption, 64);
                Look().closeCaption = caption;
            },
            nullptr);
    }
    void TearDown() override
    {
        // The hosts outlive a test, so they are emptied here; otherwise the advanced settings
        // double would still answer in the next test.
        SetMatchingHosts(MatchingHosts{});
        MatchingTest::TearDown();
    }

    // Clicks a button of page 1, as the user does.
    static void ClickOnPage(int32_t id)
    {
        // Kept in a static for the lambda, so one click can be waiting at a time, as with the
        // texts of FillPage.
        static int32_t button;
        button = id;
        QvAnswerCall(
            [](HWND dialog, void*) {
                Look().dialog = dialog;
                // The message carries the button's window handle in its last parameter, as Windows
                // sends it for a real click.
                SendMessageW(PageOf(dialog), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(PageOf(dialog), button)));
            },
            nullptr);
    }

    // Queue the answers before calling this: it returns when the dialog has closed. The result is
    // true once Next was pressed, even if page 1 refused, and false if the dialog was cancelled
    // without it.
    bool Open() { return RunMatchingDialog(*state_, settings_); }
};

// What the advanced settings double was given and answers.
struct AdvancedDouble
{
    // The first three members are the answer, in the order the test's braces fill them; the rest
    // record what the dialog passed in and start at 0.
    bool accept = true;
    int32_t passes = 0, seed = 0;
    int32_t calls = 0, helpId = 0, passesShown = 0, seedShown = 0;
};
AdvancedDouble& Advanced()
{
    static AdvancedDouble a;
    return a;
}
bool AdvancedSettingsDouble(HWND, int32_t helpId, int32_t& passes, int32_t& seed)
{
    AdvancedDouble& a = Advanced();
    // Counted and recorded before the answer is decided, so that a cancelled call is checked like
    // an accepted one.
    a.calls++;
    a.helpId = helpId;
    a.passesShown = passes;
    a.seedShown = seed;
    // On cancel both references stay untouched, which lets the test see that the stored 100 and 5
    // survive.
    if (!a.accept) return false;
    passes = a.passes;
    seed = a.seed;
    return true;
}

TEST_F(MatchingDialogTest, TheAdvancedSettingsGiveTheRunItsPassesAndSeed)
{
    // The last three columns are the outcome: the line of the last pass and the values left in the
    // settings. Zero passes entered must come back stored as 1, with "Pass 1" shown.
    const struct
    {
        const char* name;
        bool accept;
        int32_t passes, seed;
        const char16_t* passLine;
        int32_t storedPasses, storedSeed;
    } cases[] = {
        {"accepted", true, 7, 42, u"Pass 7", 7, 42},
        {"cancelled: the stored values stay", false, 7, 42, u"Pass 100", 100, 5},
        {"fewer than one pass runs once", true, 0, 9, u"Pass 1", 1, 9},
    };
    MatchingHosts hosts{};
    hosts.RunAdvancedOptionsDialog = AdvancedSettingsDouble;
    SetMatchingHosts(hosts);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Look() = Seen{};
        Advanced() = AdvancedDouble{c.accept, c.passes, c.seed};
        // Set again for each case, since an accepted case leaves its own values in the settings:
        // after the first one they would be 7 and 42.
        settings_.passes = 100;
        settings_.seed = 5;
        // A new state keeps the pairs and rows of the previous case out of this run.
        FreeMatchingRecords(state_);
        state_ = CreateMatchingState();
        QvAnswerDialog(IDD_MATCHING);
        // The click comes before the page is filled and Next pressed, so the passes and seed are
        // already chosen when the run starts.
        ClickOnPage(IDC_MATCHING_ADVANCED);
        FillPage({{IDC_MATCHING_STATUS, u"status"},
                  {IDC_MATCHING_VARIABLE_1, u"age"},
                  {IDC_MATCHING_TOLERANCE_1, u"2"}});
        QvAnswerPress(IDOK);
        FireStartTimer();
        QvAnswerCancel();
        EXPECT_TRUE(Open());
        EXPECT_TRUE(FailedDialogs().empty());
        EXPECT_EQ(Advanced().calls, 1);
        EXPECT_EQ(Advanced().helpId, kMatchingSettingsHelpId);
        EXPECT_EQ(Advanced().passesShown, 100) << "the dialog shows the stored passes";
        EXPECT_EQ(Advanced().seedShown, 5);
        // The pass line is read after the last pass, so its number is the count of passes made.
        EXPECT_EQ(Look().passLine, std::u16string(c.passLine)) << "the run made that many passes";
        EXPECT_EQ(settings_.passes, c.storedPasses);
        EXPECT_EQ(settings_.seed, c.storedSeed);
        EXPECT_EQ(Doubles().helpId, kMatchingHelpId) << "the dialog's help is back";
    }
}

// The program's check of an expression field, over the formula compiler:
// a text that does not compile is refused, and the double notes its field.
std::vector<int32_t>& RefusedFields()
{
    // Control ids in the order of refusal. The test clears the list for each case and expects one
    // entry, which also shows that page 1 stops at the first refused field.
    static std::vector<int32_t> fields;
    return fields;
}
bool CompilingValidator(HWND dialog, int32_t, int32_t controlId, bool allowEmpty, int32_t alertId,
                        WideSpan text)
{
    // The text goes into the caller's buffer, so the page receives the trimmed expression along
    // with the verdict.
    GetDlgItemTextW(dialog, controlId, text.data(), static_cast<int>(text.capacity()));
    TrimSpaces(text);
    // Tested after trimming, so a field of spaces counts as empty. An empty field passes where the
    // page allows it; otherwise it gets the alert and is noted.
    if (text.length() == 0) {
        if (allowEmpty) return true;
        AlertDialogItem(dialog, controlId, alertId, controlId);
        RefusedFields().push_back(controlId);
        return false;
    }
    uint8_t code[kFormulaCodeCapacity] = {};
    uint16_t length = 0;
    CompileFormula(0, -1, -1, WideView(text), code, kFormulaCodeCapacity, length);
    // Two conditions: the compiler produced code, and that code does not begin with a text
    // literal. A field that fails either one is noted without an alert, so the broken cases are
    // judged by the noted field and not by a balloon.
    if (length > 0 && code[0] != fc::kLiteralText) return true;
    RefusedFields().push_back(controlId);
    return false;
}

TEST_F(MatchingDialogTest, StoredEmptyOrBrokenExpressionsFailPageOneNeverTheRun)
{
    DataToolHosts hosts{};
    hosts.ValidateExpressionField = CompilingValidator;
    SetDataToolHosts(hosts);
    // Each case has one fault and the rest is valid, so the refused field is unambiguous.
    const struct
    {
        const char* name;
        const char16_t* status;
        const char16_t* variable;
        const char16_t* filter;
        int32_t refused; // the field refused; 0: a balloon on the first variable
    } cases[] = {
        {"empty status", u"", u"age", u"", IDC_MATCHING_STATUS},
        {"broken status", u"status+(", u"age", u"", IDC_MATCHING_STATUS},
        {"broken variable", u"status", u"age*/2", u"", IDC_MATCHING_VARIABLE_1},
        {"broken filter", u"status", u"age", u"age>(", IDC_MATCHING_FILTER},
        {"no variable at all", u"status", u"", u"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Look() = Seen{};
        RefusedFields().clear();
        // Back to the defaults first, or the previous case's texts would stay, for example its
        // broken filter.
        SetDefaultMatchingSettings(settings_);
        Status(c.status);
        // The tolerance of 2 is valid, so the variable's text alone can fail the criterion.
        Criteria({{c.variable, 2, false}});
        CopyText(c.filter, settings_.filter);
        // Copied before the dialog opens, to show afterwards that the refused page wrote nothing
        // over the stored texts.
        const MatchingSettings stored = settings_;
        FreeMatchingRecords(state_);
        state_ = CreateMatchingState();
        // The stored settings fill page 1; Next at once.
        QvAnswerDialog(IDD_MATCHING);
        // There is no FillPage before this: the stored settings themselves must be what page 1
        // checks.
        QvAnswerPress(IDOK);
        NoteStay();
        QvAnswerCancel();
        EXPECT_TRUE(Open());
        EXPECT_TRUE(FailedDialogs().empty());
        EXPECT_EQ(Look().page, 1) << "page 1 stays";
        // With no variable the validator refuses nothing; the alert comes from the page's own
        // check that at least one variable is given.
        if (c.refused != 0) {
            ASSERT_EQ(RefusedFields().size(), 1u);
            EXPECT_EQ(RefusedFields()[0], c.refused);
        } else {
            EXPECT_TRUE(RefusedFields().empty());
            EXPECT_TRUE(Look().balloon);
        }
        EXPECT_EQ(state_->pairs, 0);
        EXPECT_EQ(state_->accepted, 0) << "nothing was read";
        EXPECT_EQ(std::u16string(settings_.statusVariable), std::u16string(stored.statusVariable));
        EXPECT_EQ(std::u16string(settings_.criteria[0].variable),
                  std::u16string(stored.criteria[0].variable));
        EXPECT_EQ(std::u16string(settings_.filter), std::u16string(stored.filter));
    }
}

TEST_F(MatchingDialogTest, PageOneKeepsThePageWithItsAlert)
{
    const struct
    {
        const char* name;
        std::vector<PageText> texts;
    } cases[] = {
        {"no status variable",
         {{IDC_MATCHING_VARIABLE_1, u"age"}, {IDC_MATCHING_TOLERANCE_1, u"3"}}},
        {"no matching variable", {{IDC_MATCHING_STATUS, u"status"}}},
        {"no tolerance", {{IDC_MATCHING_STATUS, u"status"}, {IDC_MATCHING_VARIABLE_2, u"age"}}},
    };
    // The settings need no reset between cases: a refused page stores nothing, so each case opens
    // an empty page 1 again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Look() = Seen{};
        QvAnswerDialog(IDD_MATCHING);
        FillPage(c.texts);
        QvAnswerPress(IDOK);
        NoteStay();
        QvAnswerCancel();
        EXPECT_TRUE(Open()) << "Next was pressed";
        EXPECT_EQ(Look().page, 1);
        EXPECT_TRUE(Look().balloon);
        // An empty first character means that the status typed in the second and third case did
        // not reach the settings.
        EXPECT_EQ(settings_.statusVariable[0], 0) << "nothing stored";
        EXPECT_EQ(state_->pairs, 0);
    }
    EXPECT_TRUE(FailedDialogs().empty());
}

TEST_F(MatchingDialogTest, AcceptedPageRunsThePassesAndShowsTheResults)
{
    // The answers play in this order: fill, Next, the start timer, the notes on page 3, close. The
    // timer must come before the notes, or there would be no results page to look at.
    QvAnswerDialog(IDD_MATCHING);
    // An exact box accepts a variable without tolerance; the slot order is
    // compacted by the run.
    FillPage({{IDC_MATCHING_STATUS, u"status"},
              {IDC_MATCHING_VARIABLE_2, u"age"},
              {IDC_MATCHING_TOLERANCE_2, u"2"},
              {IDC_MATCHING_VARIABLE_4, u"status*0"}},
             {IDC_MATCHING_EXACT_4});
    QvAnswerPress(IDOK);
    FireStartTimer();
    NoteResults();
    QvAnswerCancel();
    EXPECT_TRUE(Open());
    EXPECT_TRUE(FailedDialogs().empty());
    EXPECT_EQ(Look().page, 3);
    EXPECT_EQ(Look().passLine, u"Pass 100");
    EXPECT_EQ(Look().pairsLine, u"2 pairs, found in pass 1")
        << "equal distances keep the first pass";
    // The bar must have reached its end, not stopped at the last step before it.
    EXPECT_EQ(Look().barPosition, 100);
    EXPECT_EQ(Look().closeCaption, u"Close");
    // 30 goes with 31 and 50 with 52; 70 and 90 differ by 20 and stay alone. The variable status*0
    // is 0 in every row, so matching it exactly excludes no pair.
    EXPECT_EQ(state_->pairs, 2);
    EXPECT_TRUE(Look().matchEnabled);
    EXPECT_TRUE(Look().saveEnabled);
    // Slots 2 and 4 were filled on the page and come back as criteria 0 and 1, each with its own
    // tolerance or exact mark.
    EXPECT_EQ(std::u16string(settings_.criteria[0].variable), u"age");
    EXPECT_EQ(settings_.criteria[0].tolerance, 2);
    EXPECT_EQ(std::u16string(settings_.criteria[1].variable), u"status*0");
    EXPECT_EQ(settings_.criteria[1].exact, 1);
    EXPECT_EQ(settings_.passes, 100);

    // Reopened, page 1 shows the compacted slots.
    static std::u16string first, second, fourth;
    QvAnswerDialog(IDD_MATCHING);
    // The lambda reaches the three strings without a capture because they are static.
    QvAnswerCall(
        [](HWND dialog, void*) {
            HWND page = PageOf(dialog);
            WCHAR text[64] = {};
            GetDlgItemTextW(page, IDC_MATCHING_VARIABLE_1, text, 64);
            first = text;
            GetDlgItemTextW(page, IDC_MATCHING_VARIABLE_2, text, 64);
            second = text;
            GetDlgItemTextW(page, IDC_MATCHING_VARIABLE_4, text, 64);
            fourth = text;
        },
        nullptr);
    QvAnswerCancel();
    // The state is new but the settings are kept, so the slots shown can come from the settings
    // alone.
    FreeMatchingRecords(state_);
    state_ = CreateMatchingState();
    EXPECT_FALSE(Open()) << "Next was not pressed";
    EXPECT_EQ(first, u"age");
    EXPECT_EQ(second, u"status*0");
    // The old fourth slot must be empty, or status*0 would count twice in the next run.
    EXPECT_EQ(fourth, u"");
}

TEST_F(MatchingDialogTest, WithoutPairsBothOutputsAreDisabled)
{
    QvAnswerDialog(IDD_MATCHING);
    // The smallest difference between a case and a control is 1, so a tolerance of 0.1 leaves no
    // pair, yet the run still goes on to page 3.
    FillPage({{IDC_MATCHING_STATUS, u"status"},
              {IDC_MATCHING_VARIABLE_1, u"age"},
              {IDC_MATCHING_TOLERANCE_1, u"0.1"}});
    QvAnswerPress(IDOK);
    FireStartTimer();
    NoteResults();
    QvAnswerCancel();
    Open();
    EXPECT_EQ(Look().page, 3);
    EXPECT_EQ(state_->pairs, 0);
    EXPECT_FALSE(Look().matchEnabled);
    EXPECT_FALSE(Look().saveEnabled);
}

TEST_F(MatchingDialogTest, EscDuringThePassesClosesTheDialogKeepingTheSettings)
{
    // Set before the dialog opens; the row numbers are saved at the start of the passes, and the
    // double then posts Esc to the window that FillPage noted.
    Look().stopInPasses = true;
    QvAnswerDialog(IDD_MATCHING);
    FillPage({{IDC_MATCHING_STATUS, u"status"},
              {IDC_MATCHING_VARIABLE_1, u"age"},
              {IDC_MATCHING_TOLERANCE_1, u"5"}});
    QvAnswerPress(IDOK);
    FireStartTimer();
    // No cancel is queued: the stop itself has to close the dialog, or Open would be left with an
    // unanswered one.
    EXPECT_TRUE(Open());
    EXPECT_EQ(Look().page, 2);
    EXPECT_TRUE(FailedDialogs().empty()) << "the dialog closed by itself";
    // Page 1 stores its entries when it is accepted, before the passes, so a stop does not lose
    // them.
    EXPECT_EQ(std::u16string(settings_.statusVariable), u"status");
    EXPECT_EQ(std::u16string(settings_.criteria[0].variable), u"age");
    EXPECT_EQ(settings_.criteria[0].tolerance, 5);
    // The tolerance of 5 would allow two pairs, so 0 shows that the stopped run left no result
    // behind.
    EXPECT_EQ(state_->pairs, 0);
}

} // namespace
} // namespace worksheet_test
