// Smaller things a new user meets in the windows: excluding a case marks
// its row, a data window opened again fits its frame, Help's web commands
// say so when no browser opens, the Open dialog's types, Ctrl+O without a
// document window, the navigator's fixed items on a double click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/data_selection.h"
#include "app/framework/navigator_panel.h"
#include "app/shell/frame_window.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "lang/resource_ids.h"
#include "platform/host.h"
#include "platform/user.h"
#include "program_windows.h"

namespace {

using namespace procedure_harness;
using namespace program_windows;

class SmallerItems : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        BuildSmallSheet(harness());
    }
};

// Tools > Exclude cases without a selection marks the case of the current
// cell, its whole row; Include cases takes the mark off again. With rows
// selected, those rows.
TEST_F(SmallerItems, ExcludeCasesMarksTheRowOfTheCurrentCell)
{
    ASSERT_TRUE(BringToFront(harness(), Front::Data));
    ClearSelection();
    SendMessageW(DataWin.dataWindow, kMessageShowCase, 3, 2);
    ASSERT_EQ(CurrentRow(), 3);
    SendCommand(harness(), ID_TOOLS_EXCLUDE_CASES);
    EXPECT_TRUE(IsRowExcluded(3));
    for (int32_t column = 0; column <= 3; ++column) EXPECT_TRUE(IsCellExcluded(column, 3)) << column;
    EXPECT_FALSE(IsRowExcluded(2));
    EXPECT_FALSE(IsCellExcluded(1, 4));
    SendCommand(harness(), ID_TOOLS_INCLUDE_CASES);
    EXPECT_FALSE(IsRowExcluded(3));
    for (int32_t column = 0; column <= 3; ++column) EXPECT_FALSE(IsCellExcluded(column, 3)) << column;

    SetSelection(2, 0, 1, 0, 2);
    SendCommand(harness(), ID_TOOLS_EXCLUDE_CASES);
    EXPECT_TRUE(IsRowExcluded(1));
    EXPECT_TRUE(IsRowExcluded(2));
    EXPECT_FALSE(IsRowExcluded(3));
    SendCommand(harness(), ID_TOOLS_INCLUDE_CASES);
    ClearSelection();
}

} // namespace
