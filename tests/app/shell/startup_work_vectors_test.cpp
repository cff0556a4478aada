// The start-up and the work vectors: with them the worksheet store starts
// and the formula machine is connected; without any one of them the
// program says memory is short and ends before a document opens, having
// given back what it took.
#include <gtest/gtest.h>

#include "app/base/messages.h"
#include "app/base/module_exit.h"
#include "app/shell/program_entry.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "shell_fixture.h"

namespace {

using qvtest::AnswerBox;
using qvtest::SeenBoxes;
using qvtest::Ui;

// Runs whole start-ups without the StartedProgram fixture, since here the outcome of
// StartApplication is itself under test. One test lets it succeed, computes a formula in the
// worksheet, and after the exits expects no work array held. The other makes a chosen allocation
// fail and expects the message, the recorded step and no window or array left. Both run the module
// initialisers before StartApplication and the exits after it.
TEST(StartupWorkVectors, TheStartedProgramHasItsWorksheetAndComputesFormulas)
{
    SeenBoxes().clear();
    QvClearDialogAnswers();
    qvtest::PrepareProgram(u"quorvel");
    ConnectProgram();
    RunModuleInitialisers(nullptr);
    ASSERT_TRUE(StartApplication(GetModuleHandleW(nullptr)));
    EXPECT_TRUE(WorkVectorsAllocated());
    EXPECT_TRUE(IsWorksheetStoreReady());
    WCHAR formula[] = u"=1+2";
    SetCellText(0, 1, WideSpan(formula));
    double value = 0;
    EXPECT_TRUE(Evaluator().RecalculateCell(false, 0, 1, value));
    EXPECT_EQ(value, 3.0);
    DestroyWindow(MainWindow);
    QvHostRunPending();
    RunModuleExits();
    EXPECT_EQ(WorkArraysHeld(), 0) << "the exit gives every array back";
    UseCommandLineText(nullptr);
}

// The parameter is the number of the allocation that fails, counted from 1.
class StartupWithoutWorkVectors : public ::testing::TestWithParam<int32_t> {};

TEST_P(StartupWithoutWorkVectors, EndsWithTheOutOfMemoryMessage)
{
    SeenBoxes().clear();
    QvClearDialogAnswers();
    qvtest::PrepareProgram(u"quorvel");
    ConnectProgram();
    RunModuleInitialisers(nullptr);
    FailWorkVectorAllocation(GetParam());
    // Queued beforehand, because the box opens inside StartApplication.
    AnswerBox(IDOK);
    EXPECT_FALSE(StartApplication(GetModuleHandleW(nullptr)));
    // Switched off before the first ASSERT, which could leave the test early and let the failure
    // reach later start-ups.
    FailWorkVectorAllocation(0);
    ASSERT_EQ(SeenBoxes().size(), 1u);
    EXPECT_EQ(SeenBoxes()[0], Ui(IDS_OUT_OF_MEMORY));
    EXPECT_EQ(StartupErrorStep, kStepWorkVectors);
    EXPECT_EQ(WorkArraysHeld(), 0) << "what was taken before the failure is given back at once";
    EXPECT_EQ(MainWindow, nullptr) << "no frame is left to take data";
    EXPECT_FALSE(IsWorksheetStoreReady());
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    RunModuleExits();
    UseCommandLineText(nullptr);
}

// Range leaves out its end, so the + 1 brings in the last array.
INSTANTIATE_TEST_SUITE_P(EachArray, StartupWithoutWorkVectors, ::testing::Range(1, kWorkArrayCount + 1));

} // namespace
