// The start-up recovery dialog: the recovery copies in the recovery folder
// whose writing instance has ended are listed (time of the copy, file name
// and folder of the document), so that the user takes one back as the
// document or deletes it. A copy taken back stays on disk as this
// instance's recovery copy until the program closes normally, so that a
// second crash does not lose the work.
#pragma once

#include "app/base/bounded_strings.h"
#include "platform/dialog.h"

#include <cstdint>

// The help topic of the dialog.
constexpr int32_t kRecoveryHelpId = 785;
// Its remembered position.
constexpr int32_t kRecoveryDialogSlot = 49;

struct RecoveryDialogServices
{
    // Whether the recovery copy at the path may be offered: it is a
    // readable copy and the instance that wrote it has ended. Gives the
    // document's own path (empty for an unnamed document) and the time of
    // the copy (a day serial). Unset: no copy is offered.
    bool (*IsRecoveryFileFree)(WideView path, WideSpan documentName, double& date);
    // After a copy was taken back: the data window shown for the document,
    // the navigator of saved analyses rebuilt. Unset: nothing.
    void (*ShowRecoveredDocument)(WideView documentPath);
    // The help id the frame's help answers to, and its Help command.
    // Unset: nothing.
    void (*SetCurrentHelpId)(int32_t helpId);
    void (*ShowHelpTopic)(int32_t helpId);
};
void SetRecoveryDialogServices(const RecoveryDialogServices& services);
bool IsRecoveryDialogServicesFilled();

// Whether the recovery folder holds at least one recovery copy.
bool HasRecoveryFiles();
// The last step of start-up when no document came from the command line:
// runs the dialog over the frame when there are recovery copies. Answers
// the dialog's result: 1 when a copy was read whole as the document, 0
// when none was (nothing to offer, cancelled, or the copy could not be
// read, which then stays for the next start), -1 when the dialog could not
// be made.
int32_t ShowStartupDialog();
INT_PTR CALLBACK RecoveryDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
