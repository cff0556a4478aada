// The report links: the link-values and link-context files as a procedure
// writes them, the save links writing into the worksheet, and the cmd:
// dispatcher driven with URLs on a window that records what it is sent.
#include "app/framework/report_links.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/base/sheet_dimensions.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "app/document/recent_commands.h"
#include "app/framework/results_window.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/worksheet_store.h"
#include "common/balloons.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/common/english_bundle.h"
#include "tests/common/test_folder.h"

namespace framework_test {
namespace {

// Drives DispatchReportLink with cmd: URLs and looks at what comes out: cells in the worksheet,
// questions put to the doubles, messages to a recorder window, or a balloon. Values and Context
// first write real link files under the worksheet's current generation, and Click hands their
// paths over with the URL. g_links holds both what the doubles answer and what they heard. SetUp
// makes it fresh, so a test sets its answers before the click and reads the records after it. The
// layout of the two file kinds is also checked byte by byte.
constexpr ULONGLONG kLongRun = 0x100000000ull + 0xFFFFFF00ull;
// What the frame's doubles heard and answer.
struct LinkDoubles {
    // One question for a save column, recorded as it was proposed, before the double puts its own
    // answer in.
    struct Asked {
        std::u16string title;
        int32_t kind;
        int32_t column;
        std::u16string name;
        bool offered;
    };
    std::vector<Asked> asked;
    // False stands for a cancelled column dialog, after which nothing may be written.
    bool answer = true;
    bool standardise = false;
    int32_t chosenColumn = -1;  // -1: keep the proposal
    std::vector<std::u16string> fileDialogs;
    std::u16string fileTarget;  // empty: cancel
    std::vector<uint32_t> graphs;
    // Holds the variable of the latest graph only, while graphs keeps every command in order.
    std::u16string graphFirstVariable;
    bool accepted = false;
    // What the recorder window was sent.
    std::vector<std::pair<UINT, WPARAM>> sent;
};
// The services are lambdas without captures and the window procedure is a plain function, so they
// can reach a test's data only through a global.
LinkDoubles g_links;

ReportLinkServices Doubles()
{
    ReportLinkServices s{};
    s.AskSaveColumn = [](WideView title, int32_t kind, int32_t& column, WideSpan name, bool offered,
                         bool& standardise) {
        // Recorded before the column is changed, since column is both the proposal and the answer.
        g_links.asked.push_back({std::u16string(title.view()), kind, column, std::u16string(WideView(name).view()),
                                 offered});
        if (g_links.chosenColumn >= 0) column = g_links.chosenColumn;
        standardise = g_links.standardise;
        return g_links.answer;
    };
    s.RunSaveFileDialog = [](HWND, WideSpan name) {
        g_links.fileDialogs.emplace_back(WideView(name).view());
        // A cancel returns before the name is touched. The proposal has been recorded by then, so
        // a test can still read it.
        if (g_links.fileTarget.empty()) return false;
        CopyString(name, WideView(g_links.fileTarget));
        return true;
    };
    s.RunFollowUpGraph = [](uint32_t command, ReportLinkContext& record) {
        g_links.graphs.push_back(command);
        g_links.graphFirstVariable = record.FirstVariable;
    };
    // Does nothing on purpose. If it cleared the mark, the accepted value that a test sets before
    // its click would be lost.
    s.ClearProcedureDialogAccepted = [] {};
    s.ProcedureDialogAccepted = [] { return g_links.accepted; };
    return s;
}

// Plays two parts for the dispatcher: the MDI client that is asked for its active child, and that
// child itself. Answering with its own handle makes the messages meant for the worksheet window
// arrive here too.
LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MDIGETACTIVE) return reinterpret_cast<LRESULT>(window);
    if (message == kResultsCommandMessage || message == kResultsHelpMessage || message == kMessageShowCase) {
        // The row in wParam and the column in lParam are packed into one number, so row 4 in
        // column 3 is kept as 4003. The other two messages keep their wParam as it is.
        g_links.sent.emplace_back(message, message == kMessageShowCase ? WPARAM(wParam * 1000 + lParam) : wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Each byte becomes one unit, which is right for plain ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Bytes(const std::u16string& path) { return qvtest::ReadFile(qvtest::LinuxPath(path)); }

class ReportLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        QvClearDialogAnswers();
        g_links = LinkDoubles{};
        SetReportLinkServices(Doubles());
        // The store is global, so whatever an earlier test left in it is dropped before it is set
        // up anew.
        FreeWorksheetStore();
        InitWorksheetStoreModule();
        ASSERT_TRUE(InitWorksheetStore());
        // A run of more than 49 days: the 32-bit tick has wrapped, and a
        // report made after the last change must still count as current.
        QvSetTestClock(kLongRun, nullptr);
        // The clock stands at 0x1FFFFFF00 milliseconds, about 99 days. Its low 32 bits are
        // 0xFFFFFF00, only 256 short of the next wrap. The change is stamped here and the clock
        // then moves on by one, so link files written by a test are later than the last change.
        StampDataChange();
        QvAdvanceTestClock(1);
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecorderProc;
        wc.lpszClassName = u"QvLinkRecorder";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, u"QvLinkRecorder", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window_);
        // The recorder stands in for the frame's MDI client, so show-case messages end up in
        // RecorderProc.
        WorksheetMdiClient = window_;
    }
    void TearDown() override
    {
        // Cleared before the window goes, so that the global never holds the handle of a destroyed
        // window.
        WorksheetMdiClient = nullptr;
        DestroyWindow(window_);
        for (const std::u16string& path : made_) std::filesystem::remove(qvtest::LinuxPath(path));
        FreeWorksheetStore();
        QvReleaseTestClock();
        SetReportLinkServices({});
        QvClearDialogAnswers();
        SetUiStringLibrarySource(nullptr);
    }

    // A link-values file of the cases' rows and arrays (entry 0 unused).
    std::u16string Values(uint32_t code, const char16_t* prefix, const std::vector<int32_t>& rows,
                          const std::vector<double>& a, const std::vector<double>& b, bool flagA, bool flagB,
                          double scale = 1)
    {
        // The vectors include the unused entry 0, so the count passed on is one less than their
        // size: four rows make a count of 3. An empty vector is passed as null, which leaves that
        // array out of the file.
        WCHAR path[kResultsPathCapacity] = {};
        SaveLinkValuesArrays(WideSpan(path), code, WideView(std::u16string_view(prefix)),
                             static_cast<int32_t>(rows.size()) - 1, rows.data(), a.empty() ? nullptr : a.data(),
                             b.empty() ? nullptr : b.data(), flagA, flagB, scale);
        made_.emplace_back(path);
        return path;
    }
    std::u16string Context(const char16_t* first, const char16_t* second)
    {
        // Every context carries the same filter text and numbers, so the tests differ only in the
        // two variable names. The path is noted for removal in TearDown.
        WCHAR path[kResultsPathCapacity] = {};
        EXPECT_TRUE(RegisterReportLinkContext(WideSpan(path), WideView(std::u16string_view(first)),
                                              WideView(std::u16string_view(second)), nullptr, WideView(u"SEX=1"),
                                              WideView(u""), WideView(u""), -1, 1, -1, -1, true, false));
        made_.emplace_back(path);
        return path;
    }
    void Click(const std::u16string& url, std::u16string values = u"", std::u16string context = u"")
    {
        // The dispatcher takes the two paths as writable spans, so they are copied into buffers of
        // full capacity. An empty path means the report has no such file.
        WCHAR v[kResultsPathCapacity] = {};
        WCHAR c[kResultsPathCapacity] = {};
        CopyString(WideSpan(v), WideView(values));
        CopyString(WideSpan(c), WideView(context));
        DispatchReportLink(window_, WideSpan(v), WideSpan(c), WideView(url));
    }
    // The number in a cell, NaN when it holds none; decimals byte beside.
    static double Number(int32_t column, int32_t row, uint8_t* decimals = nullptr)
    {
        CellRecord record{};
        // A number constant has its mark in byte 0, the decimals in byte 1 and the eight-byte
        // value from byte 2. Empty cells, texts and formulas give NaN, which compares equal to
        // nothing, so a missing value fails the check.
        if (!ReadCellRecord(column, row, record, false) || record.codeLength != kNumberConstantLength ||
            record.code[0] != kNumberConstant)
            return std::nan("");
        if (decimals) *decimals = record.code[1];
        double x = 0;
        std::memcpy(&x, record.code + 2, sizeof(x));
        return x;
    }
    static std::u16string Header(int32_t column)
    {
        // Row 0 of a column holds its name, and the data begin at row 1.
        WCHAR text[300] = {};
        uint16_t attributes = 0;
        GetCellText(column, 0, WideSpan(text), attributes);
        return text;
    }
    // The balloon over the window, if one was shown; it is closed.
    bool TakeBalloon()
    {
        // The balloon is destroyed once found, so the next call can see only one that a later
        // click has opened.
        HWND balloon = qvtest::FindBalloon();
        if (!balloon) return false;
        DestroyWindow(balloon);
        return true;
    }

    HMODULE english_ = nullptr;
    HWND window_ = nullptr;
    std::vector<std::u16string> made_;
};

TEST_F(ReportLinks, TheLinkValuesFileIsLaidOutWithItsOffsetsAndDocumentGeneration)
{
    const std::u16string path =
        Values(332, u"MREGR", {0, 4, 2, 9}, {0, 1.5, -2, 3}, {0, 10, 20, 30}, true, true, 2.5);
    ASSERT_FALSE(path.empty());
    const std::string bytes = Bytes(path);
    // The header takes 96 bytes, the four row numbers 16 and the two arrays 32 each, 176 in all.
    // Entry 0 is written although Count is 3.
    ASSERT_EQ(bytes.size(), 96u + 4 * 4 + 2 * 8 * 4);
    LinkValuesHeader h{};
    std::memcpy(&h, bytes.data(), 96);
    EXPECT_EQ(h.AnalysisCode, 332u);
    EXPECT_EQ(h.Count, 3);
    EXPECT_EQ(h.Scale, 2.5);
    EXPECT_EQ(h.OffsetA, 96u + 16);
    EXPECT_EQ(h.OffsetB, 96u + 16 + 32);
    EXPECT_EQ(std::u16string(h.NamePrefix, 5), u"MREGR");
    // The generation lies unaligned in the packed header: read by value.
    const auto generation = h.Generation;
    EXPECT_EQ(generation, WorksheetGeneration);
    uint32_t row2 = 0;
    // The row numbers start right after the header, four bytes each, so entry 2 lies at byte 104.
    std::memcpy(&row2, bytes.data() + 96 + 8, 4);
    EXPECT_EQ(row2, 2u);
    double b3 = 0;
    // Array B starts at 144 and its entry 3 lies 24 bytes further on.
    std::memcpy(&b3, bytes.data() + h.OffsetB + 24, 8);
    EXPECT_EQ(b3, 30);
    // With only array B, B follows the rows.
    const std::u16string onlyB = Values(20477, u"REFINT", {0, 1}, {}, {0, 0.5}, false, false);
    // An offset of 0 marks the missing array. The two row numbers take 8 bytes, so B moves up to
    // byte 104.
    LinkValuesHeader z{};
    std::memcpy(&z, Bytes(onlyB).data(), 96);
    EXPECT_EQ(z.OffsetA, 0u);
    EXPECT_EQ(z.OffsetB, 96u + 8);
}

TEST_F(ReportLinks, EachModeProposesItsNameKindAndStandardisation)
{
    SetCellNumber(0, 1, 7, 0);  // column A is used: the proposal is B
    // The code, the two flags and the URL together decide which array is saved and under which
    // title. A residual link of code 20477 takes array B and proposes z-scores, where code 332
    // takes array A.
    const struct {
        uint32_t code;
        const char16_t* prefix;
        bool flagA, flagB;
        const char16_t* url;
        const char16_t* name;
        int32_t kind;
        bool offered;
        uint32_t title;
        double first;  // the value written at the first case's row
        uint8_t decimals;
    } cases[] = {
        // Every saved value shows the decimals it needs (automatic).
        {332, u"MREGR", true, true, u"cmd:SAVERESIDUALS", u"MREGR_Resid1", 110, true, IDS_LINK_RESIDUALS_TITLE, 1.5,
         kAutomaticDecimalsByte},
        {332, u"MREGR", true, true, u"cmd:SAVEPREDICTED", u"MREGR_Pred1", 111, true, IDS_LINK_PREDICTED_TITLE, 10,
         kAutomaticDecimalsByte},
        // Predicted probabilities of a logistic regression are never
        // standardised.
        {694, u"LOGREGR", true, false, u"cmd:SAVEPREDICTED", u"LOGREGR_Pred1", 111, false, IDS_LINK_PREDICTED_TITLE,
         10, kAutomaticDecimalsByte},
        {20477, u"REFINT", false, false, u"cmd:SAVERESIDUALS", u"REFINT_zscores1", 112, false,
         IDS_LINK_ZSCORES_TITLE, 10, kAutomaticDecimalsByte},
        {2731, u"COXPH", false, false, u"cmd:SAVEPREDICTED", u"COXPH_PI1", 111, false, IDS_LINK_PROGNOSTIC_TITLE,
         10, kAutomaticDecimalsByte},
        // Differences: never standardised.
        {638, u"PAIREDT", true, true, u"cmd:SAVEDIFFERENCES", u"PAIREDT_Diff1", 113, false,
         IDS_LINK_DIFFERENCES_TITLE, 1.5, kAutomaticDecimalsByte},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        g_links.asked.clear();
        // The first case belongs to row 5 and the second to row 3, so the rows are neither dense
        // nor in order.
        const std::u16string values = Values(c.code, c.prefix, {0, 5, 3}, {0, 1.5, 2.5}, {0, 10, 20}, c.flagA, c.flagB);
        // The first click is cancelled to look at the proposal alone, and the second one saves.
        g_links.answer = false;  // cancelled: nothing written
        Click(c.url, values);
        ASSERT_EQ(g_links.asked.size(), 1u);
        EXPECT_EQ(g_links.asked[0].name, c.name);
        EXPECT_EQ(g_links.asked[0].kind, c.kind);
        EXPECT_EQ(g_links.asked[0].offered, c.offered);
        EXPECT_EQ(g_links.asked[0].column, 1);
        EXPECT_EQ(g_links.asked[0].title, qvtest::UiText(c.title));
        EXPECT_TRUE(IsCellEmpty(1, 0));
        g_links.answer = true;
        g_links.chosenColumn = 1;
        Click(c.url, values);
        EXPECT_EQ(Header(1), c.name);
        uint8_t decimals = 0;
        EXPECT_EQ(Number(1, 5, &decimals), c.first);
        EXPECT_EQ(decimals, c.decimals);
        EXPECT_TRUE(IsCellEmpty(1, 1)) << "only the cases' rows are written";
        // The column is emptied and the choice reset, so that the next case again finds B free and
        // the number 1 unused.
        g_links.chosenColumn = -1;
        ClearColumn(true, 1);
    }
}

TEST_F(ReportLinks, SavingTwiceFromOneReportProposesTheNextNumberInTheNextColumn)
{
    const std::u16string values = Values(332, u"MREGR", {0, 1, 2}, {0, 0.25, -0.25}, {0, 1, 2}, true, true);
    Click(u"cmd:SAVERESIDUALS", values);
    Click(u"cmd:SAVERESIDUALS", values);
    // The first save fills column 0 and takes the name with 1, so the second has to move on in
    // both respects.
    ASSERT_EQ(g_links.asked.size(), 2u);
    EXPECT_EQ(g_links.asked[0].name, u"MREGR_Resid1");
    EXPECT_EQ(g_links.asked[0].column, 0);
    EXPECT_EQ(g_links.asked[1].name, u"MREGR_Resid2");
    EXPECT_EQ(g_links.asked[1].column, 1);
    EXPECT_TRUE(ColumnHeaderExists(WideView(u"mregr_resid2"))) << "headers compare ignoring case";
    EXPECT_EQ(Number(1, 2), -0.25);
}

TEST_F(ReportLinks, StandardisedValuesAndPearsonResiduals)
{
    // The double now asks for standardised values on every save. Each click takes the next free
    // column, so the three results are in columns 0, 1 and 2.
    g_links.standardise = true;
    // Residuals: divided by the header's scale.
    Click(u"cmd:SAVERESIDUALS", Values(332, u"MREGR", {0, 1, 2}, {0, 3, -1}, {0, 0, 0}, true, true, 2));
    // The scale in the file is 2, so 3 becomes 1.5 and -1 becomes -0.5.
    EXPECT_EQ(Number(0, 1), 1.5);
    EXPECT_EQ(Number(0, 2), -0.5);
    // Predicted values: centred on their mean, over their standard deviation
    // with divisor n - 1 (1, 2, 3: mean 2, sd 1).
    Click(u"cmd:SAVEPREDICTED", Values(332, u"MREGR", {0, 1, 2, 3}, {0, 0, 0, 0}, {0, 1, 2, 3}, true, true));
    // With mean 2 and standard deviation 1, the values 1, 2 and 3 become -1, 0 and 1.
    EXPECT_EQ(Number(1, 1), -1);
    EXPECT_EQ(Number(1, 2), 0);
    EXPECT_EQ(Number(1, 3), 1);
    // Logistic regression: r / sqrt((1 - p) p); p of exactly 0 or 1 empty.
    Click(u"cmd:SAVERESIDUALS",
          Values(694, u"LOGREGR", {0, 1, 2, 3, 4}, {0, 0.5, 0.3, -0.2, 0.1}, {0, 0.5, 0, 1, 0.2}, true, false));
    // For p = 0.5 the root of 0.5 times 0.5 is 0.5, and the residual 0.5 divided by it gives 1.
    EXPECT_EQ(Number(2, 1), 1.0);
    // With p at 0 or 1 the divisor would be 0, so the cell stays empty while the other rows are
    // still written.
    EXPECT_TRUE(IsCellEmpty(2, 2));
    EXPECT_TRUE(IsCellEmpty(2, 3));
    // The root of 0.16 is 0.4. A tolerance is needed because 0.8 and 0.2 have no exact binary
    // form.
    EXPECT_NEAR(Number(2, 4), 0.25, 1e-12);  // 0.1 / sqrt(0.8 * 0.2)
}

TEST_F(ReportLinks, AZeroScaleShowsItsErrorAndWritesNothing)
{
    g_links.standardise = true;
    // The divisor is 0 in two ways: the scale stored in the file for residuals, and the spread of
    // the two equal values 4 and 4 for predicted ones.
    const struct {
        const char16_t* url;
        std::vector<double> b;
        double scale;
    } cases[] = {
        {u"cmd:SAVERESIDUALS", {0, 1, 2}, 0},
        {u"cmd:SAVEPREDICTED", {0, 4, 4}, 1},
    };
    for (const auto& c : cases) {
        // The answer has to be registered before the click, because the message box opens and
        // closes inside it.
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDOK);
        Click(c.url, Values(332, u"MREGR", {0, 1, 2}, {0, 1, 2}, c.b, true, true, c.scale));
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the error was shown";
        // Not even the header may be there, since a name without values would use up the column.
        EXPECT_TRUE(IsCellEmpty(0, 0));
        EXPECT_TRUE(IsCellEmpty(0, 1));
    }
}

// A valid file of one case (row 2), then damaged at one place.
std::string Damaged(std::string bytes, size_t at, const void* value, size_t size)
{
    // The string came in by value, so the sound bytes stay as they are for the next damage.
    std::memcpy(bytes.data() + at, value, size);
    return bytes;
}

TEST_F(ReportLinks, ADamagedLinkValuesFileWritesNothing)
{
    // This file has 136 bytes: the header, two row numbers from 96, array A from 104 and array B
    // from 120.
    const std::u16string good = Values(332, u"MREGR", {0, 2}, {0, 1.25}, {0, 3}, true, true);
    const std::string bytes = Bytes(good);
    // The patches below aim at the count at byte 4, the offset of array A at byte 16 and the row
    // of the first case at byte 100.
    const int32_t minusOne = -1, tooMany = kLinkMaxCases + 1, bigN = 5;
    const uint32_t row0 = 0, rowPast = kSheetRows + 1, farOffset = 4096, inHeader = 8;
    // The offset is 128, which lies inside the file, but two values of eight bytes from there
    // would end at 144.
    const uint32_t endOffset = static_cast<uint32_t>(bytes.size()) - 8;
    const std::string damaged[] = {
        Damaged(bytes, 4, &minusOne, 4),           // n negative
        Damaged(bytes, 4, &tooMany, 4),            // n past the worksheet's rows
        Damaged(bytes, 4, &bigN, 4),               // n larger than the file holds
        Damaged(bytes, 96 + 4, &row0, 4),          // row 0 is the header row
        Damaged(bytes, 96 + 4, &rowPast, 4),       // a row past the sheet
        Damaged(bytes, 16, &farOffset, 4),         // array A outside the file
        Damaged(bytes, 16, &inHeader, 4),          // array A inside the header
        Damaged(bytes, 16, &endOffset, 4),         // array A running past the end
        bytes.substr(0, 95),                       // a cut header
        bytes.substr(0, bytes.size() - 1),         // a cut array
        std::string(),
    };
    int index = 0;
    for (const std::string& file : damaged) {
        SCOPED_TRACE(index++);
        // The same path is written anew each time. It enters the removal list more than once,
        // which does no harm, as removing a missing file is not an error.
        const std::string path = qvtest::WriteFile(qvtest::LinuxPath(good) + ".bad", file);
        made_.push_back(Wide(path));
        Click(u"cmd:SAVERESIDUALS", Wide(path));
        // The file must be refused before the user is asked anything, so an empty list matters as
        // much as the empty column.
        EXPECT_TRUE(g_links.asked.empty()) << "no column was proposed";
        EXPECT_FALSE(IsColumnUsed(0));
    }
    // A path to no file and an empty path end in the same way as a damaged file.
    Click(u"cmd:SAVERESIDUALS", u"/nonexistent/values.tmp");
    Click(u"cmd:SAVERESIDUALS");
    EXPECT_TRUE(g_links.asked.empty());
    // The good file still saves.
    Click(u"cmd:SAVERESIDUALS", good);
    // The untouched file still works in the same setting, so the refusals above came from the
    // damage and not from the setup.
    EXPECT_EQ(Number(0, 2), 1.25);
}

TEST_F(ReportLinks, AReportOfAClosedDocumentWritesNothingIntoTheNextOne)
{
    // Both files are written first and so carry the generation of the worksheet that is about to
    // be cleared.
    const std::u16string values = Values(332, u"MREGR", {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, true, true);
    const std::u16string context = Context(u"Weight", u"Height");
    // Clearing moves the worksheet on to another generation, and the one kept in the files no
    // longer matches.
    ClearWorksheet(true);  // another document opened
    for (const char16_t* url : {u"cmd:SAVERESIDUALS", u"cmd:SAVEPREDICTED", u"cmd:SAVEDIFFERENCES"}) {
        Click(url, values, context);
        EXPECT_TRUE(TakeBalloon()) << "balloon 20604";
    }
    // Graph links skip the check for changed data but not this one, because the variables named
    // belong to a document that is gone.
    Click(u"cmd:SCATTERPLOT", values, context);
    EXPECT_TRUE(TakeBalloon());
    Click(u"cmd:SHOWXMINMAX?3", values, context);
    EXPECT_TRUE(TakeBalloon());
    // The refusal comes before any of the three ways out: no question, no graph and no message to
    // the worksheet window.
    EXPECT_TRUE(g_links.asked.empty());
    EXPECT_TRUE(g_links.graphs.empty());
    EXPECT_TRUE(g_links.sent.empty());
    EXPECT_FALSE(IsColumnUsed(0));
}

TEST_F(ReportLinks, TheContextFileHoldsTheRecordAtItsOffsets)
{
    const std::u16string longName(300, u'x');
    WCHAR path[kResultsPathCapacity] = {};
    // Only two names are given. The remaining entries are empty views and become empty slots in
    // the file.
    const WideView list[kLinkListNames] = {WideView(u"A"), WideView(u"B")};
    ASSERT_TRUE(RegisterReportLinkContext(WideSpan(path), WideView(longName), WideView(u"Second"), list,
                                          WideView(u"AGE>3"), WideView(u"t1"), WideView(u"t2"), 1, 2, 3, 4, true,
                                          false));
    made_.emplace_back(path);
    const std::string bytes = Bytes(path);
    ASSERT_EQ(bytes.size(), kLinkContextBytes);
    // Reads a text from the raw bytes, low byte first, up to a zero unit. The casts to uint8_t
    // keep a byte above 127 from being sign-extended into the other half.
    const auto text = [&](size_t at) {
        std::u16string s;
        for (size_t i = at; i + 1 < bytes.size() && (bytes[i] || bytes[i + 1]); i += 2)
            s += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        return s;
    };
    int32_t generation = 0, number2 = 0;
    std::memcpy(&generation, bytes.data() + 4, 4);
    std::memcpy(&number2, bytes.data() + 15324, 4);
    EXPECT_EQ(generation, WorksheetGeneration);
    EXPECT_EQ(text(8), longName.substr(0, 263)) << "cut to 263 units and terminated";
    // Each name takes 528 bytes. The first starts at 8, so the second is at 536 and the list
    // begins at 1064.
    EXPECT_EQ(text(536), u"Second");
    EXPECT_EQ(text(1064 + 528), u"B");
    EXPECT_EQ(text(13736), u"AGE>3");
    EXPECT_EQ(text(14264), u"t1");
    EXPECT_EQ(text(14792), u"t2");
    EXPECT_EQ(number2, 2);
    // The two flags are single bytes right after the numbers, and they were passed as true and
    // false.
    EXPECT_EQ(bytes[15336], 1);
    EXPECT_EQ(bytes[15337], 0);

    ReportLinkContext record{};
    ASSERT_TRUE(ReadReportLinkContextFile(WideView(path), record));
    EXPECT_EQ(std::u16string(record.Criterion), u"AGE>3");
    // Any other size is refused, and a text without a terminator ends at
    // 263 units.
    std::string unterminated(kLinkContextBytes, 'x');
    const std::string other = qvtest::WriteFile(qvtest::LinuxPath(path) + ".x", unterminated);
    made_.push_back(Wide(other));
    // The reader accepts this file for its size alone. Its generation is nonsense as well, so
    // comparing the generation is left to the code that acts on a link.
    ASSERT_TRUE(ReadReportLinkContextFile(WideView(Wide(other)), record));
    EXPECT_EQ(std::u16string(record.FirstVariable).size(), 263u);
    // One byte too few and one too many are both refused, as is an empty file.
    for (size_t size : {size_t(0), size_t(kLinkContextBytes - 1), size_t(kLinkContextBytes + 1)}) {
        qvtest::WriteFile(qvtest::LinuxPath(Wide(other)), std::string(size, '\0'));
        EXPECT_FALSE(ReadReportLinkContextFile(WideView(Wide(other)), record)) << size;
    }
}

TEST_F(ReportLinks, CommandsCompareIgnoringCaseAndBadUrlsDoNothing)
{
    Click(u"CMD:print");
    Click(u"cmd:AddToNamed");
    Click(u"cmd:HELP");
    Click(u"cmd:PRINT?anything");
    // The last entry shows that a command that needs no argument ignores whatever follows the
    // question mark.
    const std::vector<std::pair<UINT, WPARAM>> expected = {{kResultsCommandMessage, kResultsPrintCommand},
                                                           {kResultsCommandMessage, kResultsToNavigatorCommand},
                                                           {kResultsHelpMessage, 0},
                                                           {kResultsCommandMessage, kResultsPrintCommand}};
    EXPECT_EQ(g_links.sent, expected);
    g_links.sent.clear();
    // A good context goes along with every URL below, so a missing file cannot be the reason why
    // nothing happens.
    const std::u16string context = Context(u"Weight", u"Height");
    // A URL of 300 units would have to be cut: nothing, whatever it starts
    // with; 260 units are still read whole.
    const std::u16string padded = u"cmd:PRINT?" + std::u16string(290, u'1');
    // For the row links the argument must be a whole positive number that fits. Nothing, a
    // fraction, a trailing letter, 0, a negative number and one too large for 32 bits are each
    // refused.
    for (const std::u16string& url :
         {std::u16string(), std::u16string(u"?"), std::u16string(u"cmd:"), std::u16string(u"cmd:?"),
          std::u16string(u"cmd:PRINTER"), std::u16string(u"cmd: PRINT"), std::u16string(u"http://x/"), padded,
          std::u16string(u"cmd:SHOWXMINMAX"), std::u16string(u"cmd:SHOWXMINMAX?"),
          std::u16string(u"cmd:SHOWXMINMAX?1.5"), std::u16string(u"cmd:SHOWXMINMAX?17x"),
          std::u16string(u"cmd:SHOWXMINMAX?0"), std::u16string(u"cmd:SHOWXMINMAX?-3"),
          std::u16string(u"cmd:SHOWXMINMAX?99999999999"), std::u16string(u"cmd:SAVEFILE?"),
          std::u16string(u"cmd:SAVEFILE")})
        Click(url, u"", context);
    EXPECT_TRUE(g_links.sent.empty());
    EXPECT_TRUE(g_links.fileDialogs.empty());
    // The ten units of the command and 250 digits make 260, still within what is read whole.
    Click(u"cmd:PRINT?" + std::u16string(250, u'1'));
    EXPECT_EQ(g_links.sent.size(), 1u);
}

TEST_F(ReportLinks, MinMaxLinksShowTheRowInTheContextsColumns)
{
    // The names stand in columns 0 and 3, so the link has to look the column up by name and not by
    // its place in the context.
    SetColumnName(0, WideView(u"Weight"));
    SetColumnName(3, WideView(u"Height"));
    const std::u16string context = Context(u"Weight", u"Height");
    Click(u"cmd:SHOWXMINMAX?17", u"", context);
    Click(u"cmd:showyminmax?4", u"", context);
    // Row 17 in column 0 and row 4 in column 3, packed as RecorderProc does it.
    const std::vector<std::pair<UINT, WPARAM>> expected = {{kMessageShowCase, 17 * 1000 + 0},
                                                           {kMessageShowCase, 4 * 1000 + 3}};
    EXPECT_EQ(g_links.sent, expected);
    // Once the data changed, the rows may name other cases: balloon 20605.
    QvAdvanceTestClock(5);
    // The clock moved on first, so this change is later than the context file and the link counts
    // as out of date.
    StampDataChange();
    Click(u"cmd:SHOWXMINMAX?17", u"", context);
    EXPECT_TRUE(TakeBalloon());
    // The count is still the two messages from before, so the outdated link sent none.
    EXPECT_EQ(g_links.sent.size(), 2u);
}

TEST_F(ReportLinks, GraphLinksRunTheirProcedureWithTheRecordAndRememberAnAcceptedOne)
{
    // The list is global, so it is emptied before the test reads entries by number and again at
    // the end for the tests that follow.
    EmptyRecentCommandList();
    const std::u16string context = Context(u"Weight", u"Height");
    // The graph links skip the data check.
    QvAdvanceTestClock(5);
    StampDataChange();
    // The accepted mark is still false here, which stands for a graph dialog that was cancelled.
    Click(u"cmd:BOXWHISKERPLOT", u"", context);
    g_links.accepted = true;
    Click(u"cmd:ScatterPlot", u"", context);
    Click(u"cmd:FREQUENCYCHART");  // no context file: nothing
    // Both graphs ran, including the cancelled one. The link without a context file did not get
    // this far.
    EXPECT_EQ(g_links.graphs, (std::vector<uint32_t>{1822, 1825}));
    EXPECT_EQ(g_links.graphFirstVariable, u"Weight");
    int32_t code = 0, title = 0;
    // Entry 0 is the only one in the list, which the check on entry 1 confirms.
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, 1825);
    EXPECT_EQ(title, 10007);
    EXPECT_FALSE(GetRecentCommand(1, code, title)) << "the cancelled graph is not remembered";
    EmptyRecentCommandList();
}

TEST_F(ReportLinks, SaveFileCopiesOnlyAFileOfTheTemporaryFolder)
{
    WCHAR folder[kResultsPathCapacity] = {};
    GetTempFolder(WideSpan(folder));
    SCOPED_TRACE(qvtest::LinuxPath(folder));
    const std::string produced = qvtest::WriteFile(qvtest::LinuxPath(folder) + "QVproduced.txt", "made");
    made_.push_back(Wide(produced));
    // A file that exists but lies outside the temporary folder, so only its place can be the
    // reason for refusing it.
    const std::string home = qvtest::WriteFile(qvtest::ConfigFolder() + "/private.txt", "secret");
    const std::string target = qvtest::ConfigFolder() + "/copy.txt";
    // A copy left by an earlier run would make the check on existence below fail.
    std::filesystem::remove(target);
    // The double would accept the save if it were asked, so an empty dialog list shows that the
    // link was refused before the question.
    g_links.fileTarget = Wide(target);
    // The four refused paths are a file elsewhere, a path that climbs out of the folder through
    // two dots, a file that does not exist, and the folder itself.
    for (const std::string& path :
         {home, qvtest::LinuxPath(folder) + "../" + std::filesystem::path(home).filename().string(),
          qvtest::LinuxPath(folder) + "missing.txt", qvtest::LinuxPath(folder)})
        Click(u"cmd:SAVEFILE?" + Wide(path));
    EXPECT_TRUE(g_links.fileDialogs.empty());
    EXPECT_FALSE(std::filesystem::exists(target));

    // The command is in lower case while the path keeps its own spelling, since file names may
    // depend on it.
    Click(u"cmd:savefile?" + Wide(produced));
    ASSERT_EQ(g_links.fileDialogs.size(), 1u);
    EXPECT_EQ(g_links.fileDialogs[0], u"QVproduced.txt") << "the file's own name is proposed";
    EXPECT_EQ(qvtest::ReadFile(target), "made");
    // These two are not on the removal list of the fixture, so the test removes them itself.
    std::filesystem::remove(target);
    std::filesystem::remove(home);
}

}  // namespace
}  // namespace framework_test
