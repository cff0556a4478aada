// What the started program lends the procedure dialogs' shared controls:
// the percentile choice is the options' own, so that the options file keeps
// what the percentiles dialog chose; the two-list picker and the data
// tools' variable combos list the names through the shared controls.
#include "app/base/dialog_keyboard.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/percentile_dialogs.h"
#include "app/shell/context_help.h"
#include "app/shell/frame_window.h"
#include "app/shell/options_area.h"
#include "app/worksheet/data_tool_services.h"
#include "lang/framework_ids.h"
#include "platform/controls.h"
#include "platform/dialog_testing.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

namespace {

class ProcedureDialogsLink : public qvtest::StartedProgram {};

TEST_F(ProcedureDialogsLink, ThePercentilesDialogWritesTheOptionsChoice)
{
    Options.PercentileSet = 59760;
    EXPECT_EQ(GetPercentileSet(), 59760);
    CurrentHelpId = 158;
    QvAnswerDialog(IDD_PERCENTILES);
    for (int id : {7201, 7202, 7203, 7205, 7208, 7210, 7211, 7212}) QvAnswerSetCheck(id, BST_UNCHECKED);
    QvAnswerSetCheck(7216, BST_CHECKED);
    QvAnswerPress(IDOK);
    RunPercentilesDialog(MainWindow);
    EXPECT_EQ(Options.PercentileSet, 1 << 19);
    EXPECT_EQ(CurrentHelpId, 158);
}

TEST_F(ProcedureDialogsLink, ThePickerAndTheDataToolsListNamesThroughTheSharedCombos)
{
    EXPECT_EQ(GetDialogShellServices().FillVariableListBox, &FillVariableListBox);
    EXPECT_EQ(DataToolHostsRecord().InitVariableCombo, &InitVariableCombo);
    EXPECT_EQ(DataToolHostsRecord().RefreshVariableCombo, &RefreshVariableCombo);
}

} // namespace
