// What the tests of the procedure dialogs share: a worksheet whose named
// columns the expression checks compile against, the formula machine that
// the readers run, the English strings, the run's procedure options record
// fresh for each test, the frame's help id, repeat flag and acceptance mark
// as plain variables, and the open dialog reached through the dialog
// manager's test answers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/input_alerts.h"
#include "app/base/long_operation.h"
#include "app/base/ui_strings.h"
#include "app/document/procedure_options.h"
#include "app/document/variable_dialog_services.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/procedure_dialog_services.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/formula_cells.h"
#include "common/balloons.h"
#include "common/dialog_answers.h"
#include "common/english_bundle.h"
#include "doubles/seam_doubles.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/worksheet/worksheet_fixture.h"

namespace framework_test {

inline int32_t g_helpId = 0;
inline bool g_recalling = false;
inline int g_accepted = 0;

// Adds a call to the answer being registered: it runs inside the open
// dialog.
inline void Inside(std::function<void(HWND)> call) { qvtest::AnswerCall(std::move(call)); }

inline std::u16string ItemText(HWND dialog, int id)
{
    WCHAR text[1024] = {};
    GetDlgItemTextW(dialog, id, text, 1024);
    return text;
}
inline bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
inline bool IsEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

using qvtest::SeenBalloon;

// The balloon that is open, taken away; whether it is the one the string
// makes at the control (the same place and size), or none when stringId is
// 0.
inline SeenBalloon TakeBalloon(HWND dialog, int control, uint32_t stringId)
{
    if (stringId == 0) return qvtest::TakeBalloon({});
    return qvtest::TakeBalloon([&] { AlertProcedureField(dialog, control, stringId); });
}

class ProcedureDialogTest : public worksheet_test::WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        ConnectFormulaMachine();
        SetFormulaMachineSheet(WorksheetMachineSheet());
        SetTextFunctionServices(WorksheetTextFunctionServices());
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        if (!WorkVectorsAllocated()) {
            InitWorkVectorsModule();
            ASSERT_TRUE(AllocateWorkVectors());
        }
        ASSERT_TRUE(InitProcedureOptions());
        g_helpId = 7;
        g_recalling = false;
        g_accepted = 0;
        VariableDialogServices help{};
        help.CurrentHelpId = [] { return g_helpId; };
        help.SetCurrentHelpId = [](int32_t id) { g_helpId = id; };
        SetVariableDialogServices(help);
        DialogShellServices shell{};
        shell.ClearRepeatingRecentCommand = [] { g_recalling = false; };
        SetDialogShellServices(shell);
        ProcedureDialogServices procedures{};
        procedures.RecallingRecentCommand = [] { return g_recalling; };
        procedures.SetProcedureDialogAccepted = [] { ++g_accepted; };
        procedures.ReferenceTransformSetting = [] { return uint8_t(0); };
        SetProcedureDialogServices(procedures);
        SetDialogValueServices({EvaluateExpressionText});
        SetOptionDialogDefaults();
        ResetDialogRunner();
        qvtest::ForgetDialogAnswers();
        LongOperation.CancelRequested = false;
        // The columns the tests' expressions name.
        Text(0, 0, u"Weight");
        Text(1, 0, u"Height");
        Text(2, 0, u"Group");
    }
    void TearDown() override
    {
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "a dialog that was expected did not open";
        UINT failed[8] = {};
        EXPECT_EQ(QvTakeFailedDialogs(failed, 8), 0u) << "a dialog went unanswered: " << failed[0];
        qvtest::ForgetDialogAnswers();
        SetProcedureDialogServices({});
        SetDialogShellServices({});
        SetVariableDialogServices({});
        SetDialogValueServices({});
        UseTestStrings();
        FreeLibrary(english_);
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        WorksheetTest::TearDown();
    }

    static void Column(int32_t column, const std::vector<double>& values)
    {
        for (size_t i = 0; i < values.size(); ++i) Number(column, static_cast<int32_t>(i + 1), values[i]);
    }

    HMODULE english_ = nullptr;
};

} // namespace framework_test
