// The one fault loop of the tests: an operation that writes a user's data
// is run again and again with the 1st, 2nd, 3rd ... call of one kind made
// to fail, until a run in which the fault no longer strikes (the operation
// made fewer such calls). After every run that the fault struck, the
// test's check looks at what the failure left: the previous file and the
// document as they were, the user told. The run without a fault must
// succeed.
//
// A kind of call is a FaultPoint: arm(n) makes the n-th following call of
// the kind fail, disarm() clears the fault and answers whether it struck.
// The platform's file calls are here; the program's own allocation hooks
// are FaultPoints of the tests that link the program's libraries.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "platform/testing.h"

namespace qvtest {

struct FaultPoint {
    const char* name;
    void (*arm)(uint32_t nth);
    bool (*disarm)();
};

// The platform's file calls (QvFailFileCall): a write, a flush and a
// rename (the replacement of the target, also the commit of a compound
// file) that fail as a full disk does.
inline const FaultPoint kFailedWrite = {
    "write", [](uint32_t nth) { QvFailFileCall(QV_FAULT_WRITEFILE, nth); },
    [] { return QvFailFileCall(QV_FAULT_WRITEFILE, 0) == 0; }};
inline const FaultPoint kFailedFlush = {
    "flush", [](uint32_t nth) { QvFailFileCall(QV_FAULT_FLUSHFILEBUFFERS, nth); },
    [] { return QvFailFileCall(QV_FAULT_FLUSHFILEBUFFERS, 0) == 0; }};
inline const FaultPoint kFailedRename = {
    "rename", [](uint32_t nth) { QvFailFileCall(QV_FAULT_MOVEFILEEX, nth); },
    [] { return QvFailFileCall(QV_FAULT_MOVEFILEEX, 0) == 0; }};
inline const FaultPoint kFileFaults[] = {kFailedWrite, kFailedFlush, kFailedRename};

// What one run was: its number (the call that was failed) and whether the
// operation reported success.
struct FaultRun {
    uint32_t nth;
    bool succeeded;
};

// Runs operation() with the 1st, 2nd, ... call of the point failing;
// afterFailure(run) after each run the fault struck. Answers how many runs
// the fault struck (the calls of the kind the operation makes). Gives up
// after `most` runs.
template <typename Operation, typename AfterFailure>
uint32_t FailEachCallInTurn(const FaultPoint& point, Operation&& operation, AfterFailure&& afterFailure,
                            uint32_t most = 400)
{
    for (uint32_t nth = 1;; ++nth) {
        SCOPED_TRACE(std::string("the ") + point.name + " call " + std::to_string(nth) + " failing");
        point.arm(nth);
        const bool succeeded = operation();
        if (!point.disarm()) {
            EXPECT_TRUE(succeeded) << "the run without a fault succeeds";
            return nth - 1;
        }
        afterFailure(FaultRun{nth, succeeded});
        if (nth >= most) {
            ADD_FAILURE() << "the operation still fails after " << most << " runs";
            return nth;
        }
    }
}

// The texts of the message boxes shown since the last TakeShownMessages:
// each AnswerNextMessageBox answers one box with OK and keeps its text.
inline std::vector<std::u16string>& ShownMessageTexts()
{
    static std::vector<std::u16string> texts;
    return texts;
}
inline void AnswerNextMessageBox()
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(
        [](HWND box, void*) {
            WCHAR text[2048] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 2048);
            ShownMessageTexts().emplace_back(text);
        },
        nullptr);
    QvAnswerPress(IDOK);
}
// The texts shown, and the answers no box used dropped (a run that showed
// nothing leaves its answers behind).
inline std::vector<std::u16string> TakeShownMessages()
{
    std::vector<std::u16string> texts;
    texts.swap(ShownMessageTexts());
    QvClearDialogAnswers();
    return texts;
}

} // namespace qvtest
