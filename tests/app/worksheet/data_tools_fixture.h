// What the tests of the data tools share: a fresh worksheet with the
// recording document and undo journal, the English dialogs and strings, the
// tools' own switches at their defaults, a statistics double that reads the
// numbers of one column (and can stop after a number of values, as Esc
// does), a recording long-operation display and the help id the dialogs
// make current.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "app/base/dialog_keyboard.h"
#include "app/base/long_operation.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/data_tools.h"
#include "common/english_bundle.h"
#include "doubles/seam_doubles.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "worksheet_fixture.h"

namespace worksheet_test {

struct ToolDoubles {
    int32_t readColumn = 0;
    int32_t stopAfter = -1; // -1: never
    int reads = 0;
    std::vector<double> values = std::vector<double>(16);
    std::vector<int32_t> rows = std::vector<int32_t>(16);
    int32_t helpId = 0;
    std::vector<int32_t> helpIds;
    int busy = 0;
    int idle = 0;
};
inline ToolDoubles& Doubles()
{
    static ToolDoubles d;
    return d;
}

class DataToolsTest : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        Doubles() = ToolDoubles{};
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        QvClearDialogAnswers();
        emptyOnly_ = 1;
        randomKind_ = 0;
        clearFirst_ = 1;
        boxCox_ = 0;
        stackNumbers_ = 0;
        BindDataToolSwitches({&emptyOnly_, &randomKind_, &clearFirst_, &boxCox_, &stackNumbers_});
        SetDataToolStatistics(ReadingDouble());
        SetDataToolHosts({});
        ToolOptions = DataToolOptions{};
        ResetDataToolOptions();
        DataToolCommandAccepted = false;
        DialogShellServices shell = GetDialogShellServices();
        savedShell_ = shell;
        shell.SetCurrentHelpId = [](int32_t id) {
            Doubles().helpId = id;
            Doubles().helpIds.push_back(id);
        };
        shell.CurrentHelpId = [] { return Doubles().helpId; };
        SetDialogShellServices(shell);
        SetLongOperationDisplay({[](int32_t) { Doubles().busy++; }, [] { Doubles().idle++; }, nullptr, nullptr});
    }
    void TearDown() override
    {
        UINT failed[8] = {};
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "an answer was left for a dialog that did not open";
        QvClearDialogAnswers();
        (void)failed;
        SetLongOperationDisplay({});
        SetDialogShellServices(savedShell_);
        SetDataToolStatistics({});
        SetDataToolHosts({});
        BindDataToolSwitches({});
        UseTestStrings();
        if (english_) FreeLibrary(english_);
        english_ = nullptr;
        WorksheetTest::TearDown();
    }

    // Reads the numbers of Doubles().readColumn, rows 1..LastUsedRow, in
    // row order; with stopAfter it stops there and answers false.
    static DataToolStatistics ReadingDouble()
    {
        DataToolStatistics s{};
        s.ReadVariableByGroups = [](WideView, WideView, int32_t, int32_t& count) {
            ToolDoubles& d = Doubles();
            d.reads++;
            count = 0;
            d.values.assign(static_cast<size_t>(LastUsedRow) + 2, 0.0);
            d.rows.assign(static_cast<size_t>(LastUsedRow) + 2, 0);
            for (int32_t row = 1; row <= LastUsedRow; ++row) {
                if (d.stopAfter >= 0 && count == d.stopAfter) return false;
                const double x = Value(d.readColumn, row);
                if (x != x) continue;
                ++count;
                d.values[static_cast<size_t>(count)] = x;
                d.rows[static_cast<size_t>(count)] = row;
            }
            return true;
        };
        s.GetWorkVector = [](int32_t) { return Doubles().values.data(); };
        s.GetWorkRowNumbers = [] { return Doubles().rows.data(); };
        return s;
    }

    // The long operation has ended: no hourglass kept, the arrow cursor,
    // and the idle status shown after every busy one.
    static void ExpectIdle()
    {
        EXPECT_FALSE(LongOperation.KeepHourglass);
        EXPECT_EQ(CurrentCursorKind(), 0);
        EXPECT_EQ(Doubles().idle, Doubles().busy);
    }

    // The dialogs that stayed open after their answers, or opened without.
    static std::vector<UINT> FailedDialogs()
    {
        UINT ids[16] = {};
        const UINT n = QvTakeFailedDialogs(ids, 16);
        return std::vector<UINT>(ids, ids + std::min<UINT>(n, 16));
    }

    HMODULE english_ = nullptr;
    uint8_t emptyOnly_ = 1;
    int32_t randomKind_ = 0;
    uint8_t clearFirst_ = 1;
    uint8_t boxCox_ = 0;
    uint8_t stackNumbers_ = 0;
    DialogShellServices savedShell_{};
};

} // namespace worksheet_test
