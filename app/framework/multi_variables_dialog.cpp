/*
 * Moves the selections of the multi-variable dialogs between the caller's entries, the record
 * fields the dialog works on, and the saved-selection blocks in ProcedureOptions.
 * RunMultiVariablesDialog copies the entries in, runs the dialog and, once it is accepted, copies
 * the fields out and stores them in the block for that kind. RestoreMultiVariablesSelection works
 * the other way in an open dialog, from the block to the fields and controls. Block access goes
 * through FieldBytes, so a write to an offset that fits no field is dropped and a read there gives
 * an empty name or zero.
 */
#include "app/framework/multi_variables_dialog.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/service_record.h"
#include "app/document/procedure_options.h"
#include "app/document/variable_dialog_services.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/multi_variables_window.h"
#include "app/framework/procedure_dialog_services.h"
#include "app/framework/variable_rows.h"
#include "lang/framework_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

#include <cstring>
#include <iterator>

namespace {

namespace F = ProcedureField;

constexpr int32_t kProcedureDialogStatus = 1;
// Two bytes for each unit of a name. Names stored side by side lie this far apart, as the filter
// at 58578 and the next name at 59106 do, 528 bytes on.
constexpr uint32_t kSlotBytes = kNameCapacity * 2;
// The third named variable of ANCOVA, at 17020.
constexpr uint16_t kThirdName = 1144;

// Each row ties a kind to its dialog template and help id. The search by kind returns the first
// match, so a kind may appear only once.
constexpr MultiVariablesDialogKind kKinds[] = {
    {14, IDD_MULTI_REGRESSION, 169},        {15, IDD_MULTI_VARIABLES_GRAPH, 48},
    {22, IDD_MULTI_LOGISTIC, 246},          {27, IDD_MULTI_CLUSTERED_GRAPH, 195},
    {31, IDD_MULTI_COX, 566},               {32, IDD_MULTI_LINE_GRAPH, 630},
    {33, IDD_MULTI_REPEATED_ANOVA, 707},    {34, IDD_MULTI_ANCOVA, 710},
    {35, IDD_MULTI_INTRACLASS, 713},        {36, IDD_MULTI_FRIEDMAN, 715},
    {37, IDD_MULTI_DOT_PLOT, 720},          {38, IDD_MULTI_COCHRAN, 740},
    {39, IDD_MULTI_CRONBACH, 742},          {40, IDD_MULTI_PARTIAL_CORRELATION, 781},
    {41, IDD_MULTI_METHODS, 829},
};
static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == 15);

constinit ServiceRecord<MultiVariablesDialogServices> g_services{};

// The saved-selection blocks, by the byte offsets of their fields.
namespace At {
// A nonzero flag byte says that its block holds a stored selection; the recall does nothing while
// it is 0. Kind 31 has the survival block, kind 37 the graph block, and the other stored kinds
// share the general one.
constexpr uint32_t GeneralFlag = 42736;
constexpr uint32_t SurvivalFlag = 66200;
constexpr uint32_t GraphFlag = 30248;
constexpr uint32_t GeneralList = 44322;
constexpr uint32_t GeneralFilter = 58578;
constexpr uint32_t SurvivalList = 68314;
} // namespace At

uint8_t* Record() { return ProcedureOptions; }

// The bytes at the offset when the catalogue has a field there that holds
// them whole: a name must start on one of its field's 528-byte slots, a
// number must be its field. Null otherwise, so no table row can write past
// a field or between two.
uint8_t* FieldBytes(uint32_t offset, uint32_t width)
{
    uint8_t* record = Record();
    if (!record) return nullptr;
    for (uint32_t i = 0; i < ProcedureOptionFieldCount(); ++i) {
        const ProcedureOptionField& field = ProcedureOptionFieldAt(i);
        // Both ends must lie in the same field: four bytes that start two before a field's end are
        // not accepted for it.
        if (offset < field.offset || offset + width > field.offset + field.width) continue;
        const bool text = field.type == OptionType::Text || field.type == OptionType::WholeText ||
                          field.type == OptionType::TextList;
        if (text) {
            // In a list field starting at 44322, offset 44850 is slot 1 and is accepted, while
            // 44851 is refused.
            if (width != kSlotBytes || (offset - field.offset) % kSlotBytes != 0) return nullptr;
        } else if (field.type == OptionType::F64Array || field.type == OptionType::Block) {
            // Inside an array or block the offset must be a multiple of the width, counted from
            // the field's start, so a single byte fits anywhere in it.
            if ((offset - field.offset) % width != 0) return nullptr;
        } else if (offset != field.offset || width != field.width) {
            return nullptr;
        }
        return record + offset;
    }
    return nullptr;
}

// --- the record's dialog fields ---

void DialogName(uint16_t tag, NameString& name, uint32_t index = 0) { GetDialogText(tag, name, index); }

// --- writing a block ---

void PutName(uint32_t offset, uint16_t tag, uint32_t index = 0)
{
    uint8_t* to = FieldBytes(offset, kSlotBytes);
    if (!to) return;
    NameString name;
    DialogName(tag, name, index);
    // The whole slot is cleared first, so a short name leaves no tail of a longer one stored
    // before.
    std::memset(to, 0, kSlotBytes);
    const uint32_t units = name.length();
    for (uint32_t i = 0; i < units; ++i) {
        const uint16_t unit = static_cast<uint16_t>(name.data()[i]);
        // The low byte goes first whatever the machine's byte order: the unit 0x0416 is stored as
        // 16 04.
        to[2 * i] = static_cast<uint8_t>(unit & 0xFF);
        to[2 * i + 1] = static_cast<uint8_t>(unit >> 8);
    }
}
// Rows without a name are written too, so a shorter list wipes the rest of a longer one. Row 2 of
// the general list goes to 44322 + 2 * 528 = 45378.
void PutList(uint32_t offset)
{
    for (uint32_t i = 0; i < static_cast<uint32_t>(kVariableRowCount); ++i)
        PutName(offset + i * kSlotBytes, F::NameList, i);
}
void PutByte(uint32_t offset, uint8_t value)
{
    if (uint8_t* to = FieldBytes(offset, 1)) *to = value;
}
// The bytes go low first, so 710 is stored as C6 02 00 00. TakeInt puts them together in the same
// order.
void PutInt(uint32_t offset, int32_t value)
{
    if (uint8_t* to = FieldBytes(offset, 4)) {
        const uint32_t v = static_cast<uint32_t>(value);
        for (int b = 0; b < 4; ++b) to[b] = static_cast<uint8_t>(v >> (8 * b));
    }
}
// The bit pattern passes through an integer to give the bytes a fixed order: 1.0 is stored as six
// zero bytes, then F0 3F.
void PutReal(uint32_t offset, double value)
{
    if (uint8_t* to = FieldBytes(offset, 8)) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, 8);
        for (int b = 0; b < 8; ++b) to[b] = static_cast<uint8_t>(bits >> (8 * b));
    }
}

// --- reading a block ---

// A stored name, cut at 263 units whether or not its slot ends.
void TakeName(uint32_t offset, NameString& name)
{
    // Emptied before the lookup, so a refused offset yields an empty name and not what the buffer
    // held before.
    name.data()[0] = 0;
    const uint8_t* from = FieldBytes(offset, kSlotBytes);
    if (!from) return;
    uint32_t n = 0;
    for (; n < kNameLength; ++n) {
        const WCHAR unit = static_cast<WCHAR>(from[2 * n] | (from[2 * n + 1] << 8));
        if (unit == 0) break;
        name.data()[n] = unit;
    }
    name.data()[n] = 0;
}
// A missing field reads like a stored 0, so a block whose flag byte has no field counts as not
// stored.
uint8_t TakeByte(uint32_t offset)
{
    const uint8_t* from = FieldBytes(offset, 1);
    return from ? *from : 0;
}
int32_t TakeInt(uint32_t offset)
{
    const uint8_t* from = FieldBytes(offset, 4);
    if (!from) return 0;
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(from[b]) << (8 * b);
    return static_cast<int32_t>(v);
}
// Eight stored bytes can form any double, NaN included, so the callers test the range before they
// use the value.
double TakeReal(uint32_t offset)
{
    const uint8_t* from = FieldBytes(offset, 8);
    if (!from) return 0.0;
    uint64_t bits = 0;
    for (int b = 0; b < 8; ++b) bits |= static_cast<uint64_t>(from[b]) << (8 * b);
    double value = 0.0;
    std::memcpy(&value, &bits, 8);
    return value;
}

uint8_t Flag(int32_t n) { return GetDialogFlag(F::Flag(n)); }
int32_t Option(int32_t n) { return GetDialogInt(F::Option(n)); } // 1: option 9
int32_t Method() { return GetDialogInt(F::Choice); }
double Real(int32_t n) { return GetDialogReal(F::Value(n)); }

// --- the copies between the caller and the record ---

void CopyIn(const MultiVariablesEntries& e, const uint8_t* properties)
{
    // LastName is the last index in use in Names: -1 clears the first name, 0 supplies it, and 1
    // also supplies the third-name field, which otherwise keeps its value.
    SetDialogText(F::Name(1), e.LastName >= 0 ? WideView(e.Names[0]) : WideView());
    if (e.LastName >= 1) SetDialogText(kThirdName, WideView(e.Names[1]));
    SetDialogText(F::Name(2), WideView(e.Main));
    // All rows are emptied before the caller's are set, so names from an earlier dialog cannot
    // remain below a shorter list. With LastListed at 2, rows 0 to 2 are filled and the rest stay
    // empty.
    for (uint32_t i = 0; i < static_cast<uint32_t>(kVariableRowCount); ++i) SetDialogText(F::NameList, WideView(), i);
    if (e.List)
        for (int32_t i = 0; i <= e.LastListed && i < kVariableRowCount; ++i)
            SetDialogText(F::NameList, WideView(e.List[i]), static_cast<uint32_t>(i));
    SetDialogText(F::Name9, WideView(e.Filter));
    SetDialogText(F::Name11, WideView(e.Extra));
    for (int32_t n = 1; n <= 8; ++n) SetDialogFlag(F::Flag(n), e.Flags[n - 1]);
    SetDialogInt(F::Choice, e.Method);
    for (int32_t n = 1; n <= 3; ++n) SetDialogInt(F::Option(n), e.Options[n - 1]);
    for (int32_t n = 1; n <= 3; ++n) SetDialogReal(F::Value(n), e.Reals[n - 1]);
    uint32_t width = 0;
    if (uint8_t* block = OptionBlock(Record(), F::StatusProperties, width)) {
        // The block's own width decides how much is copied, so properties must point to at least
        // that many bytes; null leaves the block zeroed.
        std::memset(block, 0, width);
        if (properties) std::memcpy(block, properties, width);
    }
}

void CopyName(uint16_t tag, WideSpan to, uint32_t index = 0)
{
    // A null span means the caller has no buffer for this name, so it is skipped.
    if (!to.data()) return;
    NameString name;
    DialogName(tag, name, index);
    CopyString(to, WideView(name));
}

// The reverse of CopyIn, except that the status properties are not handed back. LastListed bounds
// the rows returned and is not updated: names chosen in rows beyond it do not reach the caller.
void CopyOut(MultiVariablesEntries& e)
{
    if (e.LastName >= 0) CopyName(F::Name(1), e.Names[0]);
    if (e.LastName >= 1) CopyName(kThirdName, e.Names[1]);
    CopyName(F::Name(2), e.Main);
    if (e.List)
        for (int32_t i = 0; i <= e.LastListed && i < kVariableRowCount; ++i)
            CopyName(F::NameList, e.List[i], static_cast<uint32_t>(i));
    CopyName(F::Name9, e.Filter);
    CopyName(F::Name11, e.Extra);
    for (int32_t n = 1; n <= 8; ++n) e.Flags[n - 1] = Flag(n);
    e.Method = Method();
    for (int32_t n = 1; n <= 3; ++n) e.Options[n - 1] = Option(n);
    for (int32_t n = 1; n <= 3; ++n) e.Reals[n - 1] = Real(n);
}

HWND MainWindowNow()
{
    const DialogShellServices& shell = GetDialogShellServices();
    return shell.MainWindow ? shell.MainWindow() : nullptr;
}

// --- F7 into the controls ---

bool Present(HWND dialog, int32_t id) { return GetDlgItem(dialog, id) != nullptr; }
// The kinds share the recall code but not the same controls, so a box that the template lacks is
// skipped.
void Check(HWND dialog, int32_t id, bool on)
{
    if (Present(dialog, id)) CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}
// The stored name into the record's field and its control.
void RestoreName(HWND dialog, uint32_t offset, uint16_t tag, int32_t control)
{
    NameString name;
    TakeName(offset, name);
    // The field is set even when the dialog has no such control, because CopyOut and the store
    // read the record and not the controls.
    SetDialogText(tag, name);
    if (Present(dialog, control)) SetDlgItemTextW(dialog, control, name.data());
}
void RestoreList(HWND dialog, uint32_t offset)
{
    for (uint32_t i = 0; i < static_cast<uint32_t>(kVariableRowCount); ++i) {
        NameString name;
        TakeName(offset + i * kSlotBytes, name);
        SetDialogText(F::NameList, name, i);
    }
    // The loop changes only the record and writes no row control, so this comes after it, when all
    // the names are in place.
    ScrollVariableRowsToTop(dialog);
}
void RestoreFilter(HWND dialog, uint32_t offset) { RestoreName(dialog, offset, F::Name9, IDC_MULTI_FILTER); }
// Any nonzero stored byte becomes 1. A box of 0 means that only the record's flag is set and no
// check box is touched.
void RestoreFlag(HWND dialog, int32_t n, uint32_t offset, int32_t box)
{
    const uint8_t value = TakeByte(offset) != 0 ? 1 : 0;
    SetDialogFlag(F::Flag(n), value);
    if (box) Check(dialog, box, value != 0);
}
void ShowReal(HWND dialog, int32_t id, double value)
{
    if (Present(dialog, id)) SetDialogItemReal(dialog, id, value, 6);
}
// A stored method limited to the four of the list, then the list refilled.
void RestoreMethod(HWND dialog, int32_t method)
{
    if (method < 0 || method > 3) method = 0;
    SetDialogInt(F::Choice, method);
    if (!Present(dialog, IDC_MULTI_METHOD)) return;
    SendDlgItemMessageW(dialog, IDC_MULTI_METHOD, CB_RESETCONTENT, 0, 0);
    for (uint32_t id = IDS_MULTI_METHOD_ENTER; id <= IDS_MULTI_METHOD_STEPWISE; ++id)
        AddUiStringToCombo(dialog, IDC_MULTI_METHOD, id);
    // The method serves as the list index because the strings are added in id order, starting with
    // IDS_MULTI_METHOD_ENTER. Emptying the list dropped its selection, so this has to come last.
    SendDlgItemMessageW(dialog, IDC_MULTI_METHOD, CB_SETCURSEL, static_cast<WPARAM>(method), 0);
}
// A probability from a document made elsewhere: kept only inside [0, 1].
bool Probability(double value) { return value >= 0.0 && value <= 1.0; }

void RecallStepwise(HWND dialog, uint32_t enterAt, uint32_t removeAt)
{
    const double enter = TakeReal(enterAt);
    const double remove = TakeReal(removeAt);
    // Zero counts as not stored, which is also what TakeReal gives for a missing field, and NaN
    // fails the range test. The two values are judged separately: with 0.05 and 0 stored, the
    // first becomes 0.05 and the second keeps its present value.
    if (enter != 0.0 && Probability(enter)) {
        SetDialogReal(F::Value(1), enter);
        ShowReal(dialog, IDC_MULTI_P_ENTER, enter);
    }
    if (remove != 0.0 && Probability(remove)) {
        SetDialogReal(F::Value(2), remove);
        ShowReal(dialog, IDC_MULTI_P_REMOVE, remove);
    }
}

// The name is read from the record, so a recall must restore it before calling this. The link is
// enabled only when the name is not empty.
void EnableStatusLink(HWND dialog, uint16_t tag)
{
    if (!Present(dialog, IDC_MULTI_STATUS_LINK)) return;
    NameString name;
    DialogName(tag, name);
    EnableWindow(GetDlgItem(dialog, IDC_MULTI_STATUS_LINK), name.length() > 0 ? TRUE : FALSE);
    InvalidateRect(GetDlgItem(dialog, IDC_MULTI_STATUS_LINK), nullptr, TRUE);
}

void RefillOptionBlock(HWND dialog, int32_t kind, bool disabled)
{
    // Only a dialog with at least one of these two controls has the option block set up again.
    if (Present(dialog, kOptionBlockCombo) || Present(dialog, IDC_MULTI_BOX_7049))
        InitOptionBlock(dialog, kind, disabled);
}

// Restores one kind from offsets that several kinds share, so a list stored by kind 14 also comes
// back in kind 34. An offset changed here must be changed in StoreMultiVariablesSelection too, or
// the field is read from a place nothing wrote.
void RecallGeneral(HWND dialog, int32_t kind)
{
    switch (kind) {
    case 15:
        RestoreList(dialog, At::GeneralList);
        RestoreFlag(dialog, 3, 59698, IDC_MULTI_BOX_8502);
        // RestoreFlag has just set flag 3 in the record, so it is the stored value that decides
        // whether the block is disabled.
        RefillOptionBlock(dialog, kind, Flag(3) != 0);
        return;
    case 27: {
        RestoreList(dialog, At::GeneralList);
        RestoreFilter(dialog, At::GeneralFilter);
        RestoreName(dialog, 58050, F::Name(2), IDC_MULTI_MAIN);
        const int32_t mask = TakeInt(59652);
        // A negative mask ends the recall with the list, filter and name already restored and the
        // options left as they were.
        if (mask < 0) return;
        SetDialogInt(F::Option(1), TakeInt(59636));
        SetDialogInt(F::Option(2), TakeInt(59640));
        RestoreFlag(dialog, 1, 59696, 0);
        RestoreFlag(dialog, 2, 59697, 0);
        SetDialogInt(F::Choice, mask);
        RefillOptionBlock(dialog, kind, false);
        return;
    }
    case 32:
        RestoreList(dialog, At::GeneralList);
        RestoreFilter(dialog, At::GeneralFilter);
        RestoreName(dialog, 58050, F::Name(2), IDC_MULTI_MAIN);
        RestoreFlag(dialog, 1, 59696, 0);
        RestoreFlag(dialog, 2, 59697, 0);
        RestoreFlag(dialog, 3, 59703, 0);
        SetDialogInt(F::Option(1), TakeInt(59712));
        SetDialogInt(F::Option(2), TakeInt(59716));
        SetDialogInt(F::Option(3), TakeInt(59708));
        SetDialogInt(F::Choice, TakeInt(59652));
        // Called last, when the restored flags and options are all in the record.
        UpdateLineGraphOptions(dialog, true);
        return;
    case 33:
        RestoreList(dialog, At::GeneralList);
        RestoreFlag(dialog, 1, 59696, IDC_MULTI_BOX_7040);
        RestoreName(dialog, 58050, F::Name(2), IDC_MULTI_MAIN);
        return;
    case 34:
        RestoreList(dialog, At::GeneralList);
        RestoreFilter(dialog, At::GeneralFilter);
        RestoreName(dialog, 42738, F::Name(2), IDC_MULTI_MAIN);
        RestoreName(dialog, 56994, F::Name(1), IDC_MULTI_SECOND);
        RestoreName(dialog, 57522, kThirdName, IDC_MULTI_THIRD);
        // Kind 14 keeps its option 2 at this offset as well, so each of the two kinds recalls what
        // the other stored.
        SetDialogInt(F::Option(2), TakeInt(59724));
        if (Present(dialog, IDC_MULTI_FIVE_CHOICE))
            FillFiveChoiceCombo(dialog, IDC_MULTI_FIVE_CHOICE, Option(2), false);
        return;
    case 35: {
        RestoreList(dialog, At::GeneralList);
        RestoreFilter(dialog, At::GeneralFilter);
        // Values other than the expected ones fall to a default: a stored 0 gives model 2 and type
        // 1, which checks the absolute and single buttons. Exactly one button of each pair ends up
        // checked.
        const int32_t model = TakeInt(59644) == 1 ? 1 : 2;
        const int32_t type = TakeInt(59648) == 2 ? 2 : 1;
        SetDialogInt(F::Option(1), model);
        SetDialogInt(F::Option(2), type);
        Check(dialog, IDC_MULTI_ICC_CONSISTENCY, model == 1);
        Check(dialog, IDC_MULTI_ICC_ABSOLUTE, model != 1);
        Check(dialog, IDC_MULTI_ICC_SINGLE, type != 2);
        Check(dialog, IDC_MULTI_ICC_AVERAGE, type == 2);
        UpdateIntraclassOptions(dialog);
        return;
    }
    case 36:
    case 38: {
        RestoreList(dialog, At::GeneralList);
        RestoreFilter(dialog, At::GeneralFilter);
        const double level = TakeReal(59688);
        // A level outside this range, such as the 0 read from a missing field, leaves the present
        // one alone; a stored 0.05 replaces it.
        if (level > 0.0 && level <= 1.0) {
            SetDialogReal(F::Value(1), level);
            if (Present(dialog, IDC_MULTI_ALPHA)) FillAlphaLevelCombo(dialog, IDC_MULTI_ALPHA, 6, level);
        }
        return;
    }
    case 39:
        RestoreList(dialog, At::GeneralList);
        RestoreFilter(dialog, At::GeneralFilter);
        RestoreFlag(dialog, 1, 59702, IDC_MULTI_BOX_7049);
        return;
    case 14:
    case 22: {
        RestoreList(dialog, At::GeneralList);
        RestoreName(dialog, 42738, F::Name(2), IDC_MULTI_MAIN);
        RestoreFilter(dialog, At::GeneralFilter);
        RecallStepwise(dialog, 59664, 59672);
        RestoreMethod(dialog, TakeInt(59656));
        if (kind == 14) {
            RestoreName(dialog, 59106, F::Name11, IDC_MULTI_WEIGHTS);
            RestoreFlag(dialog, 1, 59704, IDC_MULTI_BOX_7049);
            RestoreFlag(dialog, 2, 59705, IDC_MULTI_BOX_7050);
            SetDialogInt(F::Option(2), TakeInt(59724));
            if (Present(dialog, IDC_MULTI_FIVE_CHOICE))
                FillFiveChoiceCombo(dialog, IDC_MULTI_FIVE_CHOICE, Option(2), false);
            return;
        }
        double cut = TakeReal(59680);
        // The test is negated so that NaN also falls back to 0.5. Both ends are excluded: a stored
        // 0 or 1 becomes 0.5, while 0.3 is kept.
        if (!(cut > 0.0 && cut < 1.0)) cut = 0.5;
        SetDialogReal(F::Value(3), cut);
        ShowReal(dialog, IDC_MULTI_CUTOFF, cut);
        RestoreFlag(dialog, 2, 59728, IDC_MULTI_BOX_7041);
        RestoreFlag(dialog, 3, 59729, IDC_MULTI_BOX_7042);
        EnableStatusLink(dialog, F::Name(2));
        UpdateLogisticOptions(dialog);
        return;
    }
    case 40:
        RestoreName(dialog, 42738, F::Name(2), IDC_MULTI_MAIN);
        RestoreName(dialog, 43266, F::Name(1), IDC_MULTI_SECOND);
        RestoreFlag(dialog, 1, 59699, IDC_MULTI_BOX_7040);
        RestoreFlag(dialog, 2, 59700, IDC_MULTI_BOX_7041);
        RestoreList(dialog, At::GeneralList);
        return;
    default: return;
    }
}

void RecallSurvival(HWND dialog)
{
    RestoreList(dialog, At::SurvivalList);
    RestoreName(dialog, 66202, F::Name(1), IDC_MULTI_SECOND);
    RestoreName(dialog, 66730, F::Name(2), IDC_MULTI_MAIN);
    RestoreFilter(dialog, 67258);
    const double enter = TakeReal(80992);
    const double remove = TakeReal(81000);
    // The pair is taken whole or not at all, and the stored method goes with it. Two equal values,
    // such as the zeros of fields never written, are refused, so the thresholds and method already
    // in the record stay.
    if (enter != remove && Probability(enter) && Probability(remove)) {
        SetDialogReal(F::Value(1), enter);
        SetDialogReal(F::Value(2), remove);
        ShowReal(dialog, IDC_MULTI_P_ENTER, enter);
        ShowReal(dialog, IDC_MULTI_P_REMOVE, remove);
        SetDialogInt(F::Choice, TakeInt(80988));
    }
    const uint8_t option = TakeByte(81010) != 0 ? 1 : 0;
    SetDialogFlag(F::Flag(3), option);
    // One flag drives two buttons, so checking one always clears the other: 0 selects the first
    // and 1 the second.
    Check(dialog, IDC_MULTI_BOX_7049, option == 0);
    Check(dialog, IDC_MULTI_BOX_7050, option != 0);
    // Takes the method back from the record, so the list is refilled whether or not the stored one
    // was accepted above, and the value is limited to 0 to 3 either way.
    RestoreMethod(dialog, Method());
    EnableStatusLink(dialog, F::Name(2));
}

void RecallSingleGraph(HWND dialog)
{
    NameString name;
    // Only row 0 is stored for this kind. RestoreList would not do here, since the next slot,
    // 30250 + 528 = 30778, holds the filter and not a second row.
    TakeName(30250, name);
    SetDialogText(F::NameList, name, 0);
    if (Present(dialog, kFirstVariableRow)) SetDlgItemTextW(dialog, kFirstVariableRow, name.data());
    RestoreFilter(dialog, 30778);
    // The store sets the byte at 32478 to 1 together with flag 1; while it is 0, the flag keeps
    // its present value.
    if (TakeByte(32478) != 0) RestoreFlag(dialog, 1, 31841, IDC_MULTI_BOX_7040);
    SetDialogInt(F::Choice, TakeInt(32456));
    SetDialogInt(F::Option(1), TakeInt(32460));
    SetDialogInt(F::Option(2), TakeInt(32464));
    RefillOptionBlock(dialog, 37, false);
}

} // namespace

const MultiVariablesDialogKind* FindMultiVariablesDialogKind(int32_t kind)
{
    for (const MultiVariablesDialogKind& row : kKinds)
        if (row.kind == kind) return &row;
    return nullptr;
}
uint32_t MultiVariablesDialogKindCount() { return static_cast<uint32_t>(std::size(kKinds)); }
const MultiVariablesDialogKind& MultiVariablesDialogKindAt(uint32_t index)
{
    // An index past the end gives the first row, so the reference is valid for any argument.
    return kKinds[index < std::size(kKinds) ? index : 0];
}

void SetMultiVariablesDialogServices(const MultiVariablesDialogServices& services) { g_services.Set(services); }
bool IsMultiVariablesDialogServicesFilled() { return g_services.IsFilled(); }
void GetStepwiseThresholds(double& enter, double& remove)
{
    // These defaults stand when no service is set; a service receives them by reference and may
    // replace either one.
    enter = 0.05;
    remove = 0.1;
    if (g_services.Get().StepwiseThresholds) g_services.Get().StepwiseThresholds(enter, remove);
}

// Reads the record's fields, so it must run while they still hold the accepted selection. Kinds
// that share the general block also share its offsets: field Name(2) goes to 42738 for kinds 14,
// 22, 34 and 40, but to 58050 for 27, 32 and 33.
void StoreMultiVariablesSelection(int32_t kind)
{
    switch (kind) {
    case 14:
    case 22:
        PutName(42738, F::Name(2));
        PutList(At::GeneralList);
        PutName(At::GeneralFilter, F::Name9);
        PutInt(59656, Method());
        PutReal(59664, Real(1));
        PutReal(59672, Real(2));
        if (kind == 14) {
            PutName(59106, F::Name11);
            PutByte(59704, Flag(1));
            PutByte(59705, Flag(2));
            PutInt(59724, Option(2));
        } else {
            PutReal(59680, Real(3));
            PutByte(59701, Flag(1));
            PutByte(59728, Flag(2));
            PutByte(59729, Flag(3));
        }
        break;
    case 15:
    case 27:
    case 32:
        // Skipped for kind 15, so a name that kind 27, 32 or 33 stored in this slot survives.
        if (kind != 15) PutName(58050, F::Name(2));
        PutList(At::GeneralList);
        PutName(At::GeneralFilter, F::Name9);
        PutByte(59696, Flag(1));
        PutByte(59697, Flag(2));
        PutInt(59652, Method());
        if (kind == 32) {
            PutByte(59703, Flag(3));
            PutInt(59712, Option(1));
            PutInt(59716, Option(2));
            PutInt(59708, Option(3));
        } else {
            PutInt(59636, Option(1));
            PutInt(59640, Option(2));
            if (kind == 15) PutByte(59698, Flag(3));
        }
        break;
    case 33:
        PutList(At::GeneralList);
        PutName(58050, F::Name(2));
        PutName(At::GeneralFilter, F::Name9);
        PutByte(59696, Flag(1));
        break;
    case 34:
        PutList(At::GeneralList);
        PutName(At::GeneralFilter, F::Name9);
        PutName(42738, F::Name(2));
        PutName(56994, F::Name(1));
        PutName(57522, kThirdName);
        PutInt(59724, Option(2));
        break;
    case 35:
        PutList(At::GeneralList);
        PutName(At::GeneralFilter, F::Name9);
        PutInt(59644, Option(1));
        PutInt(59648, Option(2));
        break;
    case 36:
    case 38:
    case 39:
        PutList(At::GeneralList);
        PutName(At::GeneralFilter, F::Name9);
        if (kind == 39)
            PutByte(59702, Flag(1));
        else
            PutReal(59688, Real(1));
        break;
    case 40:
        PutList(At::GeneralList);
        PutName(42738, F::Name(2));
        PutName(43266, F::Name(1));
        PutByte(59699, Flag(1));
        PutByte(59700, Flag(2));
        break;
    case 31:
        PutName(66202, F::Name(1));
        PutName(66730, F::Name(2));
        PutName(67258, F::Name9);
        PutList(At::SurvivalList);
        PutInt(80988, Method());
        PutReal(80992, Real(1));
        PutReal(81000, Real(2));
        PutByte(81010, Flag(3));
        PutByte(59701, Flag(1));
        PutByte(At::SurvivalFlag, 1);
        // Returns without reaching the general flag below, since kind 31 is recalled by the
        // survival flag alone.
        return;
    case 37: {
        PutName(30250, F::NameList, 0);
        PutName(30778, F::Name9);
        PutByte(31841, Flag(1));
        PutByte(32478, 1);
        PutInt(32456, Method());
        PutInt(32460, Option(1));
        PutInt(32464, Option(2));
        // The one-variable memory counts as stored only with its flag set:
        // without it F7 here, and in the one-variable dialog, would skip
        // what was just stored.
        PutByte(At::GraphFlag, 1);
        return;
    }
    // Kind 41 has a dialog but no case here, so its selection is not stored and no flag is set.
    default: return;
    }
    // Reached only by the kinds whose selection went into the general block; without this flag
    // RestoreMultiVariablesSelection would ignore it.
    PutByte(At::GeneralFlag, 1);
}

void RestoreMultiVariablesSelection(HWND dialog)
{
    // The kind comes from the record, where RunMultiVariablesDialog puts it before the dialog
    // opens.
    const int32_t kind = GetDialogInt(F::DialogKind);
    if (kind == 31) {
        if (TakeByte(At::SurvivalFlag) != 0) RecallSurvival(dialog);
        return;
    }
    if (kind == 37) {
        if (TakeByte(At::GraphFlag) != 0) RecallSingleGraph(dialog);
        return;
    }
    // Kind 41 is in the table, so it is the upper bound that keeps it out; the lookup then rejects
    // the gaps, such as 16 to 21.
    if (kind < 14 || kind > 40 || !FindMultiVariablesDialogKind(kind)) return;
    if (TakeByte(At::GeneralFlag) != 0) RecallGeneral(dialog, kind);
}

bool RunMultiVariablesDialog(int32_t kind, MultiVariablesEntries& entries, const uint8_t* properties)
{
    SetDialogInt(F::DialogKind, kind);
    // While a recent command is being recalled the fields already in the record are to be used,
    // and copying the entries in would overwrite them.
    if (!RecallingRecentCommand()) CopyIn(entries, properties);
    const MultiVariablesDialogKind* row = FindMultiVariablesDialogKind(kind);
    if (!row) return false;
    const VariableDialogServices& help = GetVariableDialogServices();
    if (help.SetCurrentHelpId) help.SetCurrentHelpId(row->helpId);
    const int32_t answer =
        RunDialog(MainWindowNow(), MultiVariablesDialogProc, row->templateId, kProcedureDialogStatus, 0);
    // Cleared before the answer is tested, so that after a cancelled dialog too the next run takes
    // its values from the caller.
    ClearRecallingRecentCommand();
    // Any other answer leaves the caller's entries as they were and stores nothing.
    if (answer != 1) return false;
    SetProcedureDialogAccepted();
    CopyOut(entries);
    StoreMultiVariablesSelection(kind);
    return true;
}
