// The import frame over a worksheet with cells: what one commit does and
// in which order, what a discarded, spoilt or refused stage leaves (the
// document exactly as it was), message 36 for cells beyond the sheet, and
// the one entry of imported texts, which never compiles a data text.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/base/sheet_dimensions.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/script_calls.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/worksheet/store_faults.h"
#include "app/worksheet/worksheet_fixture.h"
#include "common/english_bundle.h"
#include "lang/base_ids.h"
#include "lang/io_ids.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"

namespace {

using worksheet_test::Record;
using worksheet_test::WorksheetTest;

// What the commit told the frame, with what the sheet held at that
// moment.
struct Notes {
    // Holds "pass", "title" and "source" in the order in which the hooks ran, which is how a test
    // sees the order of steps inside one commit.
    std::vector<std::string> events;
    std::u16string source;
    std::u16string title;
    std::u16string cellAtNote; // A1 when the source was noted
    // Both trust flags start as true, so an EXPECT_FALSE after a commit also fails when the hook
    // that should have set them did not run.
    bool trustedAtNote = true;
    bool trustedInPass = true;
};
// The service lambdas capture nothing and reach their notes through this static. SetUp assigns a
// fresh Notes, so nothing carries over from one test to the next.
Notes& Seen()
{
    static Notes n;
    return n;
}

// Reads the cell's stored code: byte 0 is the tag, then come UTF-16 units with the low byte first,
// up to a zero unit or until fewer than two bytes are left. The tag followed by 41 00 42 00 00 00
// gives "AB". The marker returned for other cells keeps "not a text" apart from an empty text.
std::u16string TextConstantOf(const std::vector<uint8_t>& code)
{
    std::u16string text;
    if (code.empty() || code[0] != kTextConstant) return u"<not a text>";
    for (size_t i = 1; i + 1 < code.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(code[i] | (code[i + 1] << 8));
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

// The text of the message box the hook answered last.
std::u16string& ShownMessage()
{
    static std::u16string text;
    return text;
}
// Queues the answer before the call that shows the box. The text is read first and OK pressed
// second, because the box is gone once it has been pressed. A test then checks that no answer is
// pending, which proves that the box really came up.
void AnswerMessageBox()
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(
        [](HWND box, void*) {
            // The buffer takes 511 characters and the closing zero; a longer message would be cut
            // here.
            WCHAR text[512] = {};
            GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 512);
            ShownMessage() = text;
        },
        nullptr);
    QvAnswerPress(IDOK);
}

// The imported-text entry, cell by cell: data never become formulas.
struct EntryCase {
    // The flag `number` decides which of the last two fields is compared, so a number case leaves
    // `constant` null and a text case leaves `value` at 0.
    const char16_t* text;
    bool number;
    double value;             // when a number
    const char16_t* constant; // when a text
};

class ImportStageTest : public WorksheetTest {
protected:
    // Builds the surroundings first (strings, services, no queued answers, no failing allocations)
    // and the old document last, so that each test begins with the same cells, an empty variables
    // list and a document that counts as trusted.
    void SetUp() override
    {
        WorksheetTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        Seen() = Notes{};
        ShownMessage().clear();
        ImportExportServices services{};
        services.SetImportedFromFile = [](WideView path) {
            Seen().events.push_back("source");
            Seen().source = path.view();
            // Column 0, row 1 is A1, since row 0 holds the headings. Its content tells whether the
            // source is noted before or after the new cells are in place: 41 would be the old
            // document, the staged value the new one.
            Seen().cellAtNote = Entered(0, 1);
            Seen().trustedAtNote = DocumentScriptsTrusted();
        };
        services.SetDocumentTitle = [](WideView title) {
            Seen().events.push_back("title");
            Seen().title = title.view();
        };
        SetImportExportServices(services);
        ClearVariablesOrFilters(kVariablesList);
        QvClearDialogAnswers();
        // -1 switches the allocation failure off; 0 makes the next allocation of the stage fail.
        FailImportStageAllocations(-1);
        // The document the import would replace.
        Text(0, 0, u"OLD");
        Number(0, 1, 41);
        Text(3, 7, u"kept?");
        // Set to true on purpose: a commit has to drop the trust and a refused one has to keep it,
        // and neither could be seen from a document that was untrusted to begin with.
        SetDocumentScriptsTrusted(true);
    }
    void TearDown() override
    {
        FailImportStageAllocations(-1);
        // A message box for which no answer was queued is recorded as failed. Checking the record
        // here makes each test in the class also a test that no unexpected message appears, which
        // several of them rely on.
        UINT failed[4] = {};
        EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "a message box came unasked, first " << failed[0];
        QvClearDialogAnswers();
        ClearVariablesOrFilters(kVariablesList);
        SetImportExportServices(ImportExportServices{});
        SetUiStringLibrarySource(nullptr);
        // The module is released only after the string source has been set to null, so no string
        // can be looked up in a library that is already unloaded.
        FreeLibrary(english_);
        WorksheetTest::TearDown();
    }
    static WideView W(std::u16string_view text) { return WideView(text); }

    // The document as the user sees it, with its modified count.
    struct DocumentState {
        Snapshot sheet;
        int modified;
        bool operator==(const DocumentState&) const = default;
    };
    // Pairs a snapshot of the sheet with the modified count. Comparing two of these shows a cell
    // that changed and also a change that was made and then undone but still counted.
    DocumentState Document() { return {Snap(), Record().modifiedTrue}; }


    // Enters each text in its own row and inspects the stored code, not the display. Case i goes
    // to row i + 1, because row 0 would be treated as a heading; the seventh case of a table is
    // therefore found in row 7.
    static void CheckEntries(const EntryCase* cases, size_t count, int32_t column)
{
    for (size_t i = 0; i < count; ++i) {
        const EntryCase& c = cases[i];
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).c_str());
        const int32_t row = static_cast<int32_t>(i) + 1;
        EnterImportedText(column, row, WideView(std::u16string_view(c.text)));
        const std::vector<uint8_t> code = CodeOf(column, row);
        if (c.number) {
            // The length is asserted before the first byte is read, so an empty cell ends the
            // check instead of being indexed.
            ASSERT_EQ(code.size(), kNumberConstantLength);
            EXPECT_EQ(code[0], kNumberConstant);
            double value = 0;
            ASSERT_TRUE(Evaluator().RecalculateCell(false, column, row, value));
            EXPECT_EQ(value, c.value);
        } else {
            EXPECT_EQ(TextConstantOf(code), std::u16string(c.constant));
        }
    }
}

    HMODULE english_ = nullptr;
};

// Stages one item of each kind, checks that nothing has reached the document yet, commits with a
// direct pass and then reads each item back. The pass and the two services record what they see
// while the commit is still running.
TEST_F(ImportStageTest, CommitClearsTheDocumentThenAppliesTheStagedItemsInOrder)
{
    ImportStage* stage = CreateImportStage();
    ASSERT_NE(stage, nullptr);
    const DocumentState before = Document();
    ASSERT_TRUE(StageImportedText(stage, 0, 0, W(u"AGE")));
    // Written with a trailing zero so that the entry rule shows: the cell later reads "1.5" with 1
    // decimal, not 2.
    ASSERT_TRUE(StageImportedText(stage, 0, 1, W(u"1.50")));
    ASSERT_TRUE(StageNumber(stage, 1, 1, 2.25, 2));
    // The same cell twice: the later item wins.
    ASSERT_TRUE(StageNumber(stage, 1, 2, 9, 0));
    ASSERT_TRUE(StageImportedText(stage, 1, 2, W(u"later")));
    // A text before its column becomes a text column is entered as a
    // number; one after it stays a text.
    ASSERT_TRUE(StageImportedText(stage, 2, 1, W(u"7")));
    ASSERT_TRUE(StageColumnType(stage, 2, kColumnText));
    ASSERT_TRUE(StageImportedText(stage, 2, 2, W(u"7")));
    ASSERT_TRUE(StageColumnWidth(stage, 2, 17));
    ASSERT_TRUE(StageColumnDecimals(stage, 1, 3));
    ASSERT_TRUE(StageColumnAlignment(stage, 1, kAlignCentre));
    ASSERT_TRUE(StageDefaultWidth(stage, 12));
    ASSERT_TRUE(StageDefaultDecimals(stage, 4));
    // A cell entry is treated as typed input and may become a formula. The same "=1+2" handed to
    // StageImportedText would stay a text.
    ASSERT_TRUE(StageCellEntry(stage, 3, 1, W(u"=1+2")));
    ASSERT_TRUE(StageVariableLabel(stage, W(u"AGE"), W(u"Age in years")));
    ASSERT_TRUE(StageValueLabel(stage, W(u"AGE"), 1.5, W(u""), W(u"young")));
    ASSERT_TRUE(StageDocumentTitle(stage, W(u"Survey 2026")));
    // One for each of the 17 staging calls. The two items for column 1, row 2 both count, since
    // the earlier one is not dropped while staging but overwritten at the commit.
    EXPECT_EQ(CountStagedItems(stage), 17u);
    EXPECT_EQ(Document(), before) << "staging leaves the document alone";
    EXPECT_TRUE(Seen().events.empty());

    // The pass is a lambda without captures, so what it reads travels out through the context
    // pointer. The struct lives in the test and outlasts the commit.
    struct PassSeen {
        std::u16string staged;
        std::u16string old;
    } pass;
    const bool committed = CommitImportStage(
        stage, W(u"/data/survey.csv"),
        [](void* context) {
            auto& seen = *static_cast<PassSeen*>(context);
            Seen().events.push_back("pass");
            Seen().trustedInPass = DocumentScriptsTrusted();
            seen.staged = Entered(1, 2);
            seen.old = Entered(3, 7);
            // Written straight to the sheet and not staged; the value 5 found in column 4
            // afterwards shows that the writes of the pass are kept.
            SetCellNumber(4, 1, 5, 0);
        },
        &pass);
    ASSERT_TRUE(committed);
    // The commit takes the pointer by reference and clears it, so the caller holds nothing it
    // could use or discard a second time.
    EXPECT_EQ(stage, nullptr);

    // The sheet is filled whole (staged cells, then the pass) before the
    // document's own items (the title) are applied.
    EXPECT_EQ(Seen().events, (std::vector<std::string>{"pass", "title", "source"}));
    EXPECT_EQ(pass.staged, u"later") << "the direct pass runs after the staged items";
    EXPECT_EQ(pass.old, u"") << "the old document was cleared first";
    EXPECT_FALSE(Seen().trustedInPass) << "no cell is evaluated while the old trust holds";
    EXPECT_FALSE(Seen().trustedAtNote);
    EXPECT_FALSE(DocumentScriptsTrusted());
    EXPECT_EQ(Seen().source, u"/data/survey.csv");
    // The staged "1.50" is already in A1 when the source is noted, so the frame hears of the file
    // only after the sheet has been filled.
    EXPECT_EQ(Seen().cellAtNote, u"1.5");
    EXPECT_EQ(Seen().title, u"Survey 2026");

    EXPECT_EQ(Entered(0, 0), u"AGE");
    EXPECT_EQ(Value(0, 1), 1.5);
    EXPECT_EQ(Decimals(0, 1), 1) << "decimals counted as typed ones are, trailing zeros dropped";
    EXPECT_EQ(Value(1, 1), 2.25);
    EXPECT_EQ(TextConstantOf(CodeOf(1, 2)), u"later");
    EXPECT_EQ(Value(2, 1), 7);
    EXPECT_EQ(TextConstantOf(CodeOf(2, 2)), u"7");
    EXPECT_EQ(GetColumnWidth(2), 17);
    EXPECT_EQ(GetColumnDecimals(1), 3);
    EXPECT_EQ(GetColumnAlignment(1), kAlignCentre);
    EXPECT_EQ(StoreDefaultColumnWidth, 12);
    EXPECT_EQ(StoreDefaultDecimals, 4);
    const std::vector<uint8_t> formula = CodeOf(3, 1);
    ASSERT_FALSE(formula.empty());
    EXPECT_NE(formula[0], kTextConstant) << "a formula record goes through the compiler";
    EXPECT_NE(formula[0], kNumberConstant);
    EXPECT_EQ(Value(4, 1), 5);
    EXPECT_TRUE(IsCellEmpty(3, 7));

    WCHAR label[kNameCapacity] = {};
    EXPECT_TRUE(GetVariableOrFilterLabel(kVariablesList, false, W(u"AGE"), WideSpan(label)));
    EXPECT_EQ(std::u16string(label), u"Age in years");
    int32_t position = 0;
    WCHAR valueLabel[kNameCapacity] = {};
    EXPECT_TRUE(FindValueLabel(FindVariable(W(u"AGE")), 1.5, W(u""), WideSpan(valueLabel), position));
    EXPECT_EQ(std::u16string(valueLabel), u"young");
}

// A cell outside the sheet is no failure: the staging call still returns true, the cell is
// dropped, and the commit succeeds with a message at its end. The same holds when the direct pass
// writes outside.
TEST_F(ImportStageTest, CellsBeyondTheSheetAreLeftOutAndMessage36Follows)
{
    WCHAR expected[kNameCapacity] = {};
    LoadUiString(IDS_FILE_BEYOND_SHEET, WideSpan(expected));
    // Only the first 20 characters are compared, so the shown message may differ from the resource
    // text further on.
    const std::u16string start = std::u16string(expected).substr(0, 20);
    struct Case {
        const char* what;
        int32_t column;
        int32_t row;
        bool direct; // written by the direct pass, not staged
    };
    // Indexes count from 0, so kSheetColumns and kSheetRows are the first values outside, while
    // kLastColumn and kLastRow, staged in each round below, are the last ones inside.
    const Case cases[] = {
        {"a column beyond the last", kSheetColumns, 1, false},
        {"a row beyond the last", 0, kSheetRows, false},
        {"a negative row", 0, -1, false},
        {"the direct pass beyond the last row", 0, kSheetRows, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportStage* stage = CreateImportStage();
        ASSERT_NE(stage, nullptr);
        ASSERT_TRUE(StageNumber(stage, 0, 1, 1, 0));
        ASSERT_TRUE(StageNumber(stage, kLastColumn, kLastRow, 2, 0)) << "the last cell is in the sheet";
        // The pass receives the address of this array, which must stay alive until the commit
        // returns.
        int32_t where[2] = {c.column, c.row};
        if (!c.direct) {
            ASSERT_TRUE(StageImportedText(stage, c.column, c.row, W(u"x")));
            // The flag is set while staging, before any commit; the reader can ask for it at once.
            EXPECT_TRUE(StageHadCellsOutsideSheet(stage));
        }
        // The count is 2 in the direct case as well, because there the outside cell is written
        // during the commit and is never staged.
        EXPECT_EQ(CountStagedItems(stage), 2u) << "the cell outside is not kept";
        AnswerMessageBox();
        ImportDirectPass pass = nullptr;
        if (c.direct)
            pass = [](void* context) {
                const int32_t* at = static_cast<const int32_t*>(context);
                EnterImportedText(at[0], at[1], WideView(u"x"));
            };
        ASSERT_TRUE(CommitImportStage(stage, W(u"/data/big.csv"), pass, where));
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "message 36 was shown";
        EXPECT_EQ(ShownMessage().substr(0, 20), start);
        EXPECT_EQ(Value(0, 1), 1);
        EXPECT_EQ(Value(kLastColumn, kLastRow), 2);
    }
    // Within the sheet no message.
    ImportStage* stage = CreateImportStage();
    // No answer is queued here, so a message that came up all the same would be recorded as failed
    // and reported by TearDown.
    ASSERT_TRUE(StageNumber(stage, 0, 1, 1, 0));
    ASSERT_TRUE(CommitImportStage(stage, W(u"/data/small.csv")));
}

// Three ways to end without a commit run one after another on the same document, and the
// comparison after them covers all three at once.
TEST_F(ImportStageTest, AStageNotCommittedLeavesTheDocumentAsItWas)
{
    const DocumentState before = Document();
    // The results are ignored on purpose. The lambda only puts something of several kinds (cells,
    // a width, a title) into the stage, so that a leak into the document would show.
    auto fill = [](ImportStage* stage) {
        StageImportedText(stage, 0, 0, W(u"NEW"));
        StageNumber(stage, 0, 1, 1, 0);
        StageColumnWidth(stage, 0, 30);
        StageDocumentTitle(stage, W(u"new"));
    };
    {
        SCOPED_TRACE("discarded (the reader failed or the user cancelled)");
        ImportStage* stage = CreateImportStage();
        ASSERT_NE(stage, nullptr);
        fill(stage);
        DiscardImportStage(stage);
        EXPECT_EQ(stage, nullptr);
    }
    {
        SCOPED_TRACE("refused: the frame cannot note the source");
        // With an empty services record there is nobody to note the source, and the commit must
        // find that out before it clears anything.
        SetImportExportServices(ImportExportServices{});
        ImportStage* stage = CreateImportStage();
        fill(stage);
        AnswerMessageBox();
        EXPECT_FALSE(CommitImportStage(stage, W(u"/data/x.csv")));
        // A refused commit uses up the stage just as a successful one does; the caller must not
        // discard it afterwards.
        EXPECT_EQ(stage, nullptr);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the user was told";
        WCHAR expected[kNameCapacity] = {};
        LoadUiString(IDS_IMPORT_SERVICE_MISSING, WideSpan(expected));
        EXPECT_EQ(ShownMessage(), std::u16string(expected));
    }
    {
        SCOPED_TRACE("no stage at all");
        // A null stage, as a failed CreateImportStage returns it, is accepted by both calls and
        // answered with false. No message answer is queued, so a box here would fail the test.
        ImportStage* stage = nullptr;
        EXPECT_FALSE(StageNumber(stage, 0, 1, 1, 0));
        EXPECT_FALSE(CommitImportStage(stage, W(u"/data/x.csv")));
    }
    EXPECT_EQ(Document(), before);
    EXPECT_EQ(GetColumnWidth(0), StoreDefaultColumnWidth);
    EXPECT_TRUE(DocumentScriptsTrusted()) << "the document's own trust stays";
    EXPECT_TRUE(Seen().events.empty());
}

TEST_F(ImportStageTest, StagingMemoryThatCannotBeHadIsTheOutOfMemoryMessageAndFalse)
{
    const DocumentState before = Document();
    // With 0 the very first allocation fails, so not even the stage itself comes into being.
    FailImportStageAllocations(0);
    AnswerMessageBox();
    EXPECT_EQ(CreateImportStage(), nullptr);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the message was shown";

    FailImportStageAllocations(-1);
    ImportStage* stage = CreateImportStage();
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(StageNumber(stage, 0, 1, 1, 0));
    // The next growth of any of the stage's lists fails: one message, and
    // every later item is refused too.
    FailImportStageAllocations(0);
    AnswerMessageBox();
    // The loop stops at the first refused item. Rows 2 to 199 give 198 chances, enough for some
    // list to have to grow.
    bool grew = true;
    for (int32_t row = 2; row < 200 && grew; ++row) grew = StageImportedText(stage, 0, row, W(u"text"));
    EXPECT_FALSE(grew);
    FailImportStageAllocations(-1);
    // Allocation works again at this point, so the refusal comes from the state of the stage and
    // not from memory. One answer was queued for the whole sequence, so this item must be refused
    // silently.
    EXPECT_FALSE(StageNumber(stage, 0, 300, 1, 0)) << "a spoilt stage takes nothing more";
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_FALSE(CommitImportStage(stage, W(u"/data/x.csv"))) << "a spoilt stage is never committed";
    EXPECT_EQ(stage, nullptr);
    EXPECT_EQ(Document(), before);
}

// The store's memory running out while the commit fills the new sheet: at
// each allocation in turn (the new sheet's tables, page tables, pages,
// slot blocks and cell nodes, and those of the direct pass) the commit is
// refused with the out-of-memory message and the document stays exactly
// as it was, its cells, its trust and its labels; the run in which memory
// lasts imports the whole file.
TEST_F(ImportStageTest, MemoryThatRunsOutDuringTheCommitLeavesTheDocumentAsItWas)
{
    AddVariableOrFilter(kVariablesList, W(u"OLD"));
    SetVariableOrFilterLabel(kVariablesList, W(u"OLD"), W(u"the old label"), -1);
    const DocumentState before = Document();
    WCHAR outOfMemory[kNameCapacity] = {};
    LoadUiString(IDS_OUT_OF_MEMORY, WideSpan(outOfMemory));
    // Static storage lets the pass lambda, which captures nothing, name the constant. Seventy
    // columns and one cell at row 70000 spread the sheet so widely that filling it takes several
    // allocations of each kind.
    static constexpr int32_t kColumns = 70;
    // Run once for each failing call, so it builds its own stage and queues its own answer every
    // time. False means that the stage could not be made or the commit was refused.
    auto import = [&] {
        ImportStage* stage = CreateImportStage();
        if (stage == nullptr) return false;
        for (int32_t c = 0; c < kColumns; ++c) {
            StageImportedText(stage, c, 0, W(u"V"));
            StageNumber(stage, c, 1, c, 0);
        }
        StageImportedText(stage, 0, 70000, W(u"far down"));
        StageColumnWidth(stage, 2, 30);
        StageVariableLabel(stage, W(u"V"), W(u"new label"));
        StageDocumentTitle(stage, W(u"new"));
        qvtest::AnswerNextMessageBox();
        return CommitImportStage(
            stage, W(u"/data/wide.csv"), [](void*) { Number(kColumns, 1, 1); }, nullptr);
    };
    for (const qvtest::FaultPoint& point : worksheet_test::kStoreFaults) {
        // The lambda is called after each run in which a call was made to fail. The round ends
        // with a run that succeeds, and the checks after it look at that imported document.
        const uint32_t runs = qvtest::FailEachCallInTurn(point, import, [&](const qvtest::FaultRun& run) {
            EXPECT_FALSE(run.succeeded);
            // Exactly one message for a refused import: neither silence nor a second box from a
            // later step.
            EXPECT_EQ(qvtest::TakeShownMessages(), std::vector<std::u16string>{outOfMemory});
            EXPECT_EQ(Document(), before);
            EXPECT_TRUE(DocumentScriptsTrusted()) << "the document's own trust stays";
            WCHAR label[kNameCapacity] = {};
            EXPECT_TRUE(GetVariableOrFilterLabel(kVariablesList, false, W(u"OLD"), WideSpan(label)));
            EXPECT_EQ(std::u16string(label), u"the old label");
            EXPECT_TRUE(Seen().events.empty());
        });
        // At least three refused runs show that the fault point really lies on the path of the
        // commit; otherwise the round would pass without testing anything.
        EXPECT_GE(runs, 3u) << point.name;
        EXPECT_TRUE(qvtest::TakeShownMessages().empty()) << "a whole import says nothing";
        EXPECT_EQ(Entered(0, 0), u"V");
        EXPECT_EQ(Value(kColumns - 1, 1), kColumns - 1);
        EXPECT_EQ(Entered(0, 70000), u"far down");
        EXPECT_EQ(Value(kColumns, 1), 1) << "the direct pass";
        EXPECT_TRUE(IsCellEmpty(3, 7));
        EXPECT_EQ(GetColumnWidth(2), 30);
        EXPECT_EQ(Seen().title, u"new");
        // The next round starts from the same document.
        ClearWorksheet(true);
        ClearVariablesOrFilters(kVariablesList);
        Text(0, 0, u"OLD");
        Number(0, 1, 41);
        Text(3, 7, u"kept?");
        SetDocumentScriptsTrusted(true);
        AddVariableOrFilter(kVariablesList, W(u"OLD"));
        SetVariableOrFilterLabel(kVariablesList, W(u"OLD"), W(u"the old label"), -1);
        Seen() = Notes{};
        // Rebuilding the cells raises the modified count. It is set back to the recorded one,
        // since `before` is taken once and compared in all later rounds.
        Record().modifiedTrue = before.modified;
    }
}

// Covers the one entry through which imported texts reach a cell: headings, an ordinary column, a
// text column, another decimal symbol, and the empty and overlong text.
TEST_F(ImportStageTest, ImportedTextsAreNumbersOrTextsNeverFormulas)
{
    EnterImportedText(0, 0, W(u"AGE"));
    EnterImportedText(1, 0, W(u"'Name"));
    EXPECT_EQ(Entered(0, 0), u"AGE") << "row 0 is a heading";
    EXPECT_EQ(Entered(1, 0), u"Name") << "a heading follows the heading rule";
    // Numbers may have blanks around them and an exponent. A quote counts only at the start: the
    // text then ends at the closing quote, so "'x,y' and more" becomes "x,y", while "O'Brien"
    // stays whole. "AGE" matches a heading of the sheet and is still no reference.
    const EntryCase general[] = {
        {u"TRUE", false, 0, u"TRUE"},
        {u"ROW", false, 0, u"ROW"},
        {u"1/1/2000", false, 0, u"1/1/2000"},
        {u"=1+2", false, 0, u"=1+2"},
        {u"SYS(4)", false, 0, u"SYS(4)"},
        {u"AGE", false, 0, u"AGE"},
        {u"1.5", true, 1.5, nullptr},
        {u"-2", true, -2, nullptr},
        {u"1e3", true, 1000, nullptr},
        {u" 2.5E-1 ", true, 0.25, nullptr},
        {u"\"a, quoted text\"", false, 0, u"a, quoted text"},
        {u"'x,y' and more", false, 0, u"x,y"},
        {u"\"never closed", false, 0, u"never closed"},
        {u"O'Brien", false, 0, u"O'Brien"},
        {u"1,5", false, 0, u"1,5"},
        {u"\u00c5se \u00d8deg\u00e5rd", false, 0, u"\u00c5se \u00d8deg\u00e5rd"},
    };
    CheckEntries(general, std::size(general), 0);
    // Row 7 holds "1.5" and row 8 holds "-2", the seventh and eighth cases of the table above.
    EXPECT_EQ(Decimals(0, 7), 1);
    EXPECT_EQ(Decimals(0, 8), 0);

    // A text column keeps every text as it stands.
    SetColumnType(2, kColumnText);
    // Here even the quotes are kept, unlike in an ordinary column.
    const EntryCase text[] = {
        {u"1.5", false, 0, u"1.5"},
        {u"'x'", false, 0, u"'x'"},
        {u"=1+2", false, 0, u"=1+2"},
    };
    CheckEntries(text, std::size(text), 2);

    // The user's decimal symbol.
    UseLocale(u',', u'.', u';');
    // The same two spellings change sides with the decimal symbol: "1,5" is now the number and
    // "1.5" the text.
    const EntryCase german[] = {
        {u"1,5", true, 1.5, nullptr},
        {u"-2,25e1", true, -22.5, nullptr},
        {u"1.5", false, 0, u"1.5"},
    };
    CheckEntries(german, std::size(german), 3);
    EXPECT_EQ(Decimals(3, 1), 1);

    // An empty text leaves the cell empty; a long one keeps 263 characters
    // and is never cut inside a character.
    Text(4, 1, u"old");
    EnterImportedText(4, 1, W(u""));
    EXPECT_TRUE(IsCellEmpty(4, 1));
    // The emoji takes two UTF-16 units, the 263rd and 264th. Cutting at 263 would keep half of it,
    // so the whole character goes and 262 letters remain.
    std::u16string longText(262, u'a');
    longText += u"\U0001F600tail";
    EnterImportedText(4, 2, WideView(std::u16string_view(longText)));
    EXPECT_EQ(TextConstantOf(CodeOf(4, 2)), std::u16string(262, u'a'));
}

} // namespace

// A stage of many items and texts, more than one chunk of each, texts of
// every length up to a cell's (so that some would cross a chunk's end),
// commits each cell as EnterImportedText enters its text: numbers, plain
// texts, quoted texts, texts outside ASCII, and a text column's texts.
TEST_F(ImportStageTest, AStageOfManyChunksCommitsEachTextAsItIsEntered)
{
    const auto textOf = [](int32_t i) {
        std::u16string text;
        switch (i % 6) {
        case 0: text = std::u16string(u"12.50").substr(0, 1 + i % 5); break;
        case 1: text.assign(1 + static_cast<size_t>(i) % 263, static_cast<char16_t>(u'a' + i % 26)); break;
        case 2: text = i % 4 == 0 ? u"'q' tail" : u"\"x\" y"; break;
        case 3: text = i % 4 == 1 ? u"1e3" : u"1 2"; break;
        case 4: text = u"caf\u00e9 " + std::u16string(static_cast<size_t>(i) % 40, u'z'); break;
        default: text = u"1/2/2003"; break;
        }
        return text;
    };
    constexpr int32_t kTexts = 150000;
    ImportStage* stage = CreateImportStage();
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(StageColumnType(stage, 2, kColumnText));
    for (int32_t i = 0; i < kTexts; ++i) {
        const std::u16string text = textOf(i);
        const int32_t column = i % 3;
        const int32_t row = i / 3 + 1;
        std::string ascii(text.begin(), text.end());
        const bool isAscii = std::all_of(text.begin(), text.end(), [](char16_t u) { return u < 0x80; });
        ASSERT_TRUE(isAscii && i % 2 == 0
                        ? StageImportedTextUtf8(stage, column, row, AnsiView(ascii.data(), uint32_t(ascii.size())))
                        : StageImportedText(stage, column, row, W(text)));
    }
    EXPECT_EQ(CountStagedItems(stage), uint32_t(kTexts) + 1);
    ASSERT_TRUE(CommitImportStage(stage, W(u"/data/x.csv")));
    // The same texts entered one by one beside them.
    SetColumnType(12, kColumnText);
    for (int32_t i = 0; i < kTexts; ++i) {
        const std::u16string text = textOf(i);
        EnterImportedText(10 + i % 3, i / 3 + 1, W(text));
    }
    for (int32_t i = 0; i < kTexts; ++i) {
        const int32_t column = i % 3;
        const int32_t row = i / 3 + 1;
        ASSERT_EQ(CodeOf(column, row), CodeOf(column + 10, row)) << i;
    }
}

namespace {

// The reading of a plain number field as it was written first: the integer
// digits, then the decimal symbol and the fraction's digits, each in a loop
// of its own that stops after the 16th digit.
bool ReadPlainNumberDigitByDigit(const char* field, uint32_t length, WCHAR symbol, double& value, uint8_t& decimals)
{
    if (symbol != u'.' && symbol != u',') return false;
    uint32_t i = 0;
    const bool negative = length > 0 && field[0] == '-';
    if (negative) ++i;
    uint64_t units = 0;
    uint32_t digits = 0;
    const uint32_t integerStart = i;
    for (; i < length && field[i] >= '0' && field[i] <= '9' && digits <= 15; ++i, ++digits)
        units = units * 10 + static_cast<uint32_t>(field[i] - '0');
    if (i == integerStart) return false;
    uint32_t places = 0;
    uint32_t shown = 0;
    if (i < length) {
        if (static_cast<WCHAR>(field[i]) != symbol) return false;
        ++i;
        const uint32_t fractionStart = i;
        for (; i < length && field[i] >= '0' && field[i] <= '9' && digits <= 15; ++i, ++digits) {
            units = units * 10 + static_cast<uint32_t>(field[i] - '0');
            ++places;
            if (field[i] != '0') shown = places;
        }
        if (i == fractionStart || i < length) return false;
    }
    if (digits > 15 || units == 0) return false;
    const double magnitude = places == 0 ? static_cast<double>(units) : static_cast<double>(units) / plain_number::kPlainTens[places];
    value = negative ? -magnitude : magnitude;
    decimals = static_cast<uint8_t>(shown);
    return true;
}

// The one walk over a field reads what the digit-by-digit reading reads, bit
// for bit, with the same decimals, and refuses what it refuses: fields of
// up to 19 units of digits (zeros among them), both symbols, signs, blanks,
// exponents and bytes outside ASCII, under either decimal symbol, as bytes
// and as UTF-16 units; and the fields around the 15-digit limit.
TEST(PlainNumber, TheOneWalkReadsWhatTheDigitByDigitReadingReads)
{
    const char alphabet[] = "0123456789000000000..,,--+e \xc3";
    std::mt19937_64 random(11);
    std::vector<std::string> fields = {"", "-", ".", "-.", "1.", ".5", "-0", "0.000", "00", "1..2", "1.2.3",
                                       "123456789012345", "1234567890123456", "12345678901234.5",
                                       "1234567890123.45", "123456789012345.6", "-123456789012345",
                                       "0.00000000000001", "0.000000000000001", "-999999999999999", "1.10", "7,25"};
    for (int k = 0; k < 200000; ++k) {
        std::string field;
        const size_t length = random() % 20;
        for (size_t i = 0; i < length; ++i) {
            // Mostly digits, so that many fields read as numbers.
            field.push_back(random() % 4 != 0 ? static_cast<char>('0' + random() % 10)
                                              : alphabet[random() % (sizeof alphabet - 1)]);
        }
        fields.push_back(field);
    }
    size_t numbers = 0;
    for (const WCHAR symbol : {u'.', u',', u';'}) {
        for (const std::string& field : fields) {
            const uint32_t length = static_cast<uint32_t>(field.size());
            double expected = 0;
            uint8_t expectedDecimals = 0;
            const bool reads = ReadPlainNumberDigitByDigit(field.data(), length, symbol, expected, expectedDecimals);
            double value = 0;
            uint8_t decimals = 0;
            ASSERT_EQ(ReadPlainNumber(field.data(), length, symbol, value, decimals), reads) << field;
            const std::u16string wide(field.begin(), field.end());
            double wideValue = 0;
            uint8_t wideDecimals = 0;
            ASSERT_EQ(ReadPlainNumber(wide.data(), length, symbol, wideValue, wideDecimals), reads) << field;
            if (!reads) continue;
            ++numbers;
            EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << field;
            EXPECT_EQ(std::bit_cast<uint64_t>(wideValue), std::bit_cast<uint64_t>(expected)) << field;
            EXPECT_EQ(decimals, expectedDecimals) << field;
            EXPECT_EQ(wideDecimals, expectedDecimals) << field;
        }
    }
    EXPECT_GT(numbers, 50000u);
}

} // namespace
