// The data window's dialogs in a started program, driven through the dialog
// hook: the values each opener hands back, the checks OK makes (a dialog
// that refuses stays open, with a balloon naming the fault where there is
// one), Cancel leaving the arguments alone, and the two text histories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/input_alerts.h"
#include "app/shell/application_record.h"
#include "app/shell/context_help.h"
#include "app/shell/sheet_dialogs.h"
#include "common/balloons.h"
#include "lang/worksheet_ids.h"
#include "lang/document_ids.h"
#include "lang/shell_ids.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "common/window_picture.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using qvtest::StartedProgram;

// One field to fill in before OK is pressed: the control's id and the text put into it.
struct Typed {
    int id;
    const char16_t* text;
};

// What the test saw of a dialog that OK left open: the balloon's place and
// whether it is the one the expected message makes at that control.
struct Refusal {
    // Stays false when OK closed the dialog, because the look at it is then never taken. The tests
    // read it as the sign of a refusal.
    bool open = false;
    bool balloon = false;
    // The control the balloon should point at; 0 leaves the balloon's place unchecked and records
    // only whether there was one.
    int expectedAt = 0;
    int32_t expectedMessage = 0; // 0: any text
    bool sameBalloon = false;
};

RECT BalloonRect(HWND balloon)
{
    RECT at{};
    GetWindowRect(balloon, &at);
    return at;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Runs as a step of the dialog hook after OK, with a Refusal as context, and fills in what it
// finds. With an expected message it makes the same balloon itself at the expected control and
// compares the two rectangles; without one it checks only the place.
void LookAtRefusal(HWND dialog, void* context)
{
    Refusal& r = *static_cast<Refusal*>(context);
    r.open = true;
    HWND balloon = qvtest::FindBalloon();
    r.balloon = balloon != nullptr;
    if (!balloon) return;
    const RECT seen = BalloonRect(balloon);
    // The rectangle is copied first, since the shown balloon must be gone before the reference is
    // made: only then is the reference a fresh one and not a second beside it.
    DestroyWindow(balloon);
    if (r.expectedAt == 0) return;
    if (r.expectedMessage == 0) {
        // Placed at the control, whatever it says.
        RECT box{};
        GetWindowRect(GetDlgItem(dialog, r.expectedAt), &box);
        // The balloon's corner lies 10 left of the control's right edge and 4 above its top: a
        // control with its right edge at 200 and its top at 50 gives 190, 46.
        r.sameBalloon = seen.left == box.right - 10 && seen.top == box.top - 4;
        return;
    }
    // The balloon the expected message makes at the expected control has
    // the same place and size as the one shown.
    HWND reference = AlertDialogItem(dialog, r.expectedAt, r.expectedMessage, r.expectedAt);
    if (!reference) return;
    r.sameBalloon = SameRect(seen, BalloonRect(reference));
    // Removed at once, so that the next case's search for a balloon cannot find this one.
    DestroyWindow(reference);
}

// Types the texts, presses OK, and when the dialog is still open looks at it
// and cancels.
void AnswerOk(UINT templateId, const std::vector<Typed>& typed, Refusal& refusal)
{
    // These steps are only laid down here and are played when the caller runs the opener, so this
    // must come before the opener. The caller clears what is left over afterwards: an accepted OK
    // leaves the look and the cancel unused.
    QvAnswerDialog(templateId);
    for (const Typed& t : typed) QvAnswerSetText(t.id, t.text);
    QvAnswerPress(IDOK);
    QvAnswerCall(LookAtRefusal, &refusal);
    // A refused dialog is still open at this point, and the opener would not return without this.
    QvAnswerCancel();
}

class SheetDialogs : public StartedProgram {};

TEST_F(SheetDialogs, GoToCellChecksColumnThenRow)
{
    struct Case {
        const char* what;
        const char16_t* column;
        const char16_t* row;
        bool answered;
        // The answer as the caller gets it: the row as typed, the column counted from 0, so that B
        // is 1 and AB is 26 + 1 = 27.
        int32_t row_, column_;
        int alertAt;
        int32_t message;
    };
    // A missing column and an unreadable one are refused with different messages, while a missing
    // row gets the same message as an unreadable one. Only the letters of a list entry such as "B
    // (Label)" count, yet "B[" is refused.
    const Case cases[] = {
        {"a list entry's letters and row 12", u"B (Label)", u"12", true, 12, 1, 0, 0},
        {"row 0 is the row of the names", u"c", u"0", true, 0, 2, 0, 0},
        {"two letters", u"AB", u"7", true, 7, 27, 0, 0},
        {"a negative row", u"B", u"-3", false, 0, 0, IDC_GOTO_ROW, IDS_GOTO_ROW_NOT_READ},
        {"a row that is no number", u"B", u"x1", false, 0, 0, IDC_GOTO_ROW, IDS_GOTO_ROW_NOT_READ},
        {"an empty row", u"B", u"", false, 0, 0, IDC_GOTO_ROW, IDS_GOTO_ROW_NOT_READ},
        {"an empty column", u"", u"4", false, 0, 0, IDC_GOTO_COLUMN, IDS_TOOL_NO_TARGET},
        {"a column of digits", u"12", u"4", false, 0, 0, IDC_GOTO_COLUMN, IDS_GOTO_COLUMN_NOT_READ},
        {"a stray character after the letters", u"B[", u"4", false, 0, 0, IDC_GOTO_COLUMN,
         IDS_GOTO_COLUMN_NOT_READ},
        {"a column past the last", u"ZZZZ", u"4", false, 0, 0, IDC_GOTO_COLUMN, IDS_GOTO_COLUMN_NOT_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Refusal refusal;
        refusal.expectedAt = c.alertAt;
        refusal.expectedMessage = static_cast<int32_t>(c.message);
        AnswerOk(IDD_GO_TO_CELL, {{IDC_GOTO_COLUMN, c.column}, {IDC_GOTO_ROW, c.row}}, refusal);
        // -9 is a value no case expects, so it shows whether a refused dialog wrote to its
        // arguments.
        int32_t row = -9;
        int32_t column = -9;
        EXPECT_EQ(RunGoToCellDialog(row, column), c.answered);
        // Needed before the next case: after an accepted OK the look and the cancel are still
        // waiting, and they would be mixed with the next case's steps.
        QvClearDialogAnswers();
        EXPECT_EQ(refusal.open, !c.answered);
        if (c.answered) {
            EXPECT_EQ(row, c.row_);
            EXPECT_EQ(column, c.column_);
        } else {
            EXPECT_EQ(row, -9) << "untouched";
            EXPECT_TRUE(refusal.balloon);
            EXPECT_TRUE(refusal.sameBalloon) << "the expected message at the expected box";
        }
    }
}

// The list holds one entry per column; choosing the second one is column B.
TEST_F(SheetDialogs, GoToCellTakesAListEntryAndOpensEmpty)
{
    // The state of the fields before any step has changed them. The hook takes a plain function,
    // so the lambda captures nothing and gets this object through the context pointer.
    struct Look {
        std::u16string column, row;
        LRESULT entries = 0;
        int32_t helpId = 0;
    } look;
    QvAnswerDialog(IDD_GO_TO_CELL);
    // Placed before the choice and the typed row, because steps are played in the order they were
    // given; later it would see the test's own input.
    QvAnswerCall(
        [](HWND dialog, void* context) {
            Look& l = *static_cast<Look*>(context);
            WCHAR text[300] = {};
            GetDlgItemTextW(dialog, IDC_GOTO_COLUMN, text, 300);
            l.column = text;
            GetDlgItemTextW(dialog, IDC_GOTO_ROW, text, 300);
            l.row = text;
            l.entries = SendDlgItemMessageW(dialog, IDC_GOTO_COLUMN, CB_GETCOUNT, 0, 0);
            // Read while the dialog is open, to catch the help topic set for the dialog and not
            // what holds after it.
            l.helpId = CurrentHelpId;
        },
        &look);
    QvAnswerChooseItem(IDC_GOTO_COLUMN, 1);
    QvAnswerSetText(IDC_GOTO_ROW, u"12");
    QvAnswerPress(IDOK);
    int32_t row = 0;
    int32_t column = 0;
    EXPECT_TRUE(RunGoToCellDialog(row, column));
    EXPECT_EQ(look.column, u"");
    EXPECT_EQ(look.row, u"");
    // More than two and not an exact number, as the count of columns is not what this test is
    // about.
    EXPECT_GT(look.entries, 2);
    EXPECT_EQ(look.helpId, kGoToCellHelpId);
    EXPECT_EQ(row, 12);
    // Item 1 is the second entry, column B, which comes back as 1 counted from 0.
    EXPECT_EQ(column, 1);
}

TEST_F(SheetDialogs, SortRowsShowsTheRangeAndKeepsBadFieldsOpen)
{
    // What the dialog shows on opening, to compare with the arguments the opener was given.
    struct Look {
        std::u16string column, first, last;
        bool descending = false;
    } look;
    QvAnswerDialog(IDD_SORT_ROWS);
    QvAnswerCall(
        [](HWND dialog, void* context) {
            Look& l = *static_cast<Look*>(context);
            WCHAR text[64] = {};
            GetDlgItemTextW(dialog, IDC_SORT_KEY_COLUMN, text, 64);
            l.column = text;
            GetDlgItemTextW(dialog, IDC_SORT_FIRST_ROW, text, 64);
            l.first = text;
            GetDlgItemTextW(dialog, IDC_SORT_LAST_ROW, text, 64);
            l.last = text;
            l.descending = IsDlgButtonChecked(dialog, IDC_SORT_DESCENDING) == BST_CHECKED;
        },
        &look);
    // Only the column and the order are changed. The two rows are left alone, so the check that 3
    // and 40 come back shows that untouched fields return the caller's values.
    QvAnswerSetText(IDC_SORT_KEY_COLUMN, u"D");
    QvAnswerSetCheck(IDC_SORT_ASCENDING, BST_CHECKED);
    QvAnswerPress(IDOK);
    // Column 27 must show as AB, and the typed D must come back as 3: the dialog turns numbers
    // into letters on opening and back again on OK.
    int32_t column = 27, first = 3, last = 40, order = kSortDescending;
    EXPECT_TRUE(RunSortRowsDialog(column, first, last, order));
    EXPECT_EQ(look.column, u"AB");
    EXPECT_EQ(look.first, u"3");
    EXPECT_EQ(look.last, u"40");
    EXPECT_TRUE(look.descending);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 40);
    EXPECT_EQ(order, kSortAscending);

    // Each case spoils one field and leaves the others at their valid opening values, so the
    // refusal can only come from that field.
    const std::vector<Typed> bad[] = {
        {{IDC_SORT_KEY_COLUMN, u""}},
        {{IDC_SORT_KEY_COLUMN, u"B2"}},
        {{IDC_SORT_FIRST_ROW, u"x"}},
        {{IDC_SORT_LAST_ROW, u""}},
    };
    for (const auto& typed : bad) {
        SCOPED_TRACE(testing::PrintToString(typed.front().id));
        Refusal refusal;
        // The expected control stays 0 here, so the look ends after noting whether there is a
        // balloon, and none is expected.
        AnswerOk(IDD_SORT_ROWS, typed, refusal);
        int32_t c = 1, f = 1, l = 9, o = kSortAscending;
        EXPECT_FALSE(RunSortRowsDialog(c, f, l, o));
        QvClearDialogAnswers();
        EXPECT_TRUE(refusal.open);
        EXPECT_FALSE(refusal.balloon) << "no message for a bad range field";
        EXPECT_EQ(c, 1);
        EXPECT_EQ(l, 9);
    }
}

TEST_F(SheetDialogs, FillSeriesReadsStartAndIncrement)
{
    struct Case {
        const char* what;
        const char16_t* start; // as the command passes it
        std::vector<Typed> typed;
        // The date unit button the test checks before OK; with 0 the dialog's own choice stands,
        // which the date case shows to be days.
        int unit;              // 0: none checked by the test
        bool datesEnabled;     // at the opening
        bool answered;
        int32_t kind;
        double increment;
        // The control and the message id handed to AlertDialogItem for the reference balloon; both
        // are 0 for an accepted case.
        int32_t alertAt;
        int32_t message;
    };
    // The start text decides the kind: a number, a letter or a date. 12/03/2024 is a valid date
    // whether the day or the month comes first, so these cases do not hang on the date order. An
    // increment may be a formula: 2*3 gives 6.
    const Case cases[] = {
        {"a number", u"5", {}, 0, false, true, kSeriesNumber, 1.0, 0, 0},
        {"an increment formula", u"5", {{IDC_SERIES_INCREMENT, u"2*3"}}, 0, false, true, kSeriesNumber, 6.0,
         0, 0},
        {"a letter", u"c", {}, 0, false, true, kSeriesLetter, 1.0, 0, 0},
        {"a date in days", u"12/03/2024", {}, 0, true, true, kSeriesDays, 1.0, 0, 0},
        {"a date in weeks", u"12/03/2024", {}, IDC_SERIES_WEEKS, true, true, kSeriesWeeks, 1.0, 0, 0},
        {"a date in years", u"12/03/2024", {}, IDC_SERIES_YEARS, true, true, kSeriesYears, 1.0, 0, 0},
        {"a start that is nothing", u"", {}, 0, false, false, 0, 0, IDC_SERIES_START, 285},
        {"a start typed into nothing", u"5", {{IDC_SERIES_START, u"??"}}, 0, false, false, 0, 0,
         IDC_SERIES_START, 285},
        {"an increment that is no number", u"5", {{IDC_SERIES_INCREMENT, u"1+"}}, 0, false, false, 0, 0,
         IDC_SERIES_INCREMENT, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Begins as the opposite of what is expected, so the check below fails if the look never
        // ran.
        bool enabled = !c.datesEnabled;
        QvAnswerDialog(IDD_FILL_SERIES);
        // Taken before anything is typed, so it shows the state that the opener's start text alone
        // brought about.
        QvAnswerCall(
            [](HWND dialog, void* context) {
                *static_cast<bool*>(context) = IsWindowEnabled(GetDlgItem(dialog, IDC_SERIES_MONTHS)) != FALSE;
            },
            &enabled);
        for (const Typed& t : c.typed) QvAnswerSetText(t.id, t.text);
        if (c.unit) QvAnswerSetCheck(c.unit, BST_CHECKED);
        QvAnswerPress(IDOK);
        Refusal refusal;
        refusal.expectedAt = c.alertAt;
        refusal.expectedMessage = c.message;
        // The same steps as in AnswerOk, written out because this test also looks at the dialog
        // before typing and may check a unit button.
        QvAnswerCall(LookAtRefusal, &refusal);
        QvAnswerCancel();
        double start = -1, increment = -1;
        int32_t kind = -1;
        EXPECT_EQ(RunFillSeriesDialog(WideView(c.start), start, increment, kind), c.answered);
        QvClearDialogAnswers();
        EXPECT_EQ(enabled, c.datesEnabled);
        if (c.answered) {
            EXPECT_EQ(kind, c.kind);
            EXPECT_DOUBLE_EQ(increment, c.increment);
            EXPECT_FALSE(refusal.open);
        } else {
            // The kind keeps the -1 it had before the call, so a refusal wrote nothing to it.
            EXPECT_EQ(kind, -1);
            EXPECT_TRUE(refusal.open);
            EXPECT_TRUE(refusal.sameBalloon);
        }
    }
}

// The date buttons follow the start text as it is typed.
TEST_F(SheetDialogs, FillSeriesDateUnitsFollowTheStartText)
{
    // One entry per look, in the order of the steps, telling whether the button for days was
    // enabled.
    std::vector<bool> seen;
    auto look = [](HWND dialog, void* context) {
        static_cast<std::vector<bool>*>(context)->push_back(IsWindowEnabled(GetDlgItem(dialog, IDC_SERIES_DAYS)) !=
                                                            FALSE);
    };
    QvAnswerDialog(IDD_FILL_SERIES);
    QvAnswerSetText(IDC_SERIES_START, u"12/03/2024");
    // Looks straight after each change of text and before OK, so a dialog that updated its buttons
    // only on OK would not pass.
    QvAnswerCall(look, &seen);
    QvAnswerSetText(IDC_SERIES_START, u"5");
    QvAnswerCall(look, &seen);
    QvAnswerPress(IDOK);
    double start = 0, increment = 0;
    int32_t kind = 0;
    // Opens on the letter A, ends on the typed 5: the result is a number series from 5, so the
    // kind follows the text at OK and not the one passed in.
    EXPECT_TRUE(RunFillSeriesDialog(WideView(u"A"), start, increment, kind));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(kind, kSeriesNumber);
    EXPECT_DOUBLE_EQ(start, 5.0);
}

TEST_F(SheetDialogs, FillColumnAcceptsOnlyACompilingFormula)
{
    struct Case {
        const char* what;
        std::vector<Typed> typed;
        bool answered;
        // Only a formula that does not compile brings a balloon. A bad row or column is refused
        // without one, as in the sort dialog.
        int alertAt; // 0: none
    };
    const Case cases[] = {
        {"as shown", {}, true, 0},
        {"a formula", {{IDC_FILL_FORMULA, u"3*2+1"}}, true, 0},
        {"an empty formula", {{IDC_FILL_FORMULA, u""}}, true, 0},
        {"a formula that does not compile", {{IDC_FILL_FORMULA, u"2*(3"}}, false, IDC_FILL_FORMULA},
        {"a bad first row", {{IDC_FILL_FIRST_ROW, u"one"}}, false, 0},
        {"a bad column", {{IDC_FILL_COLUMN, u"7"}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Refusal refusal;
        // The expected message is left at 0, so the balloon is checked by its place at the formula
        // field and not by the compiler's wording.
        refusal.expectedAt = c.alertAt;
        QvAnswerDialog(IDD_FILL_COLUMN);
        for (const Typed& t : c.typed) QvAnswerSetText(t.id, t.text);
        // Checked in every case while the caller passes false, so the flag tells by itself whether
        // the arguments were written back.
        QvAnswerSetCheck(IDC_FILL_EMPTY_ONLY, BST_CHECKED);
        QvAnswerPress(IDOK);
        QvAnswerCall(LookAtRefusal, &refusal);
        QvAnswerCancel();
        int32_t column = 2, first = 1, last = 10;
        WCHAR formula[kNameCapacity] = u"1+1";
        bool valuesOnly = true, emptyOnly = false;
        EXPECT_EQ(RunFillColumnDialog(column, first, last, WideSpan(formula), valuesOnly, emptyOnly),
                  c.answered);
        QvClearDialogAnswers();
        EXPECT_EQ(refusal.open, !c.answered);
        EXPECT_EQ(refusal.balloon, c.alertAt != 0);
        if (c.alertAt) {
            EXPECT_TRUE(refusal.sameBalloon) << "the compiler's message at the formula";
        }
        EXPECT_EQ(emptyOnly, c.answered) << "written back only on OK";
        if (c.answered) {
            EXPECT_EQ(column, 2);
            EXPECT_EQ(last, 10);
            // The first typed field of each accepted case is the formula, which may be empty; with
            // nothing typed the caller's 1+1 must come back.
            EXPECT_EQ(std::u16string(formula), c.typed.empty() ? u"1+1" : std::u16string(c.typed[0].text));
        } else {
            EXPECT_EQ(std::u16string(formula), u"1+1");
        }
    }
}

// The button beside the formula opens the formula editor on the field's
// text; what the editor confirms stands in the field and is answered.
TEST_F(SheetDialogs, FillColumnTakesTheEditorsFormula)
{
    // The field's text after the editor has closed, and so what the editor handed back.
    std::u16string shown;
    QvAnswerDialog(IDD_FILL_COLUMN);
    QvAnswerSetText(IDC_FILL_FORMULA, u"2");
    // Opens the editor as a second dialog on top of this one. The steps that follow here are
    // played only when the editor has been closed.
    QvAnswerPress(IDC_FILL_EDITOR);
    QvAnswerCall(
        [](HWND dialog, void* context) {
            WCHAR text[300] = {};
            GetDlgItemTextW(dialog, IDC_FILL_FORMULA, text, 300);
            *static_cast<std::u16string*>(context) = text;
        },
        &shown);
    QvAnswerPress(IDOK);
    std::u16string given;
    // The editor's steps are kept under its own template id. They must be laid down before the
    // opener below runs, because the editor opens in the midst of that call.
    QvAnswerDialog(IDD_VARIABLE_EDITOR);
    QvAnswerCall(
        [](HWND dialog, void* context) {
            WCHAR text[300] = {};
            GetDlgItemTextW(dialog, IDC_EDITOR_EXPRESSION, text, 300);
            *static_cast<std::u16string*>(context) = text;
        },
        &given);
    QvAnswerSetText(IDC_EDITOR_EXPRESSION, u"2*3");
    QvAnswerPress(IDOK);
    int32_t column = 1, first = 1, last = 4;
    WCHAR formula[kNameCapacity] = u"";
    bool valuesOnly = false, emptyOnly = false;
    EXPECT_TRUE(RunFillColumnDialog(column, first, last, WideSpan(formula), valuesOnly, emptyOnly));
    // The editor opened on the 2 typed into the field, not on the caller's empty formula.
    EXPECT_EQ(given, u"2");
    EXPECT_EQ(shown, u"2*3");
    EXPECT_EQ(std::u16string(formula), u"2*3");
    UINT failed[4] = {};
    // Checks that no dialog failed on the way; the first failed template id is printed if one did.
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << failed[0];
}

TEST(TextHistory, AddMovesAnEqualEntryAndDropsTheOldest)
{
    TextHistory history{};
    AddToHistory(history, WideView(u"alpha"));
    AddToHistory(history, WideView(u"beta"));
    AddToHistory(history, WideView(u"gamma"));
    // Equal but for upper and lower case, so it adds nothing: the list goes from gamma, beta,
    // alpha to beta, gamma, alpha.
    AddToHistory(history, WideView(u"BETA"));
    EXPECT_EQ(std::u16string(history.Texts[0]), u"beta") << "moved, in its own spelling";
    EXPECT_EQ(std::u16string(history.Texts[1]), u"gamma");
    EXPECT_EQ(std::u16string(history.Texts[2]), u"alpha");
    // The fourth place is still empty, so the equal text did not take a place of its own.
    EXPECT_EQ(history.Texts[3][0], 0);
    AddToHistory(history, WideView(u""));
    EXPECT_EQ(std::u16string(history.Texts[0]), u"beta") << "an empty text is not kept";

    TextHistory full{};
    // One text more than the 16 places. The first is "text b", as i starts at 1, and the last is
    // "text r", 'a' + 17. The list then runs from r down to c, and b has fallen off the end.
    for (int i = 1; i <= 17; ++i) {
        const std::u16string text = u"text " + std::u16string(1, static_cast<char16_t>(u'a' + i));
        AddToHistory(full, WideView(text));
    }
    EXPECT_EQ(std::u16string(full.Texts[0]), u"text r") << "the 17th first";
    EXPECT_EQ(std::u16string(full.Texts[15]), u"text c") << "the first one dropped";

    // Long texts are cut at 79 characters and compared on those.
    TextHistory cut{};
    const std::u16string longText(100, u'x');
    AddToHistory(cut, WideView(longText));
    EXPECT_EQ(std::u16string(cut.Texts[0]), std::u16string(79, u'x'));
    AddToHistory(cut, WideView(u"y"));
    // 90 letters X cut to 79 match the stored 79 letters x regardless of case, so the older entry
    // moves back in front of y. Compared at full length, the two would differ.
    AddToHistory(cut, WideView(std::u16string(90, u'X')));
    EXPECT_EQ(std::u16string(cut.Texts[0]), std::u16string(79, u'x'));
    EXPECT_EQ(std::u16string(cut.Texts[1]), u"y");
}

TEST_F(SheetDialogs, FindAndReplaceKeepTheirHistories)
{
    // The histories live in the program's record and outlast a dialog, so they are emptied first;
    // texts left by earlier use would upset the comparisons below.
    AppRecord.FindHistory = TextHistory{};
    AppRecord.ReplaceHistory = TextHistory{};
    // The newest text stands first, so adding "older" and then "Mean" gives the list Mean, older.
    AddToHistory(AppRecord.FindHistory, WideView(u"older"));
    AddToHistory(AppRecord.FindHistory, WideView(u"Mean"));

    struct Look {
        std::u16string text;
        std::vector<std::u16string> entries;
        bool whole = false;
    } look;
    QvAnswerDialog(IDD_FIND);
    QvAnswerCall(
        [](HWND dialog, void* context) {
            Look& l = *static_cast<Look*>(context);
            WCHAR text[128] = {};
            GetDlgItemTextW(dialog, IDC_FIND_TEXT, text, 128);
            l.text = text;
            const LRESULT n = SendDlgItemMessageW(dialog, IDC_FIND_TEXT, CB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < n; ++i) {
                // CB_GETLBTEXT takes no buffer size, so the buffer must be large enough for any
                // entry; history texts are cut at 79 characters, well below the 128 here.
                SendDlgItemMessageW(dialog, IDC_FIND_TEXT, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                    reinterpret_cast<LPARAM>(text));
                l.entries.push_back(text);
            }
            l.whole = IsDlgButtonChecked(dialog, IDC_FIND_WHOLE_CELL) == BST_CHECKED;
        },
        &look);
    // Differs from the stored "older" only in case: the caller gets the text as typed, while the
    // history moves its old entry to the front in its own spelling.
    QvAnswerSetText(IDC_FIND_TEXT, u"OLDER");
    QvAnswerSetCheck(IDC_FIND_WHOLE_CELL, BST_UNCHECKED);
    QvAnswerPress(IDOK);
    WCHAR search[kNameCapacity] = u"current";
    bool whole = true;
    EXPECT_TRUE(RunFindDialog(WideSpan(search), whole));
    EXPECT_EQ(look.text, u"current");
    // The list holds the history alone. The caller's "current" stands in the edit field but is no
    // entry until it is confirmed.
    EXPECT_EQ(look.entries, (std::vector<std::u16string>{u"Mean", u"older"}));
    EXPECT_TRUE(look.whole);
    EXPECT_EQ(std::u16string(search), u"OLDER");
    EXPECT_FALSE(whole);
    EXPECT_EQ(std::u16string(AppRecord.FindHistory.Texts[0]), u"older") << "moved, not added";
    EXPECT_EQ(std::u16string(AppRecord.FindHistory.Texts[1]), u"Mean");
    EXPECT_EQ(AppRecord.FindHistory.Texts[2][0], 0);

    // An empty search text is accepted.
    QvAnswerDialog(IDD_FIND);
    QvAnswerSetText(IDC_FIND_TEXT, u"");
    QvAnswerPress(IDOK);
    EXPECT_TRUE(RunFindDialog(WideSpan(search), whole));
    // The empty text replaces the caller's OLDER, so OK with an empty field counts as an answer
    // and is told apart from Cancel by the return value.
    EXPECT_EQ(search[0], 0);

    // Replace: both texts, both histories, the three switches; Cancel
    // leaves everything as it was.
    QvAnswerDialog(IDD_REPLACE);
    QvAnswerSetText(IDC_FIND_TEXT, u"a");
    QvAnswerSetText(IDC_REPLACE_TEXT, u"b");
    QvAnswerSetCheck(IDC_REPLACE_ALL, BST_CHECKED);
    QvAnswerSetCheck(IDC_REPLACE_ALL_COLUMNS, BST_CHECKED);
    QvAnswerPress(IDOK);
    WCHAR replacement[kNameCapacity] = u"";
    bool allColumns = false, replaceAll = false;
    // Set again so that the check for false below does not depend on what the Find dialogs before
    // it left.
    whole = false;
    EXPECT_TRUE(RunReplaceDialog(WideSpan(search), WideSpan(replacement), allColumns, replaceAll, whole));
    EXPECT_EQ(std::u16string(search), u"a");
    EXPECT_EQ(std::u16string(replacement), u"b");
    EXPECT_TRUE(allColumns);
    EXPECT_TRUE(replaceAll);
    EXPECT_FALSE(whole);
    // OK on Replace enters the search text in the same history that the Find dialog uses; the
    // replacement goes into its own.
    EXPECT_EQ(std::u16string(AppRecord.FindHistory.Texts[0]), u"a");
    EXPECT_EQ(std::u16string(AppRecord.ReplaceHistory.Texts[0]), u"b");

    QvAnswerDialog(IDD_REPLACE);
    // Typed before the cancel, so the dialog really holds a changed text that has to be thrown
    // away, both for the caller and for the history.
    QvAnswerSetText(IDC_FIND_TEXT, u"z");
    QvAnswerCancel();
    EXPECT_FALSE(RunReplaceDialog(WideSpan(search), WideSpan(replacement), allColumns, replaceAll, whole));
    EXPECT_EQ(std::u16string(search), u"a");
    EXPECT_EQ(std::u16string(AppRecord.FindHistory.Texts[0]), u"a") << "Cancel keeps no text";
}

// Each dialog as the user sees it when it opens, as reviewed once.
TEST_F(SheetDialogs, LookAsReviewed)
{
    struct Picture {
        UINT templateId;
        const char* file;
    };
    const Picture pictures[] = {
        {IDD_SORT_ROWS, "sort_rows.png"},     {IDD_FIND, "find.png"},
        {IDD_REPLACE, "replace.png"},         {IDD_FILL_COLUMN, "fill_column.png"},
        {IDD_FILL_SERIES, "fill_series.png"}, {IDD_GO_TO_CELL, "go_to_cell.png"},
    };
    // The steps for all six dialogs are laid down first, each under its template id. The openers
    // further down run in the order of this table.
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.file);
        QvAnswerDialog(p.templateId);
        QvAnswerCall(
            [](HWND dialog, void* context) {
                // Paints what is still waiting, as the picture would otherwise be compared with a
                // window not fully drawn.
                UpdateWindow(dialog);
                qvtest::ExpectWindowMatchesReference(dialog, std::string(QV_TEST_DATA_DIR "/") +
                                                                 static_cast<const char*>(context));
            },
            const_cast<char*>(p.file));
        // Cancel ends each dialog, which is why all the openers below are expected to return
        // false.
        QvAnswerCancel();
    }
    // Fixes the list behind the Find text, so that the dialog's content does not depend on what
    // was searched for before.
    AppRecord.FindHistory = TextHistory{};
    AddToHistory(AppRecord.FindHistory, WideView(u"Mean"));
    int32_t column = 1, first = 1, last = 25, order = kSortAscending;
    EXPECT_FALSE(RunSortRowsDialog(column, first, last, order));
    WCHAR search[kNameCapacity] = u"Mean";
    WCHAR replacement[kNameCapacity] = u"Average";
    bool whole = true, allColumns = false, replaceAll = true;
    EXPECT_FALSE(RunFindDialog(WideSpan(search), whole));
    EXPECT_FALSE(RunReplaceDialog(WideSpan(search), WideSpan(replacement), allColumns, replaceAll, whole));
    WCHAR formula[kNameCapacity] = u"A*2";
    bool valuesOnly = false, emptyOnly = true;
    // Reuses column, first and last from the sort dialog. That works because Cancel leaves them
    // alone, so the picture shows column B and rows 1 to 25 here as well.
    EXPECT_FALSE(RunFillColumnDialog(column, first, last, WideSpan(formula), valuesOnly, emptyOnly));
    double start = 0, increment = 0;
    int32_t kind = 0;
    // A date as the start, so the picture shows the date unit buttons enabled.
    EXPECT_FALSE(RunFillSeriesDialog(WideView(u"12/03/2024"), start, increment, kind));
    int32_t row = 0;
    EXPECT_FALSE(RunGoToCellDialog(row, column));
}

} // namespace
