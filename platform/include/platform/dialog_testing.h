// The test hook of the dialog manager. On the headless host nobody sits in
// front of the screen, so a modal dialog (or a message box) takes what to do
// from answers that a test registered beforehand: set texts and checks,
// choose list items, press a button or cancel. The actions are given to the
// dialog's controls as a user's would be, one at a time whenever its
// message queue runs dry, so that the dialog runs its own procedure as it
// does with a user.
//
// A modal dialog that opens with no answer registered returns -1 at once
// (GetLastError: ERROR_CANCELLED) and its template id is recorded; one that
// is still open when its actions are used up is ended with -1 and recorded
// as well. Neither ever waits.
#pragma once

#include "platform/types.h"

QV_EXTERN_C_BEGIN

// The template id under which a dialog made from a template in memory is
// answered.
#define QV_DIALOG_IN_MEMORY 0u
// The template id under which message boxes are answered.
#define QV_DIALOG_MESSAGE_BOX 0xFFFFFFFFu
// The template ids under which the Open and Save dialogs are answered; their
// controls are the file name field edt1, the file types list cmb1, IDOK,
// IDCANCEL and the Help button pshHelp (common_dialogs.h).
#define QV_DIALOG_OPEN_FILE 0xFFFFFFFEu
#define QV_DIALOG_SAVE_FILE 0xFFFFFFFDu
// The template ids of the colour, font, print, print setup and page setup
// dialogs (their controls: common_dialogs.h) and of the folder browser
// (shell.h).
#define QV_DIALOG_CHOOSE_COLOR 0xFFFFFFFCu
#define QV_DIALOG_CHOOSE_FONT 0xFFFFFFFBu
#define QV_DIALOG_PRINT 0xFFFFFFFAu
#define QV_DIALOG_PRINT_SETUP 0xFFFFFFF9u
#define QV_DIALOG_PAGE_SETUP 0xFFFFFFF8u
#define QV_DIALOG_BROWSE_FOLDER 0xFFFFFFF7u

// Starts a new answer for the next dialog with this template id (answers of
// one id are used in the order they were registered, each once). The
// following calls add actions to this answer.
QVPLATFORM_API void QvAnswerDialog(UINT templateId);
// Sets the text of a control (WM_SETTEXT), as typing it would: an edit is
// left modified (EM_GETMODIFY) and the dialog hears EN_CHANGE from it.
QVPLATFORM_API void QvAnswerSetText(int controlId, LPCWSTR text);
// Sets the check of a button (BM_SETCHECK) and tells the dialog
// (WM_COMMAND, BN_CLICKED), as clicking it would.
QVPLATFORM_API void QvAnswerSetCheck(int controlId, UINT check);
// Chooses the item of a list box or combo box by its index, or adds it to
// the selection of a multiple-selection list box, and tells the dialog
// (LBN_SELCHANGE / CBN_SELCHANGE).
QVPLATFORM_API void QvAnswerChooseItem(int controlId, int index);
// Presses a button: BN_CLICKED reaches the dialog from that control.
QVPLATFORM_API void QvAnswerPress(int controlId);
// Cancels the dialog as Esc does (IDCANCEL).
QVPLATFORM_API void QvAnswerCancel(void);
// Calls the test with the open dialog, to look at it or to play input
// (for instance through QvHostPressKey) at that point.
typedef void (*QvDialogAnswerCall)(HWND dialog, void* context);
QVPLATFORM_API void QvAnswerCall(QvDialogAnswerCall call, void* context);

// Drops every registered answer and every record of failed dialogs.
QVPLATFORM_API void QvClearDialogAnswers(void);
// How many registered answers no dialog has used yet.
QVPLATFORM_API UINT QvPendingDialogAnswers(void);
// The template ids of the dialogs that failed for want of an answer (or
// stayed open after it), oldest first: copies up to `capacity` of them,
// answers how many there were, and forgets them.
QVPLATFORM_API UINT QvTakeFailedDialogs(UINT* ids, UINT capacity);

QV_EXTERN_C_END
