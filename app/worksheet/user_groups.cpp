/*
 * Runs a tool that recodes rows of the worksheet by user-set rules. ToolOptions carries the state
 * between the two halves: the dialog is filled from it, and an accepted OK writes the controls
 * back to it. CreateUserDefinedGroups then compiles the non-empty expressions, records undo,
 * prepares the target column and evaluates the rules row by row. That order matters, since each
 * step that can refuse comes before the first cell is written. RuleHolds and ComparisonHolds make
 * the decision from values alone, without touching the sheet.
 */
#include "app/worksheet/user_groups.h"

#include "app/base/enhanced_edit.h"
#include "app/base/environment.h"
#include "app/base/fonts.h"
#include "app/base/long_operation.h"
#include "app/base/number_parse.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/data_tools.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/worksheet_ids.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

constexpr int32_t kUserGroupsHelpId = 605;
constexpr int32_t kOperatorCount = 6;
// The operators in the order of their index.
constexpr const WCHAR* kOperatorTexts[kOperatorCount] = {u"=", u"<", u"\u2264", u">", u"\u2265", u"\u2260"};
// The arrow between a rule and its code: a Wingdings arrow, or where that
// font is missing (under Wine) the arrow of the Symbol font.
constexpr WCHAR kWingdingsArrow[] = u"\uF0E0";
constexpr WCHAR kSymbolArrow[] = u"\u00AE";
constexpr int32_t kRuleExpressionKind = 1;

// The texts go in by operator index, and ValidateUserGroupsDialog takes the list position straight
// back as the operator. Reordering kOperatorTexts would therefore change the meaning of rules
// already set.
void FillComparisonCombo(HWND dialog, int32_t comboId, int32_t comparison)
{
    for (const WCHAR* text : kOperatorTexts)
        SendDlgItemMessageW(dialog, comboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageW(dialog, comboId, CB_SETCURSEL, static_cast<WPARAM>(comparison), 0);
}

void InitUserGroupsDialog(HWND dialog)
{
    InitDataToolDialog(dialog, false);
    const bool emptyOnly = *DataToolSwitches().EmptyColumnsOnly != 0;
    CheckDlgButton(dialog, kToolEmptyOnlyCheck, emptyOnly ? BST_CHECKED : BST_UNCHECKED);
    SetDataToolTargetRange(dialog, kToolTargetCombo, -1);
    FillTargetColumnCombos(dialog, kToolTargetCombo, -1, emptyOnly);
    ShowTargetColumnHeader(dialog, kToolTargetCombo, kToolHeaderEdit);
    for (int32_t i = 0; i < kDataToolRuleCount; ++i) {
        const DataToolRule& rule = ToolOptions.Rules[i];
        InitToolVariableCombo(dialog, kRuleExpressionKind, IDC_RULE_EXPRESSION_FIRST + i, WideView(rule.Expression));
        EnhanceExpressionCombo(dialog, IDC_RULE_EXPRESSION_FIRST + i, kRuleExpressionKind, true);
        FillComparisonCombo(dialog, IDC_RULE_OPERATOR_FIRST + i, rule.Operator);
        EnhanceExpressionCombo(dialog, IDC_RULE_OPERATOR_FIRST + i, 0, false);
        SetDlgItemTextW(dialog, IDC_RULE_VALUE_FIRST + i, rule.ValueText);
        EnhanceDialogEdit(dialog, IDC_RULE_VALUE_FIRST + i);
        SetDlgItemTextW(dialog, IDC_RULE_CODE_FIRST + i, rule.CodeText);
        EnhanceDialogEdit(dialog, IDC_RULE_CODE_FIRST + i);
    }
    // Font and character hang on the same condition and must change together, because each code is
    // an arrow only in its own font.
    const HFONT font = RunningUnderWine ? GetSymbolFont() : GetWingdingsFont();
    const WCHAR* arrow = RunningUnderWine ? kSymbolArrow : kWingdingsArrow;
    for (int32_t id = IDC_RULE_ARROW_FIRST; id <= IDC_RULE_ARROW_LAST; ++id) {
        SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        SetDlgItemTextW(dialog, id, arrow);
    }
    SetDlgItemTextW(dialog, IDC_RULE_OTHER_CODE, ToolOptions.OtherCode);
    EnhanceDialogEdit(dialog, IDC_RULE_OTHER_CODE);
}

// A rule's expression, checked as a variable that may be empty.
bool TakeRuleExpression(HWND dialog, int32_t controlId, WideSpan expression)
{
    const DataToolHosts& hosts = DataToolHostsRecord();
    // The lent validator decides when there is one. Otherwise the text is only trimmed and
    // accepted, and a wrong expression is first noticed when CreateUserDefinedGroups compiles it.
    if (hosts.ValidateExpressionField)
        return hosts.ValidateExpressionField(dialog, kRuleExpressionKind, controlId, true, 0, expression);
    GetDlgItemTextW(dialog, controlId, expression.data(), static_cast<int>(expression.capacity()));
    TrimSpaces(expression);
    return true;
}

bool ValidateUserGroupsDialog(HWND dialog)
{
    if (!CheckDataToolDialog(dialog, kCheckTarget)) return false;
    // Every expression is checked before any rule is kept, so a refused
    // dialog leaves the rules as they were.
    WCHAR expressions[kDataToolRuleCount][kToolTextCapacity] = {};
    for (int32_t i = 0; i < kDataToolRuleCount; ++i)
        if (!TakeRuleExpression(dialog, IDC_RULE_EXPRESSION_FIRST + i, WideSpan(expressions[i])))
            return false;
    for (int32_t i = 0; i < kDataToolRuleCount; ++i) {
        DataToolRule& rule = ToolOptions.Rules[i];
        CopyString(WideSpan(rule.Expression), WideView(expressions[i]));
        // With nothing selected CB_GETCURSEL gives CB_ERR, which is -1; the range check below
        // turns that into kRuleNone, for which ComparisonHolds gives false.
        rule.Operator = static_cast<int32_t>(SendDlgItemMessageW(dialog, IDC_RULE_OPERATOR_FIRST + i, CB_GETCURSEL, 0, 0));
        if (rule.Operator < 0 || rule.Operator >= kOperatorCount) rule.Operator = kRuleNone;
        GetDlgItemTextW(dialog, IDC_RULE_VALUE_FIRST + i, rule.ValueText, kToolShortTextCapacity);
        // The value text is parsed once here, and the flag later decides which kind of result the
        // rule can match. With "12" the rule compares numbers, with "abc" it compares texts.
        bool isNumber = false;
        rule.Value = TextToReal(1, WideView(rule.ValueText), isNumber);
        rule.ValueIsNumber = isNumber ? 1 : 0;
        GetDlgItemTextW(dialog, IDC_RULE_CODE_FIRST + i, rule.CodeText, kToolShortTextCapacity);
    }
    GetDlgItemTextW(dialog, IDC_RULE_OTHER_CODE, ToolOptions.OtherCode, kToolShortTextCapacity);
    return true;
}

// The shared handler sees each message first, and what it handles never reaches the switch. A
// refused OK still returns TRUE but skips EndDialog, so the dialog stays open for correction.
INT_PTR CALLBACK UserGroupsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (RouteDataToolMessage(dialog, message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        InitUserGroupsDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            if (ValidateUserGroupsDialog(dialog)) EndDialog(dialog, 1);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// The comparison is exact, with no tolerance: a computed 0.1 + 0.2 is greater than 0.3, so a rule
// "= 0.3" does not hold for it.
uint8_t CompareNumbers(double x, double v)
{
    if (x < v) return kCompareLess;
    if (x > v) return kCompareGreater;
    return kCompareEqual;
}

// An active rule's compiled expression.
struct CompiledRule {
    // The rule's place in ToolOptions.Rules, which differs from its place among the compiled ones
    // once a blank rule is skipped. With only rules 0 and 3 filled in, the second compiled entry
    // has index 3.
    int32_t index;
    uint16_t length;
    uint8_t code[kFormulaCodeCapacity];
};

} // namespace

bool ComparisonHolds(int32_t comparison, uint8_t threeWay)
{
    switch (comparison) {
    case kRuleEqual: return threeWay == kCompareEqual;
    case kRuleLess: return threeWay == kCompareLess;
    // "Not greater" covers both less and equal, so one three-way result serves all six operators
    // without a second comparison.
    case kRuleLessOrEqual: return threeWay != kCompareGreater;
    case kRuleGreater: return threeWay == kCompareGreater;
    case kRuleGreaterOrEqual: return threeWay != kCompareLess;
    case kRuleNotEqual: return threeWay != kCompareEqual;
    default: return false;
    }
}

// Operand and value must be of the same kind before the operator counts at all. A text result
// "abc" against the value "5" gives false even for "≠", so mixed kinds never match by being
// different.
bool RuleHolds(const DataToolRule& rule, const RuleOperand& operand)
{
    switch (operand.kind) {
    case RuleOperand::kNumber:
        return rule.ValueIsNumber && ComparisonHolds(rule.Operator, CompareNumbers(operand.number, rule.Value));
    case RuleOperand::kText:
        return !rule.ValueIsNumber &&
               ComparisonHolds(rule.Operator, CompareStringsNoCase(operand.text, WideView(rule.ValueText)));
    default:
        return false;
    }
}

bool CreateUserDefinedGroups()
{
    // Cleared before the dialog opens, so an acceptance left from an earlier command cannot be
    // taken for this one.
    DataToolCommandAccepted = false;
    if (!RunDataToolDialog(IDD_USER_GROUPS, kUserGroupsHelpId, UserGroupsDialogProc)) return false;
    DataToolRun run(true);
    // Compiled before anything is recorded: an expression that no longer
    // compiles stops the tool with the sheet as it was.
    CompiledRule rules[kDataToolRuleCount];
    int32_t active = 0;
    for (int32_t i = 0; i < kDataToolRuleCount; ++i) {
        const WideView expression(ToolOptions.Rules[i].Expression);
        // A blank expression switches its rule off. The remaining rules are packed together in
        // their original order, which keeps the precedence the user sees in the dialog.
        if (expression.length() == 0) continue;
        CompiledRule& compiled = rules[active++];
        compiled.index = i;
        if (!CompileFormula(0, -1, -1, expression, compiled.code, kFormulaCodeCapacity, compiled.length))
            return false;
    }
    const int32_t column = ToolOptions.TargetColumn;
    // Undo must hold the old column before PrepareColumn and the writes below change it; if it
    // cannot be recorded, the tool ends here.
    if (!run.RecordUndo(column, column, LastUsedRow)) return false;
    // Every row is written, so the column is never emptied first.
    run.PrepareColumn(column, WideView(ToolOptions.TargetHeader), false);
    WCHAR text[kNameCapacity];
    WCHAR result[kToolShortTextCapacity];
    for (int32_t row = 1; row <= LastUsedRow; ++row) {
        // Starting empty matters: when each active rule gives nothing usable, or no rule is
        // active, this empty text is what gets written.
        result[0] = 0;
        for (int32_t r = 0; r < active; ++r) {
            PollThrottleStep();
            const CompiledRule& compiled = rules[r];
            const DataToolRule& rule = ToolOptions.Rules[compiled.index];
            double number = 0.0;
            // Must be emptied before each evaluation. When EvaluateNumber gives false, a non-empty
            // buffer is the only sign of a text result, so a text left by the previous rule would
            // be taken for this one's.
            text[0] = 0;
            RuleOperand operand{RuleOperand::kNothing, 0.0, WideView()};
            if (EvaluateNumber(row, compiled.length, compiled.code, kFormulaCodeCapacity, number,
                               WideSpan(text, kNameCapacity)))
                operand = RuleOperand{RuleOperand::kNumber, number, WideView()};
            else if (text[0] != 0)
                operand = RuleOperand{RuleOperand::kText, 0.0, WideView(text)};
            else
                continue;
            // Rules are tried in order and the first that holds ends the search, so a narrow rule
            // has to stand before a broader one.
            if (RuleHolds(rule, operand)) {
                CopyString(WideSpan(result), WideView(rule.CodeText));
                break;
            }
            // The other code is only provisional, for a later rule may still replace it. If a row
            // gives 3 and the rules are "> 5" and "< 4", the first leaves the other code and the
            // second overwrites it with its own. If a later rule gives nothing, the other code
            // stays.
            CopyString(WideSpan(result), WideView(ToolOptions.OtherCode));
        }
        // An empty result empties the cell; a code that reads as a number
        // is stored as one.
        SetCellText(column, row, WideSpan(result));
    }
    return run.Finish();
}
