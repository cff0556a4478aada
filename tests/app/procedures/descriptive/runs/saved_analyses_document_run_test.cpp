// A document that keeps one saved analysis of every descriptive type,
// written by an earlier build of the program and committed with the pages
// its analyses gave then (data/saved_analyses.qv1 and
// data/saved_analyses_pages.txt): opened as a user opens it, each analysis
// re-runs from the navigator to the same page, cell for cell, and the item
// the page keeps holds the block that was stored.
//
// QV_WRITE_SAVED_ANALYSES_FIXTURE naming a folder writes both files there
// anew instead (each procedure run as a script line, its item kept as the
// results window's add command keeps it, the document saved, every item
// re-run from the list).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/document_save.h"
#include "app/document/saved_analyses.h"
#include "app/framework/saved_analyses.h"
#include "app/procedures/descriptive/summary_statistics_procedure.h"
#include "support/memory.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "common/test_folder.h"

namespace {

using namespace procedure_harness;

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

// One line for each type a script line can make.
std::vector<Line> Lines()
{
    const Parameter x{u"VARIABLEX", u"X"}, y{u"VARIABLEY", u"Y"};
    const Parameter one{u"VARIABLE1", u"X"}, two{u"VARIABLE2", u"Y"};
    return {
        {u"SUMMARYSTATS",
         {{u"VARIABLE", u"X"}, {u"SUBGROUPS", u"G"}, {u"TRIMMEDMEANPERCENTAGE", u"20"},
          {u"NORMALITYTEST", u"SHAPIROWILK"}}},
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

std::string ItemHeading(const SavedAnalysis& item)
{
    return "== " + std::to_string(item.typeId) + " " + Utf8(std::u16string(WideView(item.name).view())) + "\n";
}

// The listed saved analyses, in the list's order.
std::vector<const SavedAnalysis*> ListedAnalyses()
{
    std::vector<const SavedAnalysis*> items;
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->item && node->title == 0) items.push_back(node->item);
    return items;
}

class SavedAnalysesDocument : public ProcedureTest {
protected:
    // The listed item re-run as the navigator re-runs it: its page.
    CapturedPage Rerun(const SavedAnalysis& item)
    {
        RunCapture run;
        harness().CaptureAction([&] { RecallSavedAnalysis(true, &item, false); }, run);
        return run.pages.empty() ? CapturedPage{} : run.pages.back();
    }
};

TEST_F(SavedAnalysesDocument, WriteTheFixtureWhenAsked)
{
    const char* folder = std::getenv("QV_WRITE_SAVED_ANALYSES_FIXTURE");
    if (!folder || !*folder) GTEST_SKIP() << "QV_WRITE_SAVED_ANALYSES_FIXTURE names no folder";
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(kSheet));
    auto keep = [](const CapturedPage& page) {
        ASSERT_TRUE(page.item.has_value());
        SavedAnalysis copy = *page.item;
        std::vector<uint8_t> blob = page.blob;
        copy.blob = blob.data();
        copy.blobSize = static_cast<uint32_t>(blob.size());
        copy.packed = false;
        AddSavedAnalysis(&copy);
    };
    for (const Line& line : Lines()) {
        SCOPED_TRACE(Utf8(line.keyword));
        RunIntoCapture(line.keyword, line.parameters);
        keep(LastCapturedPage());
        harness().CloseResultsWindows();
    }
    RunCapture selection;
    harness().CaptureAction([] { RunSelectionSummaryStatistics(1, 1, 2, 14); }, selection);
    ASSERT_FALSE(selection.pages.empty());
    keep(selection.pages.back());
    harness().CloseResultsWindows();

    const std::string document = std::string(folder) + "/saved_analyses.qv1";
    ASSERT_TRUE(SaveDocument(false, true, WideView(FromUtf8(document))));
    std::string pages;
    for (const SavedAnalysis* item : ListedAnalyses()) {
        const CapturedPage page = Rerun(*item);
        ASSERT_NE(page.window, nullptr) << ItemHeading(*item);
        pages += ItemHeading(*item) + page.parsed.CellsText();
        harness().CloseResultsWindows();
    }
    std::ofstream(std::string(folder) + "/saved_analyses_pages.txt", std::ios::binary) << pages;
}

TEST_F(SavedAnalysesDocument, EveryAnalysisOfAnEarlierBuildReRunsToItsPage)
{
    // A copy is opened: an open document is held, and other test processes
    // open the fixture too.
    const std::string copy = qvtest::ConfigFolder() + "/saved_analyses.qv1";
    qvtest::WriteFile(copy, qvtest::ReadFile(std::string(QV_TEST_DATA_DIR) + "/saved_analyses.qv1"));
    RunCapture open;
    ASSERT_TRUE(harness().OpenDocument(FromUtf8(copy), open));
    std::ifstream in(std::string(QV_TEST_DATA_DIR) + "/saved_analyses_pages.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream expected;
    expected << in.rdbuf();

    const std::vector<const SavedAnalysis*> items = ListedAnalyses();
    // Every type the descriptive procedures store: 15 types, one item each.
    ASSERT_EQ(items.size(), 15u);
    std::string pages;
    for (const SavedAnalysis* item : items) {
        SCOPED_TRACE(ItemHeading(*item));
        SavedAnalysis stored = *item;
        ASSERT_TRUE(stored.blob);
        std::vector<uint8_t> block;
        {
            SavedAnalysis unpacked = *item;
            unpacked.blob = nullptr;
            ASSERT_TRUE(Allocate(unpacked.blob, static_cast<int32_t>(item->blobSize)));
            std::memcpy(unpacked.blob, item->blob, item->blobSize);
            ASSERT_TRUE(!unpacked.packed || UnpackSavedAnalysisBlob(unpacked));
            block.assign(unpacked.blob, unpacked.blob + unpacked.blobSize);
            Deallocate(unpacked.blob);
        }
        const CapturedPage page = Rerun(*item);
        ASSERT_NE(page.window, nullptr);
        pages += ItemHeading(*item) + page.parsed.CellsText();
        // A re-run without its dialog keeps the block it was given.
        EXPECT_EQ(page.blob, block);
        EXPECT_EQ(page.item->id, item->id);
        harness().CloseResultsWindows();
    }
    EXPECT_EQ(pages, expected.str());
}

} // namespace
