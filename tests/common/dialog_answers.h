// The tests' answers to the dialogs their code opens, through the layer's
// dialog test hook: calls of the test's own that run inside the open dialog,
// then the button that closes it. Every call is kept for the process, so
// that answers registered one after another keep their own calls.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"

namespace qvtest {

inline std::vector<std::function<void(HWND)>>& DialogCalls()
{
    static std::vector<std::function<void(HWND)>> calls;
    return calls;
}

inline void RunDialogCall(HWND dialog, void* context)
{
    const size_t index = reinterpret_cast<size_t>(context);
    if (index < DialogCalls().size() && DialogCalls()[index]) DialogCalls()[index](dialog);
}

// Adds a call to the answer being registered.
inline void AnswerCall(std::function<void(HWND)> call)
{
    DialogCalls().push_back(std::move(call));
    QvAnswerCall(RunDialogCall, reinterpret_cast<void*>(DialogCalls().size() - 1));
}

// Answers the next dialog of the template: the call inside it, then OK (or
// Cancel).
inline void AnswerDialog(UINT templateId, std::function<void(HWND)> inside, bool ok = true)
{
    QvAnswerDialog(templateId);
    AnswerCall(std::move(inside));
    if (ok) QvAnswerPress(IDOK);
    else QvAnswerCancel();
}

// Drops the answers not taken and the calls kept, at the end of a test.
inline void ForgetDialogAnswers()
{
    QvClearDialogAnswers();
    DialogCalls().clear();
}

} // namespace qvtest
