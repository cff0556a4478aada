// The matching dialog through the platform's test hook: page 1's checks
// keep the page with their alert, an accepted page runs the passes and
// shows the results, a stop during the passes closes the dialog keeping
// the settings, and a run without pairs offers no output.
#include "app/worksheet/matching_dialog.h"
#include "app/worksheet/matching_outputs.h"
#include "platform/common_controls.h"
#include "platform/controls.h"
#include "tests/app/worksheet/matching_fixture.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace worksheet_test {
namespace {

// What a test sees of the open dialog.
struct Seen
{
    HWND dialog = nullptr;
    int32_t page = 0;
    bool balloon = false;
    bool matchEnabled = true;
    bool saveEnabled = true;
    std::u16string closeCaption;
    bool stopInPasses = false;
    std::u16string passLine, pairsLine;
    LRESULT barPosition = -1;
};
Seen& Look()
{
    static Seen s;
    return s;
}

// The page window shown inside the dialog: its child dialog.
HWND PageOf(HWND dialog)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, IDC_MATCHING_STATUS) || GetDlgItem(child, IDC_MATCHING_REPORT) ||
            GetDlgItem(child, IDC_MATCHING_PASS_LINE))
            return child;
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
    void SetUp() override
    {
        MatchingTest::SetUp();
        Look() = Seen{};
        DataToolStatistics s = WorkLent();
        // The passes begin by saving the row numbers: Esc pressed then
        // reaches the stop poll of the first pass.
        s.SaveRowNumbers = [](int32_t n) {
            if (Look().stopInPasses && Look().dialog)
                PostMessageW(Look().dialog, WM_KEYDOWN, VK_ESCAPE, 0);
            std::copy(Work().rows.begin(), Work().rows.begin() + n + 1, Work().savedRows.begin());
        };
        SetDataToolStatistics(s);
        Column(0, u"status", {1, 0, 1, 0, 1, 0});
        Column(1, u"age", {30, 31, 50, 52, 70, 90});
    }

    // Types the texts into page 1 (and checks the boxes) before Next.
    static void FillPage(const std::vector<PageText>& texts, std::vector<int32_t> checks = {})
    {
        static std::vector<PageText> t;
        static std::vector<int32_t> c;
        t = texts;
        c = checks;
        QvAnswerCall(
            [](HWND dialog, void*) {
                Look().dialog = dialog;
                HWND page = PageOf(dialog);
                for (const PageText& p : t)
                    SetDlgItemTextW(page, p.id, p.text.c_str());
                for (int32_t id : c) {
                    CheckDlgButton(page, id, BST_CHECKED);
                    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
                }
            },
            nullptr);
    }
    // After Next: whether the dialog still shows page 1 with a balloon.
    static void NoteStay()
    {
        QvAnswerCall(
            [](HWND dialog, void*) {
                HWND page = PageOf(dialog);
                Look().page = page && GetDlgItem(page, IDC_MATCHING_STATUS) ? 1 : 0;
                HWND balloon = FindWindowExW(nullptr, nullptr,
                                             u"{83E87AB0-0807-47D4-8688-1D1723AFF496}", nullptr);
                Look().balloon = balloon != nullptr;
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
                Look().page = page && GetDlgItem(page, IDC_MATCHING_PASS_LINE) ? 2 : 0;
                if (!page) return;
                SendMessageW(page, WM_TIMER, kMatchingStartTimer, 0);
                // The page stays until the posted command to move on.
                if (!IsWindow(page)) return;
                WCHAR text[128] = {};
                GetDlgItemTextW(page, IDC_MATCHING_PASS_LINE, text, 128);
                Look().passLine = text;
                GetDlgItemTextW(page, IDC_MATCHING_PAIRS_LINE, text, 128);
                Look().pairsLine = text;
                Look().barPosition =
                    SendDlgItemMessageW(page, IDC_MATCHING_PROGRESS_BAR, PBM_GETPOS, 0, 0);
            },
            nullptr);
    }
    static void NoteResults()
    {
        QvAnswerCall(
            [](HWND dialog, void*) {
                HWND page = PageOf(dialog);
                Look().page = page && GetDlgItem(page, IDC_MATCHING_REPORT) ? 3 : 0;
                Look().matchEnabled =
                    page && IsWindowEnabled(GetDlgItem(page, IDC_MATCHING_MATCH_COLUMN));
                Look().saveEnabled =
                    page && IsWindowEnabled(GetDlgItem(page, IDC_MATCHING_SAVE_FILE));
                WCHAR caption[64] = {};
                GetDlgItemTextW(dialog, IDCANCEL, caption, 64);
                Look().closeCaption = caption;
            },
            nullptr);
    }
    bool Open() { return RunMatchingDialog(*state_, settings_); }
};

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
        EXPECT_EQ(settings_.statusVariable[0], 0) << "nothing stored";
        EXPECT_EQ(state_->pairs, 0);
    }
    EXPECT_TRUE(FailedDialogs().empty());
}

TEST_F(MatchingDialogTest, AcceptedPageRunsThePassesAndShowsTheResults)
{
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
    EXPECT_EQ(Look().barPosition, 100);
    EXPECT_EQ(Look().closeCaption, u"Close");
    EXPECT_EQ(state_->pairs, 2);
    EXPECT_TRUE(Look().matchEnabled);
    EXPECT_TRUE(Look().saveEnabled);
    EXPECT_EQ(std::u16string(settings_.criteria[0].variable), u"age");
    EXPECT_EQ(settings_.criteria[0].tolerance, 2);
    EXPECT_EQ(std::u16string(settings_.criteria[1].variable), u"status*0");
    EXPECT_EQ(settings_.criteria[1].exact, 1);
    EXPECT_EQ(settings_.passes, 100);

    // Reopened, page 1 shows the compacted slots.
    static std::u16string first, second, fourth;
    QvAnswerDialog(IDD_MATCHING);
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
    FreeMatchingRecords(state_);
    state_ = CreateMatchingState();
    EXPECT_FALSE(Open()) << "Next was not pressed";
    EXPECT_EQ(first, u"age");
    EXPECT_EQ(second, u"status*0");
    EXPECT_EQ(fourth, u"");
}

TEST_F(MatchingDialogTest, WithoutPairsBothOutputsAreDisabled)
{
    QvAnswerDialog(IDD_MATCHING);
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
    Look().stopInPasses = true;
    QvAnswerDialog(IDD_MATCHING);
    FillPage({{IDC_MATCHING_STATUS, u"status"},
              {IDC_MATCHING_VARIABLE_1, u"age"},
              {IDC_MATCHING_TOLERANCE_1, u"5"}});
    QvAnswerPress(IDOK);
    FireStartTimer();
    EXPECT_TRUE(Open());
    EXPECT_EQ(Look().page, 2);
    EXPECT_TRUE(FailedDialogs().empty()) << "the dialog closed by itself";
    EXPECT_EQ(std::u16string(settings_.statusVariable), u"status");
    EXPECT_EQ(std::u16string(settings_.criteria[0].variable), u"age");
    EXPECT_EQ(settings_.criteria[0].tolerance, 5);
    EXPECT_EQ(state_->pairs, 0);
}

} // namespace
} // namespace worksheet_test
