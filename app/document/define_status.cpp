#include "app/document/define_status.h"

#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/enhanced_edit.h"
#include "app/base/input_alerts.h"
#include "app/base/number_parse.h"
#include "app/base/text_fields.h"
#include "app/document/data_values.h"
#include "app/document/variable_dialog_services.h"
#include "lang/document_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

#include <string>
#include <vector>

namespace {

constexpr int32_t kAutomaticDecimals = -1;
constexpr uint32_t kTextCodeLength = kTextCodeCapacity - 1;

struct DefineStatusState {
    int32_t callerKind = 0;
    WCHAR name[kNameCapacity] = {};
    VariableProperties working{};
};
// The dialog is modal and never opens over itself.
DefineStatusState* g_state = nullptr;

int32_t PositiveBox(int32_t i) { return IDC_STATUS_POSITIVE_FIRST + i; }
int32_t NegativeBox(int32_t i) { return IDC_STATUS_NEGATIVE_FIRST + i; }

// The values the name takes in the data, each once, in row order, into the
// first box; then the same list into the other nine. Esc ends the gathering
// at once: the first box keeps what it got, the others stay without a list,
// and no code is shown. Answers false then.
bool GatherValues(HWND dialog, WideView name)
{
    std::vector<std::u16string> values;
    const bool whole = GatherDistinctValues(name, kMostStatusValues, false, values);
    for (int32_t i = 0; i < kStatusBoxesPerState; ++i) {
        for (const int32_t id : {PositiveBox(i), NegativeBox(i)}) {
            HWND box = GetDlgItem(dialog, id);
            for (const std::u16string& value : values)
                SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value.c_str()));
            if (!whole) return false;
        }
    }
    return true;
}

// The codes into the boxes of their state, numbers first; a state shows
// as many as it has boxes.
void ShowCodes(HWND dialog, const VariableProperties& record)
{
    int32_t positive = 0, negative = 0;
    auto nextBox = [&](uint8_t flag) -> int32_t {
        if (flag) return positive < kStatusBoxesPerState ? PositiveBox(positive++) : 0;
        return negative < kStatusBoxesPerState ? NegativeBox(negative++) : 0;
    };
    const uint32_t numbers = record.numericCount < kPropertyCodeCount ? record.numericCount : kPropertyCodeCount;
    for (uint32_t i = 0; i < numbers; ++i)
        if (const int32_t box = nextBox(record.numericFlags[i]))
            SetDialogItemReal(dialog, box, record.numericCodes[i], kAutomaticDecimals);
    const uint32_t texts = record.textCount < kPropertyCodeCount ? record.textCount : kPropertyCodeCount;
    for (uint32_t i = 0; i < texts; ++i) {
        WCHAR text[kTextCodeCapacity] = {};
        CopyString(WideSpan(text), WideView(record.textCodes[i]));
        if (const int32_t box = nextBox(record.textFlags[i])) SetDlgItemTextW(dialog, box, text);
    }
}

void InitDefineStatusDialog(HWND dialog, DefineStatusState& state)
{
    SetDlgItemTextW(dialog, IDC_STATUS_NAME, state.name);
    if (GatherValues(dialog, WideView(state.name))) ShowCodes(dialog, state.working);
    for (int32_t i = 0; i < kStatusBoxesPerState; ++i) {
        EnhanceExpressionCombo(dialog, PositiveBox(i), 0, false);
        EnhanceExpressionCombo(dialog, NegativeBox(i), 0, false);
    }
}

// One box's code into the record; false, with a balloon on the box, when
// the record holds six codes of its type already.
bool ReadStatusEntry(HWND dialog, int32_t box, uint8_t flag, VariableProperties& record, int32_t& entries)
{
    WCHAR text[kNameCapacity] = {};
    GetDlgItemTextW(dialog, box, text, kNameCapacity);
    TrimSpaces(WideSpan(text));
    if (text[0] == 0) return true;
    bool ok = false;
    const double number = TextToReal(1, WideView(text), ok);
    uint32_t& count = ok ? record.numericCount : record.textCount;
    if (count >= kPropertyCodeCount) {
        AlertDialogItem(dialog, box, IDS_STATUS_TOO_MANY_CODES, box);
        return false;
    }
    if (ok) {
        record.numericCodes[count] = number;
        record.numericFlags[count] = flag;
    } else {
        CopyString(WideSpan(record.textCodes[count], kTextCodeCapacity), WideView(text, kTextCodeLength));
        record.textFlags[count] = flag;
    }
    ++count;
    ++entries;
    return true;
}

bool StoreDefineStatus(HWND dialog, DefineStatusState& state)
{
    VariableProperties record{};
    int32_t positive = 0, negative = 0;
    for (int32_t i = 0; i < kStatusBoxesPerState; ++i)
        if (!ReadStatusEntry(dialog, PositiveBox(i), 1, record, positive)) return false;
    for (int32_t i = 0; i < kStatusBoxesPerState; ++i)
        if (!ReadStatusEntry(dialog, NegativeBox(i), 0, record, negative)) return false;
    if (positive == 0) {
        AlertDialogItem(dialog, PositiveBox(0), IDS_STATUS_CODE_MISSING, PositiveBox(0));
        return false;
    }
    if (negative == 0) {
        AlertDialogItem(dialog, NegativeBox(0), IDS_STATUS_CODE_MISSING, NegativeBox(0));
        return false;
    }
    state.working = record;
    return true;
}

} // namespace

bool RunDefineStatusDialog(int32_t kind, HWND owner, WideView name, VariableProperties& callerRecord)
{
    DefineStatusState state;
    state.callerKind = kind;
    CopyString(WideSpan(state.name), name);
    if (callerRecord.numericCount + callerRecord.textCount > 0)
        state.working = callerRecord;
    else
        GetVariableProperties(WideView(state.name), state.working);
    const ScopedDialogHelpId help(kDefineStatusHelpId);
    DefineStatusState* earlier = g_state;
    g_state = &state;
    const int32_t result = RunDialog(owner, DefineStatusDialogProc, IDD_DEFINE_STATUS, 1, 0);
    g_state = earlier;
    if (result != IDOK) return false;
    // Codes given for a variable not listed yet would otherwise be lost:
    // the variable joins the list and keeps them.
    const WideView stored(state.name);
    if (stored.length() > 0 && !FindVariable(stored)) AddVariableOrFilter(kVariablesList, stored);
    SetVariableProperties(stored, state.working);
    callerRecord = state.working;
    return true;
}

INT_PTR CALLBACK DefineStatusDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kDefineStatusDialogSlot, result))
        return result;
    if (!g_state) return FALSE;
    DefineStatusState& state = *g_state;
    switch (message) {
    case WM_INITDIALOG: InitDefineStatusDialog(dialog, state); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (StoreDefineStatus(dialog, state)) EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_STATUS_HELP:
            GetVariableDialogServices().ShowHelpTopic(GetVariableDialogServices().CurrentHelpId());
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}
