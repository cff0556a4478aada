// The multi-variable procedure dialog, driven through the dialog manager's
// test answers: the kind table, the copies between the caller and the
// record, the saved selections that OK stores (compared byte for byte with
// blocks written here from the record's documented offsets) and F7
// restores, the checks by kind, the scrolling rows and the
// categorical-variables dialog.
#include "app/framework/multi_variables_dialog.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/environment.h"
#include "app/document/expression_check.h"
#include "app/document/variables_list.h"
#include "app/framework/multi_variables_window.h"
#include "app/framework/variable_rows.h"
#include "app/framework/variables_dialog.h"
#include "app/framework/variables_dialog_setup.h"
#include "platform/testing.h"
#include "tests/app/framework/procedure_dialog_fixture.h"
#include "lang/base_ids.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"

namespace framework_test {
namespace {

namespace F = ProcedureField;

// Each test fills the global options record through its field tags, queues answers for the dialog
// manager (the template, calls to run inside, then OK or Cancel) and opens the dialog, which uses
// them up. The first part of the record backs the open dialog's controls; blocks further on keep
// the last confirmed selection, which OK writes and F7 reads. The expected blocks are written by
// hand at byte offsets, so store and restore are each checked without relying on the other.
// Record, row state and answers are global, so most loops over cases initialise the record anew
// each round.
std::u16string Slot(uint32_t index)
{
    WCHAR text[kNameCapacity] = {};
    GetDialogText(F::NameList, WideSpan(text), index);
    return text;
}
std::u16string Field(uint16_t tag)
{
    WCHAR text[kNameCapacity] = {};
    GetDialogText(tag, WideSpan(text));
    return text;
}
// Replaces the whole text at once instead of pressing keys. A combo box sends no CBN_EDITCHANGE
// for this, so a test that depends on that notice sends it itself.
void Type(HWND dialog, int id, std::u16string text)
{
    text.push_back(0);
    SetDlgItemTextW(dialog, id, text.data());
}
// Sent straight to the dialog from inside it, so the checks have run when the call returns and a
// balloon can be examined while the dialog is still open.
void PressOk(HWND dialog) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
// F7 reaches the dialog as a message of its own. SendMessageW returns when it has been handled, so
// the restored fields can be read on the next line.
void PressF7(HWND dialog) { SendMessageW(dialog, kDialogF7Message, 0, 0); }
// Sends what the scroll bar control itself would send: the code in the low word, the thumb's
// position in the high word and the bar's handle. The position matters only for thumb codes.
void Scroll(HWND dialog, int code, int thumb = 0)
{
    SendMessageW(dialog, WM_VSCROLL, MAKEWPARAM(code, thumb),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kVariableRowsScrollBar)));
}

// Bytes written by hand at a record offset, little-endian.
struct Bytes {
    std::vector<uint8_t> record;
    // Copies the record as it is now. Create it after the dialog fields are filled and before the
    // store, so that only the bytes set here by hand are expected to change.
    Bytes() : record(ProcedureOptions, ProcedureOptions + kProcedureOptionsSize) {}
    void U8(uint32_t at, uint8_t v) { record[at] = v; }
    // Shifting the unsigned form keeps negative values well defined; 66 becomes the bytes 42 00 00
    // 00 in hex.
    void I32(uint32_t at, int32_t v)
    {
        for (int b = 0; b < 4; ++b) record[at + b] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b));
    }
    // Copies the bits instead of converting the value: 0.125 becomes six zero bytes followed by C0
    // 3F.
    void F64(uint32_t at, double v)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        for (int b = 0; b < 8; ++b) record[at + b] = static_cast<uint8_t>(bits >> (8 * b));
    }
    // A name takes 528 bytes, which is 264 units. The slot is cleared first, so a text of up to
    // 263 units has its end and the rest of the slot at zero, just as the stored one must.
    void Name(uint32_t at, std::u16string_view text)
    {
        std::memset(&record[at], 0, 528);
        for (size_t i = 0; i < text.size(); ++i) {
            record[at + 2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
            record[at + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
        }
    }
    // Writes all 24 slots, the unnamed ones as empty. From 44322 the third slot is at 45378, and
    // the list ends at 56994, where the next name begins.
    void List(uint32_t at, const std::vector<std::u16string>& names)
    {
        for (uint32_t i = 0; i < 24; ++i) Name(at + 528 * i, i < names.size() ? names[i] : u"");
    }
    // The first offset where the record differs, -1 when none.
    int64_t FirstDifference() const
    {
        // The offset itself goes into the failure message, from which the wrong field can be
        // looked up.
        for (uint32_t i = 0; i < kProcedureOptionsSize; ++i)
            if (record[i] != ProcedureOptions[i]) return i;
        return -1;
    }
};

// Offers two ways into the dialog. Run opens it directly on the record as the test prepared it;
// Open goes through RunMultiVariablesDialog, which also copies the caller's entries in and, after
// OK, out again.
class MultiVariables : public ProcedureDialogTest {
protected:
    void SetUp() override
    {
        ProcedureDialogTest::SetUp();
        // Lets the expression check bring a refused row into view; the function answers with the
        // control that now shows that slot.
        SetExpressionCheckServices({[](HWND d, int32_t row) { return EnsureVariableRowVisible(d, row); }});
    }
    void TearDown() override
    {
        SetExpressionCheckServices({});
        // A global switch that one of the tests turns on; it must not reach the next one.
        PostHocUserAlpha = false;
        ProcedureDialogTest::TearDown();
    }
    // Opens the kind's template with the dialog procedure, runs the calls
    // in it and then presses OK (ok) or Cancel; the answer of RunDialog.
    static int32_t Run(int32_t kind, std::function<void(HWND)> inside, bool ok)
    {
        const MultiVariablesDialogKind* row = FindMultiVariablesDialogKind(kind);
        EXPECT_NE(row, nullptr);
        // The dialog procedure is handed no kind, so it has to stand in the record before the
        // dialog opens.
        SetDialogInt(F::DialogKind, kind);
        // All answers are queued beforehand, because the call below does not return until the
        // dialog has closed.
        QvAnswerDialog(static_cast<UINT>(row->templateId));
        Inside(std::move(inside));
        if (ok)
            QvAnswerPress(IDOK);
        else
            QvAnswerCancel();
        return RunDialog(nullptr, MultiVariablesDialogProc, row->templateId, 0, 0);
    }
    // The dialog through RunMultiVariablesDialog, the calls inside, then OK.
    static bool Open(int32_t kind, MultiVariablesEntries& entries, std::function<void(HWND)> inside, bool ok = true)
    {
        // The row is used without a check, so Open is only for kinds that are in the table.
        const MultiVariablesDialogKind* row = FindMultiVariablesDialogKind(kind);
        QvAnswerDialog(static_cast<UINT>(row->templateId));
        Inside(std::move(inside));
        if (ok)
            QvAnswerPress(IDOK);
        else
            QvAnswerCancel();
        return RunMultiVariablesDialog(kind, entries);
    }
    static void SetList(const std::vector<std::u16string>& names)
    {
        // Slots past the given names are emptied, so SetList({}) clears the whole list.
        for (uint32_t i = 0; i < 24; ++i)
            SetDialogText(F::NameList, i < names.size() ? WideView(std::u16string_view(names[i])) : WideView(), i);
    }
    // OK in the kind with the record prepared; the control and string of
    // the balloon it showed, or {0, 0} when the dialog accepted.
    struct Refusal {
        // Zero stands for a case the dialog should accept.
        int control = 0;
        uint32_t stringId = 0;
    };
    // Presses OK from inside and looks for the balloon while the dialog is still there. A refusal
    // leaves the dialog open, so the queued Cancel ends it and the answer is 0; a sound entry
    // shows no balloon and gives 1.
    static void ExpectRefusal(int32_t kind, std::function<void(HWND)> fill, Refusal expected)
    {
        // Filled inside the dialog and judged after it has closed, when the balloon itself is
        // gone.
        SeenBalloon seen;
        const int32_t answer = Run(kind, [&](HWND d) {
            fill(d);
            PressOk(d);
            seen = TakeBalloon(d, expected.control, expected.stringId);
        }, expected.control == 0);
        if (expected.control == 0) {
            EXPECT_FALSE(seen.shown) << "no balloon on a sound entry";
            EXPECT_EQ(answer, 1);
            return;
        }
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(seen.shown) << "no balloon";
        EXPECT_TRUE(seen.matches) << "the balloon is not string " << expected.stringId << " on " << expected.control;
    }
};

// --- the kind table and the copies ---

TEST_F(MultiVariables, EveryKindOpensItsTemplateWithItsHelpAndOthersOpenNothing)
{
    const struct {
        int32_t kind, templateId, helpId;
    } kinds[] = {{14, 3036, 169}, {15, 3037, 48},  {22, 3178, 246}, {27, 3102, 195}, {31, 3113, 566},
                 {32, 3169, 630}, {33, 3171, 707}, {34, 3177, 710}, {35, 3179, 713}, {36, 3180, 715},
                 {37, 3185, 720}, {38, 3197, 740}, {39, 3198, 742}, {40, 3217, 781}, {41, 3243, 829}};
    // Equal counts, with each kind below found, mean the table holds these kinds and no others; a
    // kind added there needs a row here.
    ASSERT_EQ(MultiVariablesDialogKindCount(), std::size(kinds));
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const MultiVariablesDialogKind* row = FindMultiVariablesDialogKind(k.kind);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->templateId, k.templateId);
        MultiVariablesEntries entries;
        // The help id is read while the dialog is open, since that is when the kind's own must be
        // in force.
        int32_t helpInside = 0;
        EXPECT_FALSE(Open(k.kind, entries, [&](HWND d) {
            helpInside = g_helpId;
            EXPECT_NE(GetDlgItem(d, kFirstVariableRow), nullptr);
        }, false));
        EXPECT_EQ(helpInside, k.helpId);
        EXPECT_EQ(g_accepted, 0);
    }
    // Kinds without a row here open no dialog, so no answer is queued for them. The kind is still
    // written to the record, as the last check shows.
    for (int32_t kind : {0, 13, 16, 42, 51}) {
        MultiVariablesEntries entries;
        EXPECT_FALSE(RunMultiVariablesDialog(kind, entries)) << kind;
        EXPECT_EQ(GetDialogInt(F::DialogKind), kind);
    }
}

// The record has 24 slots for a list of any length. Names past the 24th must neither get into it
// nor be changed in the caller's buffers.
TEST_F(MultiVariables, ACallerListOfTwentySevenTakesPartWithItsFirstTwentyFour)
{
    std::vector<std::vector<WCHAR>> buffers(27, std::vector<WCHAR>(kNameCapacity, 0));
    std::vector<WideSpan> list;
    // Sums of a column and a number: 27 distinct names that all compile.
    for (int i = 0; i < 27; ++i) {
        // The units digit comes first, so the names with i = 0, 23 and 24 are Weight+00, Weight+32
        // and Weight+42.
        const std::u16string name = u"Weight+" + std::u16string(1, static_cast<char16_t>(u'0' + (i % 10))) +
                                    std::u16string(1, static_cast<char16_t>(u'0' + i / 10));
        std::copy(name.begin(), name.end(), buffers[i].begin());
        list.emplace_back(buffers[i].data(), kNameCapacity);
    }
    MultiVariablesEntries entries;
    entries.List = list.data();
    // The index of the last entry, not a count: 26 for 27 names.
    entries.LastListed = 26;
    ASSERT_TRUE(Open(39, entries, [](HWND d) {
        EXPECT_EQ(Slot(23), u"Weight+32");
        EXPECT_EQ(Slot(0), u"Weight+00");
        // Changing the first row shows that the copy back to the caller does happen, so the
        // untouched 25th name means something.
        Type(d, kFirstVariableRow, u"Height");
    }));
    EXPECT_EQ(std::u16string(buffers[0].data()), u"Height");
    EXPECT_EQ(std::u16string(buffers[23].data()), u"Weight+32");
    EXPECT_EQ(std::u16string(buffers[24].data()), u"Weight+42") << "a 25th name is the caller's own";
    EXPECT_EQ(g_accepted, 1);
}

// In a repeat the record already holds the values of the command, so the caller's Weight must not
// be copied over them. After OK the record's Height and filter go out into the caller's buffers.
TEST_F(MultiVariables, RepeatingACommandShowsTheSnapshotAndHandsItToTheCaller)
{
    SetList({u"Height"});
    // Name9 is the filter's field, as the check on the caller's filter shows.
    SetDialogText(F::Name9, u"Group>0");
    g_recalling = true;
    WCHAR mine[kNameCapacity] = u"Weight";
    WCHAR filter[kNameCapacity] = u"";
    MultiVariablesEntries entries;
    WideSpan list[1] = {WideSpan(mine)};
    entries.List = list;
    entries.LastListed = 0;
    entries.Filter = WideSpan(filter);
    ASSERT_TRUE(Open(39, entries, [](HWND d) { EXPECT_EQ(ItemText(d, kFirstVariableRow), u"Height"); }));
    EXPECT_EQ(std::u16string(mine), u"Height");
    EXPECT_EQ(std::u16string(filter), u"Group>0");
    EXPECT_FALSE(g_recalling) << "the repeat ends with the dialog";
}

// The record serves as working storage, so what was typed stays in it even after Cancel. Only the
// copy back to the caller depends on OK.
TEST_F(MultiVariables, CancelLeavesTheCallerAloneAndTheRecordAsTyped)
{
    WCHAR mine[kNameCapacity] = u"Weight";
    WideSpan list[1] = {WideSpan(mine)};
    MultiVariablesEntries entries;
    entries.List = list;
    entries.LastListed = 0;
    EXPECT_FALSE(Open(39, entries, [](HWND d) {
        Type(d, kFirstVariableRow, u"Height");
        Scroll(d, SB_PAGEDOWN); // the scroll saves the typed row
    }, false));
    EXPECT_EQ(std::u16string(mine), u"Weight");
    EXPECT_EQ(Slot(0), u"Height");
}

// --- the stored blocks ---

// Distinct values in every dialog field a block takes from.
void FillDialogFields()
{
    SetDialogText(F::Name(1), u"Second");
    SetDialogText(F::Name(2), u"Main");
    // The third name has only a numeric tag; it is stored by kind 34 alone.
    SetDialogText(1144, u"Third");
    SetDialogText(F::Name9, u"Filter>1");
    SetDialogText(F::Name11, u"Extra");
    const std::u16string list[] = {u"La", u"Lb", u"Lc"};
    for (uint32_t i = 0; i < 24; ++i) SetDialogText(F::NameList, i < 3 ? WideView(std::u16string_view(list[i])) : WideView(), i);
    // Each field gets a value of its own, flags 1 to 8, options 101 to 103 and reals 0.125, 0.25
    // and 0.375, so a field stored at another's offset is caught. These fractions are exact in
    // binary, so comparing bytes is fair.
    for (int n = 1; n <= 8; ++n) SetDialogFlag(F::Flag(n), static_cast<uint8_t>(n));
    SetDialogInt(F::Choice, 66);
    for (int n = 1; n <= 3; ++n) SetDialogInt(F::Option(n), 100 + n);
    for (int n = 1; n <= 3; ++n) SetDialogReal(F::Value(n), 0.125 * n);
}

// Calls the store directly, without a dialog, and compares the whole record. A byte that is
// written but not listed fails just as a listed byte that is not written.
TEST_F(MultiVariables, EachKindStoresExactlyItsBlockFields)
{
    const std::vector<std::u16string> list = {u"La", u"Lb", u"Lc"};
    // The blocks as the record's layout documents them, by offset.
    const struct {
        int32_t kind;
        std::function<void(Bytes&)> expect;
    } cases[] = {
        {14, [&](Bytes& b) {
             // Byte 42736 marks the shared block as filled. In this kind 66 is the method at
             // 59656, flags 1 and 2 go to 59704 and 59705, and only option 2, which is 102, is
             // kept, at 59724.
             b.U8(42736, 1); b.Name(42738, u"Main"); b.List(44322, list); b.Name(58578, u"Filter>1");
             b.I32(59656, 66); b.F64(59664, 0.125); b.F64(59672, 0.25); b.Name(59106, u"Extra");
             b.U8(59704, 1); b.U8(59705, 2); b.I32(59724, 102);
         }},
        {22, [&](Bytes& b) {
             // The first fields are the same as in kind 14, which is why the two dialogs can
             // recall each other's selection; only the tail differs.
             b.U8(42736, 1); b.Name(42738, u"Main"); b.List(44322, list); b.Name(58578, u"Filter>1");
             b.I32(59656, 66); b.F64(59664, 0.125); b.F64(59672, 0.25); b.F64(59680, 0.375);
             b.U8(59701, 1); b.U8(59728, 2); b.U8(59729, 3);
         }},
        {15, [&](Bytes& b) {
             // Kind 15 stores no main variable, so nothing is expected at 58050, where kinds 27
             // and 32 put theirs.
             b.U8(42736, 1); b.List(44322, list); b.Name(58578, u"Filter>1"); b.U8(59696, 1); b.U8(59697, 2);
             b.I32(59652, 66); b.I32(59636, 101); b.I32(59640, 102); b.U8(59698, 3);
         }},
        {27, [&](Bytes& b) {
             b.U8(42736, 1); b.Name(58050, u"Main"); b.List(44322, list); b.Name(58578, u"Filter>1");
             b.U8(59696, 1); b.U8(59697, 2); b.I32(59652, 66); b.I32(59636, 101); b.I32(59640, 102);
         }},
        {32, [&](Bytes& b) {
             b.U8(42736, 1); b.Name(58050, u"Main"); b.List(44322, list); b.Name(58578, u"Filter>1");
             b.U8(59696, 1); b.U8(59697, 2); b.I32(59652, 66); b.U8(59703, 3); b.I32(59712, 101);
             b.I32(59716, 102); b.I32(59708, 103);
         }},
        {33, [&](Bytes& b) {
             b.U8(42736, 1); b.List(44322, list); b.Name(58050, u"Main"); b.Name(58578, u"Filter>1"); b.U8(59696, 1);
         }},
        {34, [&](Bytes& b) {
             // The main variable goes to 42738, where kind 14 keeps its own, while the second and
             // third names use the two slots right after the list.
             b.U8(42736, 1); b.List(44322, list); b.Name(58578, u"Filter>1"); b.Name(42738, u"Main");
             b.Name(56994, u"Second"); b.Name(57522, u"Third"); b.I32(59724, 102);
         }},
        {35, [&](Bytes& b) {
             b.U8(42736, 1); b.List(44322, list); b.Name(58578, u"Filter>1"); b.I32(59644, 101); b.I32(59648, 102);
         }},
        {36, [&](Bytes& b) { b.U8(42736, 1); b.List(44322, list); b.Name(58578, u"Filter>1"); b.F64(59688, 0.125); }},
        {38, [&](Bytes& b) { b.U8(42736, 1); b.List(44322, list); b.Name(58578, u"Filter>1"); b.F64(59688, 0.125); }},
        {39, [&](Bytes& b) { b.U8(42736, 1); b.List(44322, list); b.Name(58578, u"Filter>1"); b.U8(59702, 1); }},
        {40, [&](Bytes& b) {
             b.U8(42736, 1); b.List(44322, list); b.Name(42738, u"Main"); b.Name(43266, u"Second");
             b.U8(59699, 1); b.U8(59700, 2);
         }},
        {31, [&](Bytes& b) {
             // Has a block of its own with its own mark at 66200. Its first flag is the exception:
             // it goes to 59701 in the shared block, the byte that kind 22 uses for its first flag
             // too.
             b.U8(66200, 1); b.Name(66202, u"Second"); b.Name(66730, u"Main"); b.Name(67258, u"Filter>1");
             b.List(68314, list); b.I32(80988, 66); b.F64(80992, 0.125); b.F64(81000, 0.25); b.U8(81010, 3);
             b.U8(59701, 1);
         }},
        {37, [&](Bytes& b) {
             // A third block, marked at 30248. Only the first list name is kept, and the byte at
             // 32478 is set to 1 whatever the dialog's values are.
             b.U8(30248, 1); b.Name(30250, u"La"); b.Name(30778, u"Filter>1"); b.U8(31841, 1); b.U8(32478, 1);
             b.I32(32456, 66); b.I32(32460, 101); b.I32(32464, 102);
         }},
        {41, [](Bytes&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(InitProcedureOptions());
        FillDialogFields();
        // Taken after the fields are filled, so the dialog's part is equal on both sides and only
        // the block can differ.
        Bytes expected;
        c.expect(expected);
        StoreMultiVariablesSelection(c.kind);
        EXPECT_EQ(expected.FirstDifference(), -1);
    }
}

// Goes the whole way: OK stores the selection and sets the mark, and a second dialog opened with
// empty entries recalls it. The filter has no buffer at the caller, so what was typed can only
// come back through the record.
TEST_F(MultiVariables, OkInTheDotPlotMarksItsBlockSoF7RestoresIt)
{
    MultiVariablesEntries entries;
    WCHAR first[kNameCapacity] = u"Weight";
    WideSpan list[1] = {WideSpan(first)};
    entries.List = list;
    entries.LastListed = 0;
    entries.Method = 2; // the bar
    ASSERT_TRUE(Open(37, entries, [](HWND d) { Type(d, IDC_MULTI_FILTER, u"Group>0"); }));
    EXPECT_EQ(ProcedureOptions[30248], 1);
    // Empty entries make sure that the name and filter seen after F7 come from the block.
    MultiVariablesEntries fresh;
    WCHAR none[kNameCapacity] = u"";
    WideSpan emptyList[1] = {WideSpan(none)};
    fresh.List = emptyList;
    fresh.LastListed = 0;
    std::u16string row;
    std::u16string filter;
    EXPECT_FALSE(Open(37, fresh, [&](HWND d) {
        // The texts are read inside the dialog, because its controls are gone once Cancel has
        // closed it.
        PressF7(d);
        row = ItemText(d, kFirstVariableRow);
        filter = ItemText(d, IDC_MULTI_FILTER);
    }, false));
    EXPECT_EQ(row, u"Weight");
    EXPECT_EQ(filter, u"Group>0");
}

// F7 must leave the list alone in two cases: when no block carries its mark yet, as after
// initialisation, and in kind 41, which stores nothing.
TEST_F(MultiVariables, F7DoesNothingBeforeAStoreAndInTheMethodsComparison)
{
    for (int32_t kind : {14, 31, 37, 41}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(InitProcedureOptions());
        if (kind == 41) {
            // Even with every block stored, kind 41 has none of its own.
            ProcedureOptions[42736] = ProcedureOptions[66200] = ProcedureOptions[30248] = 1;
            SetOptionText(ProcedureOptions, 2990, u"Stored");
        }
        SetList({u"Height"});
        std::u16string row;
        Run(kind, [&](HWND d) {
            PressF7(d);
            row = ItemText(d, kFirstVariableRow);
        }, false);
        EXPECT_EQ(row, u"Height");
        EXPECT_EQ(Slot(0), u"Height");
    }
}

// Both dialogs read the same part of the shared block, so a selection confirmed in kind 14 comes
// back in kind 22.
TEST_F(MultiVariables, MultipleRegressionAndLogisticRegressionShareTheirSelection)
{
    SetList({u"Height"});
    SetDialogText(F::Name(2), u"Weight");
    SetDialogText(F::Name9, u"Group>0");
    ASSERT_EQ(Run(14, [](HWND) {}, true), 1);
    // Run bypasses RunMultiVariablesDialog, which stores after an OK, so the test makes that call
    // itself.
    StoreMultiVariablesSelection(14);
    // The working fields are emptied so that the recalled names cannot be leftovers.
    SetList({});
    SetDialogText(F::Name(2), u"");
    SetDialogText(F::Name9, u"");
    std::u16string main, row, filter;
    bool linkEnabled = false;
    Run(22, [&](HWND d) {
        PressF7(d);
        main = ItemText(d, IDC_MULTI_MAIN);
        row = ItemText(d, kFirstVariableRow);
        filter = ItemText(d, IDC_MULTI_FILTER);
        linkEnabled = IsEnabled(d, IDC_MULTI_STATUS_LINK);
    }, false);
    EXPECT_EQ(main, u"Weight");
    EXPECT_EQ(row, u"Height");
    EXPECT_EQ(filter, u"Group>0");
    // F7 has to bring the state of the link up to date, not only the texts.
    EXPECT_TRUE(linkEnabled);
}

// Kind 51 belongs to the single-variable dialog with another dialog procedure, yet its F7 reads
// the dependent variable that the multiple regression stored.
TEST_F(MultiVariables, TheSingleVariableDialogOfKind51RecallsTheSameDependentVariable)
{
    // OK in the multiple regression dialog, as its user would confirm it.
    WCHAR dependent14[kNameCapacity] = u"Weight";
    WCHAR listed[kNameCapacity] = u"Height";
    WideSpan list[1] = {WideSpan(listed)};
    MultiVariablesEntries entries;
    entries.Main = WideSpan(dependent14);
    entries.List = list;
    entries.LastListed = 0;
    // The two levels must pass the dialog's checks, the first below the second, or OK would be
    // refused and nothing stored.
    entries.Reals[0] = 0.05;
    entries.Reals[1] = 0.1;
    ASSERT_TRUE(Open(14, entries, [](HWND) {}));
    // Emptied so that only the stored block can supply the name.
    SetDialogText(F::Name(2), u"");
    SetDialogInt(F::DialogKind, 51);
    QvAnswerDialog(IDD_VARS_PROBIT);
    std::u16string dependent;
    Inside([&](HWND d) {
        PressF7(d);
        dependent = ItemText(d, IDC_VARS_NAME_2);
    });
    QvAnswerCancel();
    RunDialog(nullptr, VariablesDialogProc, IDD_VARS_PROBIT, 0, 0);
    EXPECT_EQ(dependent, u"Weight");
}

// Stored selections from documents made elsewhere: each value outside its
// list is left out or limited, and a name that fills its slot ends at 263.
TEST_F(MultiVariables, F7LimitsForeignValues)
{
    // The mark makes F7 accept the block, though its values were never confirmed in a dialog.
    ProcedureOptions[42736] = 1;
    // All 264 units are W with no end, so a reader that trusted the text to be terminated would
    // run on into the next field.
    for (uint32_t i = 0; i < 528; i += 2) ProcedureOptions[42738 + i] = 'W', ProcedureOptions[42738 + i + 1] = 0;
    const auto put = [](uint32_t at, const void* value, size_t n) { std::memcpy(ProcedureOptions + at, value, n); };
    const int32_t method = 9;
    // NaN goes to the first level and 7 to the second level, to the cut-off and to the level that
    // kinds 36 and 38 use; each of them lies outside its range.
    const double nan = std::nan(""), seven = 7.0;
    put(59656, &method, 4);
    put(59664, &nan, 8);
    put(59672, &seven, 8);
    put(59680, &seven, 8);
    put(59688, &seven, 8);
    // Sound levels in the dialog, which must still be there after F7 has passed over the stored
    // ones.
    SetDialogReal(F::Value(1), 0.05);
    SetDialogReal(F::Value(2), 0.1);
    std::u16string main;
    // Starts at a value that no combo box returns, so a callback that never ran cannot look like a
    // selection.
    int method22 = -2;
    Run(22, [&](HWND d) {
        PressF7(d);
        main = ItemText(d, IDC_MULTI_MAIN);
        method22 = GetComboSelection(d, IDC_MULTI_METHOD);
    }, false);
    EXPECT_FALSE(main.empty());
    EXPECT_EQ(Field(F::Name(2)).size(), 263u);
    EXPECT_EQ(method22, 0);
    EXPECT_EQ(GetDialogInt(F::Choice), 0);
    EXPECT_EQ(GetDialogReal(F::Value(1)), 0.05);
    EXPECT_EQ(GetDialogReal(F::Value(2)), 0.1);
    EXPECT_EQ(GetDialogReal(F::Value(3)), 0.5) << "a cut-off outside (0, 1) is taken as 0.5";
    // Kind 36 reads its level from 59688 into the same dialog field, so that field is set again
    // first.
    SetDialogReal(F::Value(1), 0.05);
    Run(36, [&](HWND d) { PressF7(d); }, false);
    EXPECT_EQ(GetDialogReal(F::Value(1)), 0.05) << "a level above 1 is left out";
    // A negative element mask in kind 27 keeps the options.
    const int32_t negative = -5;
    put(59652, &negative, 4);
    SetDialogInt(F::Choice, 2);
    Run(27, [&](HWND d) { PressF7(d); }, false);
    EXPECT_EQ(GetDialogInt(F::Choice), 2);
}

// --- the checks ---

TEST_F(MultiVariables, RegressionChecksRefuseInOrder)
{
    // Columns are what is typed; an empty refusal means the entry is accepted. Equal levels of 0.1
    // are refused because the level to remove must be above the level to enter, while 0 and 1
    // themselves are allowed. For the cut-off, 0 and 1 are outside.
    const struct {
        int32_t kind;
        const char16_t *enter, *remove, *cutoff, *weights;
        Refusal refusal;
    } cases[] = {
        {14, u"0.1", u"0.1", u"", u"", {IDC_MULTI_P_REMOVE, IDS_MULTI_P_ORDER}},
        {14, u"0", u"1", u"", u"", {}},
        {14, u"-0.1", u"1", u"", u"", {IDC_MULTI_P_ENTER, IDS_MULTI_P_RANGE}},
        {14, u"0.05", u"", u"", u"", {IDC_MULTI_P_REMOVE, IDS_MULTI_P_RANGE}},
        {14, u"0.05", u"0.1", u"", u"*** AutoWeight 1/SD^2 ***", {}},
        {14, u"0.05", u"0.1", u"", u"Height", {}},
        {22, u"0.05", u"0.1", u"0", u"", {IDC_MULTI_CUTOFF, IDS_MULTI_P_RANGE}},
        {22, u"0.05", u"0.1", u"1", u"", {IDC_MULTI_CUTOFF, IDS_MULTI_P_RANGE}},
        {22, u"0.05", u"0.1", u"0.5", u"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ASSERT_TRUE(InitProcedureOptions());
        // A sound dependent and independent variable, so only the typed numbers or weights can
        // cause a refusal.
        SetDialogText(F::Name(2), u"Weight");
        SetList({u"Group"});
        ExpectRefusal(c.kind, [&](HWND d) {
            Type(d, IDC_MULTI_P_ENTER, c.enter);
            Type(d, IDC_MULTI_P_REMOVE, c.remove);
            // The cut-off and the weights are typed only in the kind whose cases use them.
            if (c.kind == 22) Type(d, IDC_MULTI_CUTOFF, c.cutoff);
            if (c.kind == 14) Type(d, IDC_MULTI_WEIGHTS, c.weights);
        }, c.refusal);
        // Drops any answer still queued, so that it cannot be used by the next case's dialog.
        QvClearDialogAnswers();
    }
}

// The balloon has to stand on the row that needs attention: the first free row when names are
// lacking, the later row of a pair that is the same. With Weight, Height and weight listed that is
// the third row, since case is ignored.
TEST_F(MultiVariables, ListChecksRefuseOnTheRowTheyName)
{
    const struct {
        int32_t kind;
        std::vector<std::u16string> list;
        const char16_t* main;
        Refusal refusal;
    } cases[] = {
        {36, {u"Weight"}, u"", {kFirstVariableRow + 1, IDS_MULTI_NEED_TWO}},
        {36, {}, u"", {kFirstVariableRow, IDS_MULTI_NEED_TWO}},
        {39, {u"Weight"}, u"", {}},
        {39, {}, u"", {kFirstVariableRow, IDS_PICKER_EMPTY}},
        {39, {u"Weight", u"Height", u"weight"}, u"", {kFirstVariableRow + 2, IDS_MULTI_DUPLICATE_VARIABLE}},
        {14, {u"Height", u"WEIGHT"}, u"Weight", {kFirstVariableRow + 1, IDS_MULTI_DEPENDENT_LISTED}},
        {14, {}, u"Weight", {kFirstVariableRow, IDS_MULTI_NEED_INDEPENDENT}},
        {14, {u"Height"}, u"", {IDC_MULTI_MAIN, IDS_MULTI_NEED_DEPENDENT}},
        {41, {u"Weight"}, u"", {kFirstVariableRow + 1, IDS_MULTI_NEED_TWO}},
        {41, {u"Weight", u"Height"}, u"", {}},
        {40, {u"Group"}, u"Weight", {IDC_MULTI_SECOND, IDS_VARS_NEED_FIRST}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ASSERT_TRUE(InitProcedureOptions());
        SetDialogText(F::Name(2), std::u16string_view(c.main));
        // A valid level, so kind 36 can be refused only for its list.
        SetDialogReal(F::Value(1), 0.05);
        SetList(c.list);
        ExpectRefusal(c.kind, [](HWND) {}, c.refusal);
        QvClearDialogAnswers();
    }
}

// With the switch off a level of 0.001 passes and 0.0005 is refused; with it on 0.0005 passes and
// 1 is refused with a text of its own. Text that is no number gets a third message.
TEST_F(MultiVariables, TheSignificanceLevelFollowsThePostHocSwitch)
{
    const struct {
        const char16_t* level;
        bool userAlpha;
        Refusal refusal;
    } cases[] = {
        {u"0.001", false, {}},
        {u"0.2", false, {}},
        {u"0.0005", false, {IDC_MULTI_ALPHA, IDS_VARS_ALPHA_RANGE}},
        {u"0.0005", true, {}},
        {u"1", true, {IDC_MULTI_ALPHA, IDS_VARS_ALPHA_USER}},
        {u"x", false, {IDC_MULTI_ALPHA, IDS_PROC_NOT_A_NUMBER}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        ASSERT_TRUE(InitProcedureOptions());
        // The switch is global and keeps its value, so each case sets it.
        PostHocUserAlpha = c.userAlpha;
        SetList({u"Weight", u"Height"});
        ExpectRefusal(36, [&](HWND d) { Type(d, IDC_MULTI_ALPHA, c.level); }, c.refusal);
        QvClearDialogAnswers();
    }
}

TEST_F(MultiVariables, KindControlsAtOpeningAndTheirChecks)
{
    // Kind 22 with option 9 below 2 shows neither box; with two
    // independent variables both are disabled.
    SetDialogInt(F::Option(1), 1);
    // Looks at the boxes while the dialog is open and then cancels, as only the opening state
    // matters.
    Run(22, [](HWND d) {
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_MULTI_BOX_7041)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, IDC_MULTI_BOX_7042)));
    }, false);
    SetDialogInt(F::Option(1), 2);
    SetList({u"Weight", u"Height"});
    Run(22, [](HWND d) {
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, IDC_MULTI_BOX_7041)));
        EXPECT_FALSE(IsEnabled(d, IDC_MULTI_BOX_7041));
        EXPECT_FALSE(IsEnabled(d, IDC_MULTI_BOX_7042));
        Type(d, kFirstVariableRow + 1, u"");
        // Setting the text alone does not tell the dialog of a change; this notice does, and with
        // one variable left the box is enabled.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(kFirstVariableRow + 1, CBN_EDITCHANGE), 0);
        EXPECT_TRUE(IsEnabled(d, IDC_MULTI_BOX_7041));
    }, false);
    // Kind 41 always shows 8594 checked and disabled.
    Run(41, [](HWND d) {
        EXPECT_TRUE(IsChecked(d, IDC_MULTI_BOX_8594));
        EXPECT_FALSE(IsEnabled(d, IDC_MULTI_BOX_8594));
    }, false);
    // Kind 32 with smoothing and one point refuses with 2965.
    ASSERT_TRUE(InitProcedureOptions());
    SetList({u"Weight"});
    SetDialogFlag(F::Flag(3), 1);
    SetDialogInt(F::Option(1), 1);
    SetDialogInt(F::Option(3), 1);
    ExpectRefusal(32, [](HWND) {}, {IDC_MULTI_LINE_SPAN, IDS_MULTI_SPAN_TOO_SMALL});
}

// --- the rows ---

TEST_F(MultiVariables, RowsScrollOverTheSlotsAndKeepWhatWasTyped)
{
    // The slots are named SA to SX, so the text of a row tells at once which slot it shows: SG is
    // slot 6 and SX slot 23.
    std::vector<std::u16string> names;
    for (int i = 0; i < 24; ++i) names.push_back(u"S" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    SetList(names);
    Run(39, [&](HWND d) {
        // With six rows for 24 slots the first shown slot can be at most 24 - 6 = 18, which is
        // where the bottom and a thumb position of 30 both end.
        const int32_t shown = VariableRows().shown;
        ASSERT_EQ(shown, 6) << "the template's marker holds six rows";
        Scroll(d, SB_PAGEDOWN);
        EXPECT_EQ(VariableRows().first, 6);
        EXPECT_EQ(ItemText(d, kFirstVariableRow), u"SG");
        Scroll(d, SB_BOTTOM);
        EXPECT_EQ(VariableRows().first, 18);
        Scroll(d, SB_TOP);
        Scroll(d, SB_THUMBPOSITION, 30);
        EXPECT_EQ(VariableRows().first, 18);
        EXPECT_EQ(ItemText(d, kFirstVariableRow + 5), u"SX");
        // The end of a scroll carries no movement of its own.
        Scroll(d, SB_ENDSCROLL);
        EXPECT_EQ(VariableRows().first, 18);
        // Typed text survives a scroll there and back.
        Scroll(d, SB_TOP);
        Type(d, kFirstVariableRow + 3, u"Typed");
        // One line down moves slot 3 from the fourth row to the third; its typed text has to go
        // along.
        Scroll(d, SB_LINEDOWN);
        EXPECT_EQ(ItemText(d, kFirstVariableRow + 2), u"Typed");
        Scroll(d, SB_LINEUP);
        EXPECT_EQ(ItemText(d, kFirstVariableRow + 3), u"Typed");
        EXPECT_EQ(Slot(3), u"Typed") << "the scroll saved the typed row";
        // A slot below the shown rows becomes the last shown row.
        EXPECT_EQ(EnsureVariableRowVisible(d, 20), kFirstVariableRow + 5);
        // Slot 20 becomes the sixth row, so the first shown is 20 - 5 = 15. Slot 2 lies above that
        // view and becomes the first row instead.
        EXPECT_EQ(VariableRows().first, 15);
        EXPECT_EQ(EnsureVariableRowVisible(d, 2), kFirstVariableRow);
        EXPECT_EQ(VariableRows().first, 2);
        // F7 during a scroll shows the stored slots from the top.
        ProcedureOptions[42736] = 1;
        // Tag 2990 is the stored list in the shared block; its mark is set by hand above, as no OK
        // has been pressed.
        SetOptionText(ProcedureOptions, 2990, u"Kept", 0);
        PressF7(d);
        EXPECT_EQ(VariableRows().first, 0);
        EXPECT_EQ(ItemText(d, kFirstVariableRow), u"Kept");
    }, false);
    EXPECT_EQ(Slot(3), u"") << "F7 put back the stored list";
}

// The marker is a control whose height decides how many rows fit. The test resizes it and runs the
// layout again, once for the smallest case and once for all rows.
TEST_F(MultiVariables, TheMarkerDecidesHowManyRowsShow)
{
    Run(39, [](HWND d) {
        RECT first{};
        GetWindowRect(GetDlgItem(d, kFirstVariableRow), &first);
        // A rectangle is passed as its two corner points; child windows are placed in the dialog's
        // coordinates, not the screen's.
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&first), 2);
        HWND marker = GetDlgItem(d, kVariableRowsMarker);
        // Only the first row fits.
        SetWindowPos(marker, nullptr, first.left, first.top, 10, 1, SWP_NOZORDER);
        LayoutVariableRows(d);
        SetUpVariableScrollBar(d);
        // A marker one pixel high still shows one row; the count does not fall to zero.
        EXPECT_EQ(VariableRows().shown, 1);
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        GetScrollInfo(GetDlgItem(d, kVariableRowsScrollBar), SB_CTL, &info);
        // The bar's page is the number of rows shown and its maximum the last slot's index, 23.
        EXPECT_EQ(info.nPage, 1u);
        EXPECT_EQ(info.nMax, 23);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, kFirstVariableRow + 1)));
        // All 24 fit.
        SetWindowPos(marker, nullptr, first.left, first.top, 10, 5000, SWP_NOZORDER);
        // SetWindowPos only moves the marker; the rows follow when the layout is run.
        LayoutVariableRows(d);
        EXPECT_EQ(VariableRows().shown, 24);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, kFirstVariableRow + 23)));
    }, false);
}

// Grown until all 24 rows show, each kind's dialog keeps its controls
// clear of the rows and inside its window.
HWND g_main = nullptr;

// Each kind's dialog is stretched until all slots have a row, and then every other visible control
// is tested against the rows and the client area, so a control that does not move with the growth
// is found.
TEST_F(MultiVariables, AllTwentyFourRowsShowClearOfTheOtherControlsInEachKind)
{
    // Dialogs over a frame with its client area are laid out when they grow.
    g_main = CreateWindowExW(0, u"STATIC", u"Main", WS_POPUP | WS_VISIBLE, 0, 0, 900, 1400, nullptr, nullptr,
                             nullptr, nullptr);
    CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 900, 1400, g_main, nullptr, nullptr, nullptr);
    // A changed copy of the present services, so that only the main window differs.
    DialogShellServices shell = GetDialogShellServices();
    shell.MainWindow = [] { return g_main; };
    SetDialogShellServices(shell);
    for (uint32_t k = 0; k < MultiVariablesDialogKindCount(); ++k) {
        const int32_t kind = MultiVariablesDialogKindAt(k).kind;
        if (kind == 37) continue; // one row, never laid out again
        SCOPED_TRACE(kind);
        ASSERT_TRUE(InitProcedureOptions());
        Run(kind, [&](HWND d) {
            RECT first{}, second{};
            GetWindowRect(GetDlgItem(d, kFirstVariableRow), &first);
            GetWindowRect(GetDlgItem(d, kFirstVariableRow + 1), &second);
            RECT r{};
            GetWindowRect(d, &r);
            // Adds the height of the rows not yet shown: with six shown and rows 20 pixels apart
            // that is 18 * 20 + 2 = 362 pixels.
            r.bottom += (kVariableRowCount - VariableRows().shown) * (second.top - first.top) + 2;
            // As in a real drag, the dialog may correct the proposed rectangle before it is
            // applied; the corrected one is used below.
            SendMessageW(d, WM_SIZING, WMSZ_BOTTOM, reinterpret_cast<LPARAM>(&r));
            SetWindowPos(d, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
            ASSERT_EQ(VariableRows().shown, 24);
            RECT rows{};
            GetWindowRect(GetDlgItem(d, kFirstVariableRow), &rows);
            RECT last{};
            GetWindowRect(GetDlgItem(d, kFirstVariableRow + 23), &last);
            // Now spans from the top of the first row to the bottom of the last.
            rows.bottom = last.bottom;
            RECT client{};
            GetClientRect(d, &client);
            // Brought to screen coordinates, because GetWindowRect gives the controls' places in
            // those.
            MapWindowPoints(d, nullptr, reinterpret_cast<POINT*>(&client), 2);
            // Walks the direct children. Hidden controls do not matter, and the rows, their scroll
            // bar and the marker belong to the area being tested.
            for (HWND child = GetWindow(d, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                const int id = GetDlgCtrlID(child);
                if (!IsWindowVisible(child) || (id >= kFirstVariableRow && id < kFirstVariableRow + 24) ||
                    id == kVariableRowsScrollBar || id == kVariableRowsMarker)
                    continue;
                RECT c{};
                GetWindowRect(child, &c);
                // Right and bottom edges lie just outside a rectangle, so a control that only
                // touches the rows does not count as lying over them.
                const bool over = c.left < rows.right && rows.left < c.right && c.top < rows.bottom && rows.top < c.bottom;
                EXPECT_FALSE(over) << "control " << id << " lies over the rows";
                EXPECT_TRUE(c.left >= client.left && c.right <= client.right && c.top >= client.top &&
                            c.bottom <= client.bottom)
                    << "control " << id << " leaves the window";
            }
        }, false);
    }
    // Taken out before the window is destroyed, so that the services do not hand out a dead
    // handle.
    shell.MainWindow = nullptr;
    SetDialogShellServices(shell);
    DestroyWindow(g_main);
    g_main = nullptr;
}

// --- the categorical dialog ---

TEST_F(MultiVariables, TheCategoricalDialogListsTheNamedSlotsAndMarksThem)
{
    // Weight and Group are known variables and only Group starts out marked; Unknown is left out
    // of the list on purpose.
    AddVariableOrFilter(1, u"Weight");
    AddVariableOrFilter(1, u"Group");
    SetVariableSelectFlag(u"Group", true);
    // The empty slot is not listed but the repeated name is, so list entries 0 to 3 are Weight,
    // Group, Weight and Unknown, which is slots 0, 2, 3 and 4.
    SetList({u"Weight", u"", u"Group", u"Weight", u"Unknown"});
    QvAnswerDialog(IDD_MULTI_CATEGORICAL);
    std::vector<std::u16string> listed;
    std::vector<bool> selected;
    Inside([&](HWND d) {
        const LRESULT count = SendDlgItemMessageW(d, IDC_MULTI_CATEGORICAL_LIST, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            WCHAR text[kNameCapacity] = {};
            SendDlgItemMessageW(d, IDC_MULTI_CATEGORICAL_LIST, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            listed.push_back(text);
            selected.push_back(SendDlgItemMessageW(d, IDC_MULTI_CATEGORICAL_LIST, LB_GETSEL, i, 0) > 0);
        }
        // Weight marked, Group unmarked, the unknown name marked.
        SendDlgItemMessageW(d, IDC_MULTI_CATEGORICAL_LIST, LB_SETSEL, TRUE, 0);
        SendDlgItemMessageW(d, IDC_MULTI_CATEGORICAL_LIST, LB_SETSEL, FALSE, 1);
        SendDlgItemMessageW(d, IDC_MULTI_CATEGORICAL_LIST, LB_SETSEL, TRUE, 3);
        // The box is not tied to a variable; after OK it is found in flag 1 of the record.
        CheckDlgButton(d, IDC_MULTI_BOX_7049, BST_CHECKED);
    });
    QvAnswerPress(IDOK);
    // Any value that the test can recognise afterwards will do; the dialog may use a help id of
    // its own while it is open.
    g_helpId = 5;
    EXPECT_TRUE(RunCategoricalVariablesDialog(nullptr));
    EXPECT_EQ(g_helpId, 5) << "the help id comes back";
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"Weight", u"Group", u"Weight", u"Unknown"}));
    EXPECT_EQ(selected, (std::vector<bool>{false, true, false, false}));
    EXPECT_TRUE(GetVariableSelectFlag(u"Weight"));
    EXPECT_FALSE(GetVariableSelectFlag(u"Group"));
    EXPECT_FALSE(GetVariableSelectFlag(u"Unknown"));
    // A marked name that is no known variable is passed over and must not be added to the list.
    EXPECT_EQ(FindVariable(u"Unknown"), nullptr);
    EXPECT_EQ(GetDialogFlag(F::Flag(1)), 1);
}

// --- the wheel ---

TEST_F(MultiVariables, TheWheelMovesTheRowsByTheSystemsLinesAndKeepsWhatWasTyped)
{
    std::vector<std::u16string> names;
    for (int i = 0; i < 24; ++i) names.push_back(u"S" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    SetList(names);
    UINT lines = 0;
    // The number of lines is a setting of the system, so it is read here and put back at the end.
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
    // The delta travels in the high word as a signed 16-bit number; -120 is sent as FF88 in hex.
    const auto wheel = [](HWND d, int delta) {
        SendMessageW(d, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<int16_t>(delta))), 0);
    };
    Run(39, [&](HWND d) {
        ASSERT_EQ(VariableRows().shown, 6);
        Type(d, kFirstVariableRow, u"Typed");
        // Each row: a wheel delta (negative toward the user) and the first
        // shown slot after it.
        const struct {
            int delta;
            int32_t first;
        } steps[] = {{-120, 3}, {-240, 9}, {120, 6}, {-60, 6}, {-1200, 18}, {12000, 0}};
        // At three lines a notch, -120 moves from 0 to 3, -240 on to 9 and 120 back to 6. Half a
        // notch leaves the rows where they are; -1200 asks for 30 lines and stops at 18, and 12000
        // stops at 0.
        for (const auto& step : steps) {
            wheel(d, step.delta);
            EXPECT_EQ(VariableRows().first, step.first) << "after " << step.delta;
            // Slot 0 no longer holds its first name, because the first scroll saved the text typed
            // into it.
            EXPECT_EQ(ItemText(d, kFirstVariableRow), step.first == 0 ? u"Typed" : names[step.first]);
        }
        EXPECT_EQ(Slot(0), u"Typed") << "the wheel saved the typed row";
        // A system that scrolls by pages turns a notch into a page.
        SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, WHEEL_PAGESCROLL, nullptr, 0);
        // With six rows shown, one notch now moves from slot 0 to slot 6.
        wheel(d, -120);
        EXPECT_EQ(VariableRows().first, 6);
    }, false);
    // Back to lines, so that the dot plot is tested with the ordinary wheel setting.
    SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
    // The dot plot's one row does not move.
    SetList({u"Weight"});
    Run(37, [&](HWND d) {
        wheel(d, -120);
        EXPECT_EQ(VariableRows().first, 0);
        EXPECT_EQ(ItemText(d, kFirstVariableRow), u"Weight");
    }, false);
    SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, lines, nullptr, 0);
}

// --- F7 restores its kind's fields and nothing more ---

// The dialog fields of the record, each as text, by name.
std::vector<std::pair<std::string, std::u16string>> DialogFieldsNow()
{
    std::vector<std::pair<std::string, std::u16string>> fields;
    // std::to_string gives six decimals, so 0.02 becomes 0.020000 and a flag of 1 becomes
    // 1.000000; the expected texts below are written in that form.
    const auto number = [](double v) {
        const std::string s = std::to_string(v);
        return std::u16string(s.begin(), s.end());
    };
    fields.emplace_back("second", Field(F::Name(1)));
    fields.emplace_back("main", Field(F::Name(2)));
    fields.emplace_back("third", Field(1144));
    std::u16string list;
    // The mark after each slot keeps empty slots visible and stops two neighbours from reading as
    // one name.
    for (uint32_t i = 0; i < 24; ++i) list += Slot(i) + u"|";
    fields.emplace_back("list", list);
    fields.emplace_back("filter", Field(F::Name9));
    fields.emplace_back("extra", Field(F::Name11));
    for (int n = 1; n <= 8; ++n) fields.emplace_back("flag" + std::to_string(n), number(GetDialogFlag(F::Flag(n))));
    fields.emplace_back("method", number(GetDialogInt(F::Choice)));
    for (int n = 1; n <= 3; ++n) fields.emplace_back("option" + std::to_string(n), number(GetDialogInt(F::Option(n))));
    for (int n = 1; n <= 3; ++n) fields.emplace_back("real" + std::to_string(n), number(GetDialogReal(F::Value(n))));
    return fields;
}

// Same layout as Bytes::Name, but written into the live record, to play a selection that is
// already stored.
void PutStoredName(uint32_t at, std::u16string_view text)
{
    std::memset(ProcedureOptions + at, 0, 528);
    for (size_t i = 0; i < text.size(); ++i) {
        ProcedureOptions[at + 2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
        ProcedureOptions[at + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
}
// Little-endian, as in Bytes::I32, whatever the byte order of the machine.
void PutStoredInt(uint32_t at, int32_t v)
{
    for (int b = 0; b < 4; ++b) ProcedureOptions[at + b] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b));
}
// Writes the bit pattern of the number, lowest byte first.
void PutStoredReal(uint32_t at, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    for (int b = 0; b < 8; ++b) ProcedureOptions[at + b] = static_cast<uint8_t>(bits >> (8 * b));
}
// Joins the prefix and the decimal number: L and 3 give L3.
std::u16string Numbered(std::u16string_view prefix, int i)
{
    const std::string n = std::to_string(i);
    return std::u16string(prefix) + std::u16string(n.begin(), n.end());
}

// Every field of the three blocks holds a value of its own, every flag set.
void StoreEveryBlockField()
{
    ProcedureOptions[42736] = 1;
    // Each name spells out its own offset, such as G42738, so a field restored from the wrong
    // place shows where its value came from.
    for (uint32_t at : {42738u, 43266u, 56994u, 57522u, 58050u, 58578u, 59106u}) PutStoredName(at, Numbered(u"G", at));
    for (int i = 0; i < 24; ++i) PutStoredName(44322 + 528 * i, Numbered(u"L", i));
    // The ten flag bytes from 59696 to 59705 lie side by side; the kinds each use a few of them.
    for (uint32_t at = 59696; at <= 59705; ++at) ProcedureOptions[at] = 1;
    ProcedureOptions[59728] = ProcedureOptions[59729] = 1;
    PutStoredInt(59636, 2);  // options 9 and 10 of kinds 15 and 27
    PutStoredInt(59640, 12);
    PutStoredInt(59644, 1);  // the intraclass model and type
    PutStoredInt(59648, 2);
    // This number and those after it are within what F7 accepts, so they should come back
    // unchanged rather than limited.
    PutStoredInt(59652, 10); // element mask
    PutStoredInt(59656, 2);  // method
    PutStoredInt(59708, 2);  // the line graph's option 11, 9 and 10
    PutStoredInt(59712, 5);
    PutStoredInt(59716, 6);
    PutStoredInt(59724, 3);  // five-choice
    PutStoredReal(59664, 0.02);
    PutStoredReal(59672, 0.2);
    PutStoredReal(59680, 0.3);
    PutStoredReal(59688, 0.01);

    // The block of kind 31. Its letters S and T differ from G and L, so a value taken from the
    // shared block by mistake stands out.
    ProcedureOptions[66200] = 1;
    PutStoredName(66202, u"S66202");
    PutStoredName(66730, u"S66730");
    PutStoredName(67258, u"S67258");
    for (int i = 0; i < 24; ++i) PutStoredName(68314 + 528 * i, Numbered(u"T", i));
    PutStoredInt(80988, 3);
    PutStoredReal(80992, 0.03);
    PutStoredReal(81000, 0.3);
    ProcedureOptions[81010] = 1;

    // The block of kind 37, which has room for one list name instead of 24.
    ProcedureOptions[30248] = 1;
    PutStoredName(30250, u"G30250");
    PutStoredName(30778, u"G30778");
    ProcedureOptions[31841] = 1;
    ProcedureOptions[32478] = 1;
    PutStoredInt(32456, 10);
    PutStoredInt(32460, 2);
    PutStoredInt(32464, 3);
}

// A repeated command's snapshot from a document made elsewhere: names that
// fill their slots without an end, a method of 9 and options far outside
// their lists. The dialog opens on it, shows every name cut at 263 units
// and selects nothing past a list.
TEST_F(MultiVariables, ARepeatedSnapshotWithForeignValuesOpensWithinItsLists)
{
    const struct {
        int32_t kind;
        std::function<void(HWND)> check;
    } cases[] = {
        {14, [](HWND d) {
             // Kind 14 shows the main variable cut to 263 units, and a method of 9 falls back to
             // the first entry.
             EXPECT_EQ(ItemText(d, IDC_MULTI_MAIN).size(), 263u);
             EXPECT_EQ(GetComboSelection(d, IDC_MULTI_METHOD), 0);
         }},
        {32, [](HWND d) {
             EXPECT_TRUE(IsChecked(d, IDC_MULTI_LINE_MOVING)) << "option 11 of 77 held at 2";
             EXPECT_FALSE(IsChecked(d, IDC_MULTI_LINE_AVERAGE));
         }},
        {35, [](HWND d) {
             EXPECT_TRUE(IsChecked(d, IDC_MULTI_ICC_ABSOLUTE));
             EXPECT_FALSE(IsChecked(d, IDC_MULTI_ICC_CONSISTENCY));
         }},
        {41, [](HWND d) {
             for (int id : {IDC_MULTI_BOX_7040, IDC_MULTI_BOX_7041, IDC_MULTI_BOX_7042}) EXPECT_FALSE(IsChecked(d, id));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(InitProcedureOptions());
        // Offsets in the dialog's own part of the record: a name, the first list slot and the
        // last, at 4348 + 528 * 23 = 16492. All 264 units are filled, so none of the texts has an
        // end.
        for (uint32_t at : {652u, 4348u, 4348u + 528u * 23})
            for (uint32_t i = 0; i < 528; i += 2) ProcedureOptions[at + i] = 'W', ProcedureOptions[at + i + 1] = 0;
        // The method and two of the options, all beyond their lists. They are written by offset so
        // that nothing can limit them on the way in.
        PutStoredInt(120, 9);
        PutStoredInt(19148, 9);
        PutStoredInt(19156, 77);
        // Makes the dialog open on the record as it stands instead of on the caller's Weight.
        g_recalling = true;
        WCHAR mine[kNameCapacity] = u"Weight";
        WideSpan list[1] = {WideSpan(mine)};
        MultiVariablesEntries entries;
        entries.List = list;
        entries.LastListed = 0;
        EXPECT_FALSE(Open(c.kind, entries, [&](HWND d) {
            EXPECT_EQ(ItemText(d, kFirstVariableRow).size(), 263u) << "the first row";
            Scroll(d, SB_BOTTOM);
            // After the scroll to the bottom the last shown row holds slot 23, however many rows
            // this kind's template shows.
            EXPECT_EQ(ItemText(d, kFirstVariableRow + VariableRows().shown - 1).size(), 263u) << "the last row";
            c.check(d);
        }, false));
        EXPECT_EQ(std::u16string(mine), u"Weight") << "Cancel hands nothing back";
        EXPECT_EQ(Slot(23).size(), 263u);
    }
}

TEST_F(MultiVariables, F7RestoresWhatItsKindsTableNamesAndNothingMore)
{
    std::u16string general, survival, dot;
    for (int i = 0; i < 24; ++i) general += Numbered(u"L", i) + u"|";
    for (int i = 0; i < 24; ++i) survival += Numbered(u"T", i) + u"|";
    dot = u"G30250|";
    // Kind 37 restores only the first slot; the other 23 must keep the names the dialog had.
    for (int i = 1; i < 24; ++i) dot += Numbered(u"P", i) + u"|";
    using Want = std::vector<std::pair<std::string, std::u16string>>;
    // What F7 restores can be less than what OK stores: kind 15 stores its filter, flags 1 and 2,
    // method and options too, but gets back only the list and flag 3. A field not named here must
    // stay as it was.
    const struct {
        int32_t kind;
        Want want;
    } cases[] = {
        {14, {{"main", u"G42738"}, {"list", general}, {"filter", u"G58578"}, {"real1", u"0.020000"},
              {"real2", u"0.200000"}, {"method", u"2.000000"}, {"extra", u"G59106"}, {"flag1", u"1.000000"},
              {"flag2", u"1.000000"}, {"option2", u"3.000000"}}},
        {22, {{"main", u"G42738"}, {"list", general}, {"filter", u"G58578"}, {"real1", u"0.020000"},
              {"real2", u"0.200000"}, {"method", u"2.000000"}, {"real3", u"0.300000"}, {"flag2", u"1.000000"},
              {"flag3", u"1.000000"}}},
        {15, {{"list", general}, {"flag3", u"1.000000"}}},
        {27, {{"list", general}, {"filter", u"G58578"}, {"main", u"G58050"}, {"option1", u"2.000000"},
              {"option2", u"12.000000"}, {"flag1", u"1.000000"}, {"flag2", u"1.000000"}, {"method", u"10.000000"}}},
        {32, {{"list", general}, {"filter", u"G58578"}, {"main", u"G58050"}, {"flag1", u"1.000000"},
              {"flag2", u"1.000000"}, {"flag3", u"1.000000"}, {"option1", u"5.000000"}, {"option2", u"6.000000"},
              {"option3", u"2.000000"}, {"method", u"10.000000"}}},
        {33, {{"list", general}, {"flag1", u"1.000000"}, {"main", u"G58050"}}},
        {34, {{"list", general}, {"filter", u"G58578"}, {"main", u"G42738"}, {"second", u"G56994"},
              {"third", u"G57522"}, {"option2", u"3.000000"}}},
        {35, {{"list", general}, {"filter", u"G58578"}, {"option1", u"1.000000"}, {"option2", u"2.000000"}}},
        {36, {{"list", general}, {"filter", u"G58578"}, {"real1", u"0.010000"}}},
        {38, {{"list", general}, {"filter", u"G58578"}, {"real1", u"0.010000"}}},
        {39, {{"list", general}, {"filter", u"G58578"}, {"flag1", u"1.000000"}}},
        {40, {{"main", u"G42738"}, {"second", u"G43266"}, {"flag1", u"1.000000"}, {"flag2", u"1.000000"},
              {"list", general}}},
        {31, {{"list", survival}, {"second", u"S66202"}, {"main", u"S66730"}, {"filter", u"S67258"},
              {"real1", u"0.030000"}, {"real2", u"0.300000"}, {"method", u"3.000000"}, {"flag3", u"1.000000"}}},
        {37, {{"list", dot}, {"filter", u"G30778"}, {"flag1", u"1.000000"}, {"method", u"10.000000"},
              {"option1", u"2.000000"}, {"option2", u"3.000000"}}},
        {41, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(InitProcedureOptions());
        StoreEveryBlockField();
        // The dialog's own values, none of them a stored one.
        SetDialogText(F::Name(1), u"Psecond");
        SetDialogText(F::Name(2), u"Pmain");
        SetDialogText(1144, u"Pthird");
        SetDialogText(F::Name9, u"Pfilter");
        SetDialogText(F::Name11, u"Pextra");
        for (uint32_t i = 0; i < 24; ++i) {
            const std::u16string name = Numbered(u"P", static_cast<int>(i));
            SetDialogText(F::NameList, WideView(std::u16string_view(name)), i);
        }
        std::vector<std::pair<std::string, std::u16string>> before, after;
        Run(c.kind, [&](HWND d) {
            // Both snapshots are taken inside the dialog, so anything it adjusts while opening is
            // not counted as the work of F7.
            before = DialogFieldsNow();
            PressF7(d);
            after = DialogFieldsNow();
        }, false);
        ASSERT_EQ(before.size(), after.size());
        Want changed;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i].second != before[i].second) changed.push_back(after[i]);
        Want want = c.want;
        // The rows above list their fields in no fixed order, so both sides are sorted before they
        // are compared.
        std::sort(want.begin(), want.end());
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(changed, want);
    }
}

// --- OK stores the confirmed values at the block's offsets ---

// The confirmed entries of one call: 24 list slots and the two names.
struct Caller {
    WCHAR names[2][kNameCapacity] = {};
    WCHAR main[kNameCapacity] = {};
    WCHAR filter[kNameCapacity] = {};
    WCHAR extra[kNameCapacity] = {};
    WCHAR listed[24][kNameCapacity] = {};
    WideSpan list[24];
    MultiVariablesEntries e;
    // Ties the entries to this object's own buffers. A copy would still point at the original, so
    // the cases fill it by reference and it stays put until the checks are done.
    Caller()
    {
        e.Names[0] = WideSpan(names[0]);
        e.Names[1] = WideSpan(names[1]);
        // An index, like LastListed: 1 for two names and 23 for 24 slots.
        e.LastName = 1;
        e.Main = WideSpan(main);
        e.Filter = WideSpan(filter);
        e.Extra = WideSpan(extra);
        for (int i = 0; i < 24; ++i) list[i] = WideSpan(listed[i]);
        e.List = list;
        e.LastListed = 23;
    }
    static void Put(WideSpan to, std::u16string_view text) { CopyString(to, WideView(text)); }
    // Fills from the first slot on and leaves the rest empty; there must be no more than 24 names.
    void List(const std::vector<std::u16string>& names)
    {
        for (size_t i = 0; i < names.size(); ++i) Put(list[i], names[i]);
    }
    // Read after OK, this gives the names as the dialog handed them back, including the empty
    // slots.
    std::vector<std::u16string> Listed() const
    {
        std::vector<std::u16string> out;
        for (const auto& slot : listed) out.emplace_back(slot);
        return out;
    }
};

// The table of what OK stores, by offset, from the confirmed values.
void ExpectStored(int32_t kind, const Caller& c, Bytes& b)
{
    // Reads the caller's entries as they are after OK, so the block is compared with the confirmed
    // values and not with those first put in.
    const MultiVariablesEntries& e = c.e;
    const std::vector<std::u16string> list = c.Listed();
    switch (kind) {
    case 14:
    case 22:
        // The shared head of both regressions; the branch below adds what only one of them has.
        b.U8(42736, 1); b.Name(42738, c.main); b.List(44322, list); b.Name(58578, c.filter);
        b.I32(59656, e.Method); b.F64(59664, e.Reals[0]); b.F64(59672, e.Reals[1]);
        if (kind == 14) {
            b.Name(59106, c.extra); b.U8(59704, e.Flags[0]); b.U8(59705, e.Flags[1]); b.I32(59724, e.Options[1]);
        } else {
            b.F64(59680, e.Reals[2]); b.U8(59701, e.Flags[0]); b.U8(59728, e.Flags[1]); b.U8(59729, e.Flags[2]);
        }
        return;
    case 15:
    case 27:
    case 32:
        b.U8(42736, 1);
        // Kind 15 has no main variable to store.
        if (kind != 15) b.Name(58050, c.main);
        b.List(44322, list); b.Name(58578, c.filter); b.U8(59696, e.Flags[0]); b.U8(59697, e.Flags[1]);
        b.I32(59652, e.Method);
        if (kind == 32) {
            b.U8(59703, e.Flags[2]); b.I32(59712, e.Options[0]); b.I32(59716, e.Options[1]); b.I32(59708, e.Options[2]);
        } else {
            b.I32(59636, e.Options[0]); b.I32(59640, e.Options[1]);
            if (kind == 15) b.U8(59698, e.Flags[2]);
        }
        return;
    case 33:
        b.U8(42736, 1); b.List(44322, list); b.Name(58050, c.main); b.Name(58578, c.filter); b.U8(59696, e.Flags[0]);
        return;
    case 34:
        b.U8(42736, 1); b.List(44322, list); b.Name(58578, c.filter); b.Name(42738, c.main);
        b.Name(56994, c.names[0]); b.Name(57522, c.names[1]); b.I32(59724, e.Options[1]);
        return;
    case 35:
        b.U8(42736, 1); b.List(44322, list); b.Name(58578, c.filter); b.I32(59644, e.Options[0]);
        b.I32(59648, e.Options[1]);
        return;
    case 36:
    case 38:
    case 39:
        b.U8(42736, 1); b.List(44322, list); b.Name(58578, c.filter);
        // Of these three kinds, 39 keeps a flag at its end while 36 and 38 keep a level.
        if (kind == 39) b.U8(59702, e.Flags[0]);
        else b.F64(59688, e.Reals[0]);
        return;
    case 40:
        b.U8(42736, 1); b.List(44322, list); b.Name(42738, c.main); b.Name(43266, c.names[0]);
        b.U8(59699, e.Flags[0]); b.U8(59700, e.Flags[1]);
        return;
    case 31:
        b.U8(66200, 1); b.Name(66202, c.names[0]); b.Name(66730, c.main); b.Name(67258, c.filter);
        b.List(68314, list); b.I32(80988, e.Method); b.F64(80992, e.Reals[0]); b.F64(81000, e.Reals[1]);
        // The third flag stays in this kind's own block, while the first goes to a byte of the
        // shared one.
        b.U8(81010, e.Flags[2]); b.U8(59701, e.Flags[0]);
        return;
    case 37:
        // The single slot takes the first list name, and 32478 is expected to be 1 whatever the
        // entries hold.
        b.U8(30248, 1); b.Name(30250, list[0]); b.Name(30778, c.filter); b.U8(31841, e.Flags[0]); b.U8(32478, 1);
        b.I32(32456, e.Method); b.I32(32460, e.Options[0]); b.I32(32464, e.Options[1]);
        return;
    // Kind 41 lands here: OK stores no block for it, so the record beyond the dialog's fields must
    // stay as it was.
    default: return;
    }
}

TEST_F(MultiVariables, OkInEachKindStoresTheConfirmedValuesAtTheBlocksOffsets)
{
    // What a user gives each kind so that its checks pass.
    const struct {
        int32_t kind;
        std::function<void(Caller&)> fill;
    } cases[] = {
        {14, [](Caller& c) {
             Caller::Put(c.e.Main, u"Weight"); c.List({u"Height", u"Group"}); Caller::Put(c.e.Filter, u"Group>0");
             Caller::Put(c.e.Extra, u"Height"); c.e.Method = 2; c.e.Reals[0] = 0.05; c.e.Reals[1] = 0.1;
             c.e.Flags[0] = 1; c.e.Options[1] = 2;
         }},
        {22, [](Caller& c) {
             // Option 1 at 2 keeps kind 22's box 7041 visible, and a single listed variable keeps
             // it enabled, so the flags set here are not given up.
             Caller::Put(c.e.Main, u"Weight"); c.List({u"Height"}); c.e.Method = 1; c.e.Reals[0] = 0.05;
             c.e.Reals[1] = 0.1; c.e.Reals[2] = 0.4; c.e.Options[0] = 2; c.e.Flags[0] = c.e.Flags[1] = 1;
         }},
        {15, [](Caller& c) { c.List({u"Weight", u"Height"}); c.e.Method = 8; c.e.Options[0] = 1; }},
        {27, [](Caller& c) { Caller::Put(c.e.Main, u"Group"); c.List({u"Weight"}); c.e.Method = 8; }},
        {32, [](Caller& c) {
             Caller::Put(c.e.Main, u"Group"); c.List({u"Weight", u"Height"}); c.e.Options[0] = 5; c.e.Options[1] = 3;
             c.e.Options[2] = 2; c.e.Flags[0] = 1;
         }},
        {33, [](Caller& c) { Caller::Put(c.e.Main, u"Group"); c.List({u"Weight", u"Height"}); c.e.Flags[0] = 1; }},
        {34, [](Caller& c) {
             Caller::Put(c.e.Main, u"Weight"); Caller::Put(c.e.Names[0], u"Group"); c.List({u"Height"});
             c.e.Options[1] = 2;
         }},
        {35, [](Caller& c) { c.List({u"Weight", u"Height"}); c.e.Options[0] = 1; c.e.Options[1] = 2; }},
        {36, [](Caller& c) { c.List({u"Weight", u"Height"}); c.e.Reals[0] = 0.05; Caller::Put(c.e.Filter, u"Group>0"); }},
        {38, [](Caller& c) { c.List({u"Weight"}); c.e.Reals[0] = 0.01; }},
        {39, [](Caller& c) { c.List({u"Weight", u"Height"}); c.e.Flags[0] = 1; }},
        {40, [](Caller& c) {
             // The second name is needed here; without it the dialog refuses, as the list checks
             // show.
             Caller::Put(c.e.Main, u"Weight"); Caller::Put(c.e.Names[0], u"Height"); c.List({u"Group"});
             c.e.Flags[0] = 1;
         }},
        {31, [](Caller& c) {
             Caller::Put(c.e.Names[0], u"Weight"); Caller::Put(c.e.Main, u"Height"); c.List({u"Group"});
             c.e.Method = 1; c.e.Reals[0] = 0.05; c.e.Reals[1] = 0.1; c.e.Flags[0] = 1; c.e.Flags[2] = 1;
         }},
        {37, [](Caller& c) { c.List({u"Weight"}); c.e.Method = 8; Caller::Put(c.e.Filter, u"Group>0"); }},
        {41, [](Caller& c) { c.List({u"Weight", u"Height"}); }},
    };
    // The dialog's working fields end at the variable properties; the rest
    // of the record is the blocks and what other dialogs keep.
    constexpr uint32_t kBeyondDialogFields = 19192 + 1032;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kind);
        ASSERT_TRUE(InitProcedureOptions());
        Caller c;
        k.fill(c);
        // Copies the record while it is still fresh. The expected bytes are added only after OK,
        // when the confirmed values are known.
        Bytes expected;
        ASSERT_TRUE(Open(k.kind, c.e, [](HWND) {}));
        ExpectStored(k.kind, c, expected);
        int64_t difference = -1;
        // Starts at 19192 + 1032 = 20224 and stops at the first difference, because everything
        // below that is changed by the dialog as it works and would differ anyway.
        for (uint32_t i = kBeyondDialogFields; i < kProcedureOptionsSize && difference < 0; ++i)
            if (expected.record[i] != ProcedureOptions[i]) difference = i;
        EXPECT_EQ(difference, -1);
    }
}

// --- names of the longest length ---

TEST_F(MultiVariables, TwentyFourNamesOfTheLongestLengthKeepEveryUnit)
{
    // Sums that compile, 263 units each: Weight, 127 times +0, then +01 ... +23.
    std::vector<std::u16string> names;
    std::u16string zeros;
    // Adds nothing to the sum but length: 6 units for Weight, 2 * 127 = 254 of these and 3 for the
    // last number make 263.
    for (int i = 0; i < 127; ++i) zeros += u"+0";
    for (int i = 1; i <= 23; ++i) {
        const std::u16string n = Numbered(u"", i);
        // Two digits in every name keep all of them at the same length.
        names.push_back(u"Weight" + zeros + u"+" + (i < 10 ? u"0" + n : n));
    }
    // The 24th from the caller is 300 units long: its first 263 take part.
    const std::u16string longer = u"Weight" + zeros + u"+00" + std::u16string(37, u'9');
    ASSERT_EQ(longer.size(), 300u);
    // The cut falls right after +00, so what is left still compiles as a sum and differs from the
    // other 23.
    names.push_back(longer.substr(0, 263));
    for (const auto& n : names) ASSERT_EQ(n.size(), 263u);

    std::vector<std::vector<WCHAR>> buffers(24);
    std::vector<WideSpan> list;
    for (int i = 0; i < 24; ++i) {
        const std::u16string& text = i < 23 ? names[i] : longer;
        buffers[i].assign(text.begin(), text.end());
        // The buffers hold a name and its end; the last one has 400 units, so the long text fits
        // at the caller and can only be cut on its way into the record.
        buffers[i].resize(i < 23 ? kNameCapacity : 400, 0);
        list.emplace_back(buffers[i].data(), static_cast<uint32_t>(buffers[i].size()));
    }
    MultiVariablesEntries entries;
    entries.List = list.data();
    entries.LastListed = 23;
    ASSERT_TRUE(Open(39, entries, [&](HWND d) {
        for (uint32_t i = 0; i < 24; ++i) EXPECT_EQ(Slot(i), names[i]) << i;
        EXPECT_EQ(ItemText(d, kFirstVariableRow), names[0]) << "the row shows the whole name";
        Scroll(d, SB_BOTTOM);
        EXPECT_EQ(ItemText(d, kFirstVariableRow + 5), names[23]);
        // Each scroll writes the shown rows back to their slots, so going down and up again would
        // reveal any unit lost in a control.
        Scroll(d, SB_TOP);
        EXPECT_EQ(Slot(23), names[23]) << "saving the rows keeps every unit";
        EXPECT_EQ(ItemText(d, kFirstVariableRow + 1), names[1]);
    }));
    // For the last buffer this means that the caller's 300 units have been replaced by the 263
    // that took part.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(std::u16string(buffers[i].data()), names[i]) << i;

    // The categorical dialog lists each of them whole.
    QvAnswerDialog(IDD_MULTI_CATEGORICAL);
    // Lengths are enough here, since the names themselves were compared above.
    std::vector<LRESULT> lengths;
    Inside([&](HWND d) {
        const LRESULT count = SendDlgItemMessageW(d, IDC_MULTI_CATEGORICAL_LIST, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i)
            lengths.push_back(SendDlgItemMessageW(d, IDC_MULTI_CATEGORICAL_LIST, LB_GETTEXTLEN, i, 0));
    });
    QvAnswerCancel();
    EXPECT_FALSE(RunCategoricalVariablesDialog(nullptr));
    // One entry for each of the 24 slots, none of them shortened.
    EXPECT_EQ(lengths, std::vector<LRESULT>(24, 263));
}

} // namespace
} // namespace framework_test
