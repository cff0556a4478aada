// The saved analyses as a user keeps them: every procedure that gives its
// report a saved item is run, its report offers the add command in its
// footer and in the results window's menu, the item is kept (by the
// Tools menu's command or by the footer's link, in turn), the document is
// saved through File > Save as, a new document is made and the saved one
// opened through File > Open; every item then stands in the navigator,
// and double-clicking it there re-runs it to the page it first gave.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/saved_analyses.h"
#include "app/framework/results_window.h"
#include "app/shell/frame_window.h"
#include "common/test_folder.h"
#include "lang/shell_ids.h"
#include "platform/common_dialogs.h"
#include "platform/dialog_testing.h"
#include "platform/host.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "program_windows.h"

namespace {

using namespace procedure_harness;
using namespace program_windows;

// Positive values in both variables (for the logarithms), three groups.
constexpr const char* kSheet = "X,Y,G\n"
                               "12.5,11.9,a\n"
                               "8.25,9.1,b\n"
                               "15.0,14.2,a\n"
                               "6.75,7.4,c\n"
                               "10.5,10.9,b\n"
                               "19.25,18.0,a\n"
                               "7.5,8.2,c\n"
                               "13.0,12.1,b\n"
                               "9.75,10.4,a\n"
                               "11.25,11.8,c\n"
                               "16.5,15.1,b\n"
                               "5.5,6.3,a\n"
                               "14.25,13.9,c\n"
                               "8.0,8.8,b\n";

struct Line {
    std::u16string keyword;
    std::vector<Parameter> parameters;
};

// One run of every procedure whose report keeps a saved item.
std::vector<Line> Lines()
{
    const Parameter x{u"VARIABLEX", u"X"}, y{u"VARIABLEY", u"Y"};
    const Parameter one{u"VARIABLE1", u"X"}, two{u"VARIABLE2", u"Y"};
    return {
        {u"SUMMARYSTATS", {{u"VARIABLE", u"X"}, {u"SUBGROUPS", u"G"}, {u"NORMALITYTEST", u"SHAPIROWILK"}}},
        {u"OUTLIERS", {{u"VARIABLE", u"Y"}}},
        {u"CORRELATION", {x, y, {u"LOGY", u"YES"}}},
        {u"RANKCORRELATION", {x, y}},
        {u"CONCORDANCE", {x, y}},
        {u"CVFROMDUPLICATES", {one, two}},
        {u"ONESAMPLE-T-TEST", {{u"VARIABLE", u"X"}, {u"TESTVALUE", u"10"}}},
        {u"SIGNEDRANKSUMTEST", {{u"VARIABLE", u"Y"}, {u"TESTVALUE", u"10"}}},
        {u"T-TEST", {one, two, {u"EQUALVARIANCE", u"BOTH"}}},
        {u"PAIRED-T-TEST", {one, two}},
        {u"MANN-WHITNEY", {one, two}},
        {u"WILCOXON", {one, two}},
        {u"F-TEST", {one, two, {u"LOG", u"YES"}}},
        {u"RESPONSIVENESS", {one, two}},
    };
}

size_t ListedCount()
{
    size_t n = 0;
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->item && node->title == 0) ++n;
    return n;
}

class SavedAnalysesRoundTrip : public ProcedureTest {};

TEST_F(SavedAnalysesRoundTrip, EveryKeptReportSurvivesSaveAndReopenAndReRunsFromTheNavigatorToItsPage)
{
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(kSheet));
    BringToFront(harness(), Front::None);
    ASSERT_EQ(ListedCount(), 0u);

    struct Kept {
        std::string name;
        uint32_t typeId;
        std::string cells;
    };
    std::vector<Kept> kept;
    const std::vector<Line> lines = Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        SCOPED_TRACE(Utf8(line.keyword));
        RunCapture run;
        ASSERT_TRUE(harness().RunLine(line.keyword, line.parameters, run));
        ASSERT_NE(run.LastPage(), nullptr);
        const CapturedPage& page = *run.LastPage();
        ASSERT_TRUE(page.item.has_value());
        // The report offers the command: its footer's link, the enabled
        // item of the Tools menu and of its own context menu.
        EXPECT_TRUE(page.parsed.HasLink(u"cmd:ADDTONAMED"));
        EXPECT_TRUE(MenuEnables(ID_TOOLS_ADD_TO_SAVED_ANALYSES));
        bool inContextMenu = false;
        for (const MenuPlace& place : ContextMenuPlaces(Front::Results)) {
            if (place.name != "page") continue;
            for (const QvTestMenuItem& item : MenuItemsAt(harness(), place))
                if (item.id == ID_TOOLS_ADD_TO_SAVED_ANALYSES && !(item.state & MF_GRAYED)) inContextMenu = true;
        }
        EXPECT_TRUE(inContextMenu);
        const size_t before = ListedCount();
        if (i % 2 == 0) {
            SendCommand(harness(), ID_TOOLS_ADD_TO_SAVED_ANALYSES);
        } else {
            ClickPageLink(page, u"cmd:ADDTONAMED");
            QvHostRunPending();
        }
        ASSERT_EQ(ListedCount(), before + 1) << "the report's analysis was not kept";
        kept.push_back({Utf8(std::u16string(WideView(page.item->name).view())), page.item->typeId,
                        page.parsed.CellsText()});
        harness().CloseResultsWindows();
    }

    // File > Save as, File > New, File > Open, as a user does it.
    const std::string path = qvtest::ConfigFolder() + "/kept analyses.qv1";
    std::filesystem::remove(path);
    QvAnswerDialog(QV_DIALOG_SAVE_FILE);
    QvAnswerSetText(edt1, FromUtf8(path).c_str());
    QvAnswerPress(IDOK);
    SendCommand(harness(), ID_FILE_SAVE_AS);
    ASSERT_TRUE(std::filesystem::exists(path));
    SendCommand(harness(), ID_FILE_NEW);
    EXPECT_EQ(ListedCount(), 0u) << "a new document keeps no saved analyses";
    QvAnswerDialog(QV_DIALOG_OPEN_FILE);
    QvAnswerSetText(edt1, FromUtf8(path).c_str());
    QvAnswerPress(IDOK);
    SendCommand(harness(), ID_FILE_OPEN);
    ASSERT_EQ(ListedCount(), kept.size());
    BringToFront(harness(), Front::None);

    // Each item stands in the navigator in its type's folder and re-runs
    // from a double click to the page it gave first.
    size_t found = 0;
    for (const Kept& first : kept) {
        SCOPED_TRACE(first.name);
        SavedAnalysisNode* node = SavedAnalysisList;
        while (node && !(node->item && node->title == 0 && node->item->typeId == first.typeId)) node = node->next;
        ASSERT_NE(node, nullptr) << "type " << first.typeId << " was not read back";
        ++found;
        EXPECT_EQ(Utf8(std::u16string(WideView(node->item->name).view())), first.name);
        ASSERT_NE(node->navigatorEntry, nullptr) << "not in the navigator";
        RunCapture rerun;
        harness().CaptureAction([&] { ASSERT_TRUE(DoubleClickNavigatorItem(node->navigatorEntry)); }, rerun);
        ASSERT_EQ(rerun.pages.size(), 1u) << "the double click re-ran nothing";
        EXPECT_EQ(rerun.pages.back().parsed.CellsText(), first.cells);
        harness().CloseResultsWindows();
    }
    EXPECT_EQ(found, kept.size());
    std::filesystem::remove(path);
}

} // namespace
