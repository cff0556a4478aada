// The answers that tests register for modal dialogs (see
// platform/dialog_testing.h), as the dialog manager uses them.
#pragma once

#include <memory>

#include "platform/user.h"

namespace qvplatform {

class DialogAnswer;

// True when modal dialogs take their input from registered answers: on the
// headless host, where no user can answer them.
bool DialogsAnsweredByTests();

// Takes the next answer registered for the template id; null when there is
// none (the id is then recorded as a failed dialog).
std::shared_ptr<DialogAnswer> TakeDialogAnswer(UINT templateId);

// Plays the next action of the answer on the open dialog. False when none
// was left: the dialog is then recorded as failed and ended with -1.
bool PlayNextAction(DialogAnswer& answer, HWND dialog);

} // namespace qvplatform
