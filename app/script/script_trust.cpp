/*
 * Turns a refused script block into a yes-or-no question that is put off until the program is
 * idle. NoteScriptBlockRefused stores the document and starts a timer; a tick that finds no
 * evaluation or script running enters AskPendingScriptTrust, which stops the timer, shows the box
 * and, on Yes, recalculates. gPending and gAsked, shared by both, keep a document from being asked
 * about twice.
 */
#include "app/script/script_trust.h"

#include <algorithm>
#include <vector>

#include "app/base/dialog_keyboard.h"
#include "app/base/long_operation.h"
#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/formula/document_trust.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/script_calls.h"
#include "app/script/script_interpreter.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/formula_cells.h"
#include "lang/script_ids.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

std::vector<DocumentId> gAsked;
// Holds a single document: a refusal in another one replaces it, and the replaced document, not
// yet in gAsked, can be armed again.
DocumentId gPending = kNoDocument;
UINT_PTR gTimer = 0;

bool WasAsked(DocumentId document)
{
    return std::find(gAsked.begin(), gAsked.end(), document) != gAsked.end();
}

void StopTimer()
{
    if (gTimer != 0) KillTimer(nullptr, gTimer);
    gTimer = 0;
}

void CALLBACK AskWhenIdle(HWND, UINT, UINT_PTR, DWORD)
{
    // The timer stays until a tick finds the program idle.
    if (IsEvaluationRunning() || IsScriptRunning()) return;
    AskPendingScriptTrust();
}

} // namespace

void NoteScriptBlockRefused()
{
    const DocumentId document = SheetDocument();
    if (document == kNoDocument || document == gPending || WasAsked(document)) return;
    gPending = document;
    if (gTimer == 0) gTimer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, AskWhenIdle);
}

bool AskPendingScriptTrust()
{
    if (IsEvaluationRunning() || IsScriptRunning()) return false;
    // Timer and pending document are cleared before the box opens, since the box dispatches
    // messages itself and a further tick would ask again.
    StopTimer();
    const DocumentId document = gPending;
    gPending = kNoDocument;
    if (document == kNoDocument || WasAsked(document)) return false;
    gAsked.push_back(document);
    // Another document took the sheet meanwhile: the question was about a
    // document that is gone.
    if (document != SheetDocument() || DocumentScriptsTrusted()) return false;
    WCHAR text[1024];
    LoadUiString(IDS_SCRIPT_TRUST_QUESTION, WideSpan(text));
    ReplacePlaceholder(WideSpan(text), WideView(u"%s"), GetDocumentFileName());
    const int32_t answer = ShowMessageBox(LongOperationWindow, WideView(text), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer != IDYES) return false;
    SetDocumentScriptsTrusted(true);
    // Done after the flag is set, so that the cells are evaluated with the scripts allowed.
    RecalculateSpreadsheet();
    RefreshDataWindow();
    return true;
}

void InitScriptTrustModule()
{
    StopTimer();
    gAsked.clear();
    gPending = kNoDocument;
}
