// The multi-variable procedure dialog, driven through the dialog manager's
// test answers: the kind table, the copies between the caller and the
// record, the saved selections that OK stores (compared byte for byte with
// blocks written here from the record's documented offsets) and F7
// restores, the checks by kind, the scrolling rows and the
// categorical-variables dialog.
#include "app/framework/multi_variables_dialog.h"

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

namespace framework_test {
namespace {

namespace F = ProcedureField;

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
void Type(HWND dialog, int id, std::u16string text)
{
    text.push_back(0);
    SetDlgItemTextW(dialog, id, text.data());
}
void PressOk(HWND dialog) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
void PressF7(HWND dialog) { SendMessageW(dialog, kDialogF7Message, 0, 0); }
void Scroll(HWND dialog, int code, int thumb = 0)
{
    SendMessageW(dialog, WM_VSCROLL, MAKEWPARAM(code, thumb),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kVariableRowsScrollBar)));
}

// Bytes written by hand at a record offset, little-endian.
struct Bytes {
    std::vector<uint8_t> record;
    Bytes() : record(ProcedureOptions, ProcedureOptions + kProcedureOptionsSize) {}
    void U8(uint32_t at, uint8_t v) { record[at] = v; }
    void I32(uint32_t at, int32_t v)
    {
        for (int b = 0; b < 4; ++b) record[at + b] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b));
    }
    void F64(uint32_t at, double v)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        for (int b = 0; b < 8; ++b) record[at + b] = static_cast<uint8_t>(bits >> (8 * b));
    }
    void Name(uint32_t at, std::u16string_view text)
    {
        std::memset(&record[at], 0, 528);
        for (size_t i = 0; i < text.size(); ++i) {
            record[at + 2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
            record[at + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
        }
    }
    void List(uint32_t at, const std::vector<std::u16string>& names)
    {
        for (uint32_t i = 0; i < 24; ++i) Name(at + 528 * i, i < names.size() ? names[i] : u"");
    }
    // The first offset where the record differs, -1 when none.
    int64_t FirstDifference() const
    {
        for (uint32_t i = 0; i < kProcedureOptionsSize; ++i)
            if (record[i] != ProcedureOptions[i]) return i;
        return -1;
    }
};

class MultiVariables : public ProcedureDialogTest {
protected:
    void SetUp() override
    {
        ProcedureDialogTest::SetUp();
        SetExpressionCheckServices({[](HWND d, int32_t row) { return EnsureVariableRowVisible(d, row); }});
    }
    void TearDown() override
    {
        SetExpressionCheckServices({});
        PostHocUserAlpha = false;
        ProcedureDialogTest::TearDown();
    }
    // Opens the kind's template with the dialog procedure, runs the calls
    // in it and then presses OK (ok) or Cancel; the answer of RunDialog.
    static int32_t Run(int32_t kind, std::function<void(HWND)> inside, bool ok)
    {
        const MultiVariablesDialogKind* row = FindMultiVariablesDialogKind(kind);
        EXPECT_NE(row, nullptr);
        SetDialogInt(F::DialogKind, kind);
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
        for (uint32_t i = 0; i < 24; ++i)
            SetDialogText(F::NameList, i < names.size() ? WideView(std::u16string_view(names[i])) : WideView(), i);
    }
    // OK in the kind with the record prepared; the control and string of
    // the balloon it showed, or {0, 0} when the dialog accepted.
    struct Refusal {
        int control = 0;
        uint32_t stringId = 0;
    };
    static void ExpectRefusal(int32_t kind, std::function<void(HWND)> fill, Refusal expected)
    {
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
    ASSERT_EQ(MultiVariablesDialogKindCount(), std::size(kinds));
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const MultiVariablesDialogKind* row = FindMultiVariablesDialogKind(k.kind);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->templateId, k.templateId);
        MultiVariablesEntries entries;
        int32_t helpInside = 0;
        EXPECT_FALSE(Open(k.kind, entries, [&](HWND d) {
            helpInside = g_helpId;
            EXPECT_NE(GetDlgItem(d, kFirstVariableRow), nullptr);
        }, false));
        EXPECT_EQ(helpInside, k.helpId);
        EXPECT_EQ(g_accepted, 0);
    }
    for (int32_t kind : {0, 13, 16, 42, 51}) {
        MultiVariablesEntries entries;
        EXPECT_FALSE(RunMultiVariablesDialog(kind, entries)) << kind;
        EXPECT_EQ(GetDialogInt(F::DialogKind), kind);
    }
}

TEST_F(MultiVariables, ACallerListOfTwentySevenTakesPartWithItsFirstTwentyFour)
{
    std::vector<std::vector<WCHAR>> buffers(27, std::vector<WCHAR>(kNameCapacity, 0));
    std::vector<WideSpan> list;
    // Sums of a column and a number: 27 distinct names that all compile.
    for (int i = 0; i < 27; ++i) {
        const std::u16string name = u"Weight+" + std::u16string(1, static_cast<char16_t>(u'0' + (i % 10))) +
                                    std::u16string(1, static_cast<char16_t>(u'0' + i / 10));
        std::copy(name.begin(), name.end(), buffers[i].begin());
        list.emplace_back(buffers[i].data(), kNameCapacity);
    }
    MultiVariablesEntries entries;
    entries.List = list.data();
    entries.LastListed = 26;
    ASSERT_TRUE(Open(39, entries, [](HWND d) {
        EXPECT_EQ(Slot(23), u"Weight+32");
        EXPECT_EQ(Slot(0), u"Weight+00");
        Type(d, kFirstVariableRow, u"Height");
    }));
    EXPECT_EQ(std::u16string(buffers[0].data()), u"Height");
    EXPECT_EQ(std::u16string(buffers[23].data()), u"Weight+32");
    EXPECT_EQ(std::u16string(buffers[24].data()), u"Weight+42") << "a 25th name is the caller's own";
    EXPECT_EQ(g_accepted, 1);
}

TEST_F(MultiVariables, RepeatingACommandShowsTheSnapshotAndHandsItToTheCaller)
{
    SetList({u"Height"});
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
    SetDialogText(1144, u"Third");
    SetDialogText(F::Name9, u"Filter>1");
    SetDialogText(F::Name11, u"Extra");
    const std::u16string list[] = {u"La", u"Lb", u"Lc"};
    for (uint32_t i = 0; i < 24; ++i) SetDialogText(F::NameList, i < 3 ? WideView(std::u16string_view(list[i])) : WideView(), i);
    for (int n = 1; n <= 8; ++n) SetDialogFlag(F::Flag(n), static_cast<uint8_t>(n));
    SetDialogInt(F::Choice, 66);
    for (int n = 1; n <= 3; ++n) SetDialogInt(F::Option(n), 100 + n);
    for (int n = 1; n <= 3; ++n) SetDialogReal(F::Value(n), 0.125 * n);
}

TEST_F(MultiVariables, EachKindStoresExactlyItsBlockFields)
{
    const std::vector<std::u16string> list = {u"La", u"Lb", u"Lc"};
    // The blocks as the record's layout documents them, by offset.
    const struct {
        int32_t kind;
        std::function<void(Bytes&)> expect;
    } cases[] = {
        {14, [&](Bytes& b) {
             b.U8(42736, 1); b.Name(42738, u"Main"); b.List(44322, list); b.Name(58578, u"Filter>1");
             b.I32(59656, 66); b.F64(59664, 0.125); b.F64(59672, 0.25); b.Name(59106, u"Extra");
             b.U8(59704, 1); b.U8(59705, 2); b.I32(59724, 102);
         }},
        {22, [&](Bytes& b) {
             b.U8(42736, 1); b.Name(42738, u"Main"); b.List(44322, list); b.Name(58578, u"Filter>1");
             b.I32(59656, 66); b.F64(59664, 0.125); b.F64(59672, 0.25); b.F64(59680, 0.375);
             b.U8(59701, 1); b.U8(59728, 2); b.U8(59729, 3);
         }},
        {15, [&](Bytes& b) {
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
             b.U8(66200, 1); b.Name(66202, u"Second"); b.Name(66730, u"Main"); b.Name(67258, u"Filter>1");
             b.List(68314, list); b.I32(80988, 66); b.F64(80992, 0.125); b.F64(81000, 0.25); b.U8(81010, 3);
             b.U8(59701, 1);
         }},
        {37, [&](Bytes& b) {
             b.U8(30248, 1); b.Name(30250, u"La"); b.Name(30778, u"Filter>1"); b.U8(31841, 1); b.U8(32478, 1);
             b.I32(32456, 66); b.I32(32460, 101); b.I32(32464, 102);
         }},
        {41, [](Bytes&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(InitProcedureOptions());
        FillDialogFields();
        Bytes expected;
        c.expect(expected);
        StoreMultiVariablesSelection(c.kind);
        EXPECT_EQ(expected.FirstDifference(), -1);
    }
}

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
    MultiVariablesEntries fresh;
    WCHAR none[kNameCapacity] = u"";
    WideSpan emptyList[1] = {WideSpan(none)};
    fresh.List = emptyList;
    fresh.LastListed = 0;
    std::u16string row;
    std::u16string filter;
    EXPECT_FALSE(Open(37, fresh, [&](HWND d) {
        PressF7(d);
        row = ItemText(d, kFirstVariableRow);
        filter = ItemText(d, IDC_MULTI_FILTER);
    }, false));
    EXPECT_EQ(row, u"Weight");
    EXPECT_EQ(filter, u"Group>0");
}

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

TEST_F(MultiVariables, MultipleRegressionAndLogisticRegressionShareTheirSelection)
{
    SetList({u"Height"});
    SetDialogText(F::Name(2), u"Weight");
    SetDialogText(F::Name9, u"Group>0");
    ASSERT_EQ(Run(14, [](HWND) {}, true), 1);
    StoreMultiVariablesSelection(14);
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
    EXPECT_TRUE(linkEnabled);
}

TEST_F(MultiVariables, TheSingleVariableDialogOfKind51RecallsTheSameDependentVariable)
{
    SetList({u"Height"});
    SetDialogText(F::Name(2), u"Weight");
    StoreMultiVariablesSelection(14);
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
    ProcedureOptions[42736] = 1;
    for (uint32_t i = 0; i < 528; i += 2) ProcedureOptions[42738 + i] = 'W', ProcedureOptions[42738 + i + 1] = 0;
    const auto put = [](uint32_t at, const void* value, size_t n) { std::memcpy(ProcedureOptions + at, value, n); };
    const int32_t method = 9;
    const double nan = std::nan(""), seven = 7.0;
    put(59656, &method, 4);
    put(59664, &nan, 8);
    put(59672, &seven, 8);
    put(59680, &seven, 8);
    put(59688, &seven, 8);
    SetDialogReal(F::Value(1), 0.05);
    SetDialogReal(F::Value(2), 0.1);
    std::u16string main;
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
        SetDialogText(F::Name(2), u"Weight");
        SetList({u"Group"});
        ExpectRefusal(c.kind, [&](HWND d) {
            Type(d, IDC_MULTI_P_ENTER, c.enter);
            Type(d, IDC_MULTI_P_REMOVE, c.remove);
            if (c.kind == 22) Type(d, IDC_MULTI_CUTOFF, c.cutoff);
            if (c.kind == 14) Type(d, IDC_MULTI_WEIGHTS, c.weights);
        }, c.refusal);
        QvClearDialogAnswers();
    }
}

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
        SetDialogReal(F::Value(1), 0.05);
        SetList(c.list);
        ExpectRefusal(c.kind, [](HWND) {}, c.refusal);
        QvClearDialogAnswers();
    }
}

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
    std::vector<std::u16string> names;
    for (int i = 0; i < 24; ++i) names.push_back(u"S" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    SetList(names);
    Run(39, [&](HWND d) {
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
        Scroll(d, SB_ENDSCROLL);
        EXPECT_EQ(VariableRows().first, 18);
        // Typed text survives a scroll there and back.
        Scroll(d, SB_TOP);
        Type(d, kFirstVariableRow + 3, u"Typed");
        Scroll(d, SB_LINEDOWN);
        EXPECT_EQ(ItemText(d, kFirstVariableRow + 2), u"Typed");
        Scroll(d, SB_LINEUP);
        EXPECT_EQ(ItemText(d, kFirstVariableRow + 3), u"Typed");
        EXPECT_EQ(Slot(3), u"Typed") << "the scroll saved the typed row";
        // A slot below the shown rows becomes the last shown row.
        EXPECT_EQ(EnsureVariableRowVisible(d, 20), kFirstVariableRow + 5);
        EXPECT_EQ(VariableRows().first, 15);
        EXPECT_EQ(EnsureVariableRowVisible(d, 2), kFirstVariableRow);
        EXPECT_EQ(VariableRows().first, 2);
        // F7 during a scroll shows the stored slots from the top.
        ProcedureOptions[42736] = 1;
        SetOptionText(ProcedureOptions, 2990, u"Kept", 0);
        PressF7(d);
        EXPECT_EQ(VariableRows().first, 0);
        EXPECT_EQ(ItemText(d, kFirstVariableRow), u"Kept");
    }, false);
    EXPECT_EQ(Slot(3), u"") << "F7 put back the stored list";
}

TEST_F(MultiVariables, TheMarkerDecidesHowManyRowsShow)
{
    Run(39, [](HWND d) {
        RECT first{};
        GetWindowRect(GetDlgItem(d, kFirstVariableRow), &first);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&first), 2);
        HWND marker = GetDlgItem(d, kVariableRowsMarker);
        // Only the first row fits.
        SetWindowPos(marker, nullptr, first.left, first.top, 10, 1, SWP_NOZORDER);
        LayoutVariableRows(d);
        SetUpVariableScrollBar(d);
        EXPECT_EQ(VariableRows().shown, 1);
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        GetScrollInfo(GetDlgItem(d, kVariableRowsScrollBar), SB_CTL, &info);
        EXPECT_EQ(info.nPage, 1u);
        EXPECT_EQ(info.nMax, 23);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, kFirstVariableRow + 1)));
        // All 24 fit.
        SetWindowPos(marker, nullptr, first.left, first.top, 10, 5000, SWP_NOZORDER);
        LayoutVariableRows(d);
        EXPECT_EQ(VariableRows().shown, 24);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, kFirstVariableRow + 23)));
    }, false);
}

// --- the categorical dialog ---

TEST_F(MultiVariables, TheCategoricalDialogListsTheNamedSlotsAndMarksThem)
{
    AddVariableOrFilter(1, u"Weight");
    AddVariableOrFilter(1, u"Group");
    SetVariableSelectFlag(u"Group", true);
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
        CheckDlgButton(d, IDC_MULTI_BOX_7049, BST_CHECKED);
    });
    QvAnswerPress(IDOK);
    g_helpId = 5;
    EXPECT_TRUE(RunCategoricalVariablesDialog(nullptr));
    EXPECT_EQ(g_helpId, 5) << "the help id comes back";
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"Weight", u"Group", u"Weight", u"Unknown"}));
    EXPECT_EQ(selected, (std::vector<bool>{false, true, false, false}));
    EXPECT_TRUE(GetVariableSelectFlag(u"Weight"));
    EXPECT_FALSE(GetVariableSelectFlag(u"Group"));
    EXPECT_FALSE(GetVariableSelectFlag(u"Unknown"));
    EXPECT_EQ(FindVariable(u"Unknown"), nullptr);
    EXPECT_EQ(GetDialogFlag(F::Flag(1)), 1);
}

} // namespace
} // namespace framework_test
