// ROC curve analysis as a procedure, headless: the script line "ROCC" and
// its keywords, the stored block at its offsets, the re-run of blocks of
// every form (older versions without a seed, replications out of range,
// the older prevalence byte, no costs), and the menu with the dialog of
// kind 17 and its advanced bootstrap sub-dialog. The statistics themselves
// are checked against R in roc_curve_analysis_run_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/document_save.h"
#include "app/document/recent_commands.h"
#include "app/document/saved_analyses.h"
#include "app/framework/saved_analyses.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/script_settings.h"
#include "app/procedures/roctables/roc_curve_analysis.h"
#include "app/statsupport/roc_bootstrap.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"
#include "common/test_folder.h"

namespace {

using namespace procedure_harness;
namespace B = RocCurveAnalysisBlob;

std::string ReadFixture(const char* name)
{
    std::string folder = QV_TEST_DATA_DIR;
    folder.erase(folder.rfind("/runs/data"));
    std::ifstream in(folder + "/data/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int32_t Int32At(const std::vector<uint8_t>& b, uint32_t at)
{
    return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
                                static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}
void PutInt32(std::vector<uint8_t>& b, uint32_t at, int32_t v)
{
    for (uint32_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
double RealAt(const std::vector<uint8_t>& b, uint32_t at)
{
    uint64_t bits = 0;
    for (uint32_t i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(b[at + i]) << (8 * i);
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
void PutReal(std::vector<uint8_t>& b, uint32_t at, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    for (uint32_t i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(bits >> (8 * i));
}
std::u16string TextAt(const std::vector<uint8_t>& b, uint32_t at)
{
    std::u16string s;
    for (uint32_t i = at; b[i] != 0 || b[i + 1] != 0; i += 2) s.push_back(static_cast<char16_t>(b[i] | b[i + 1] << 8));
    return s;
}

// The replications the ROC bootstrap was last asked for.
int32_t g_replicates = 0;
void CountReplicates(int32_t replications) { g_replicates = replications; }

// The button of kind 17 that opens the advanced ROC dialog.
constexpr int kAdvancedRocButton = IDC_VARS_SUB_DIALOG;

class RocCurveAnalysisProcedure : public ProcedureTest
{
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("roc.csv")));
    }
    void TearDown() override
    {
        SetRocBootstrapObserverForTesting(nullptr);
        ProcedureTest::TearDown();
    }
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        capture = RunCapture{};
        RunIntoCapture(u"ROCC", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
    // The page of a re-run of the item with the block, as cells.
    std::string Rerun(const SavedAnalysis& item, const std::vector<uint8_t>& blob)
    {
        RunCapture run;
        EXPECT_TRUE(harness().Rerun(item, blob, false, run));
        ReadMissedPages(run);
        std::string cells = run.LastPage() ? run.LastPage()->parsed.CellsText() : std::string();
        harness().CloseResultsWindows();
        return cells;
    }
};

// A script line: the names, the defaults and the remembered settings in
// the block at their offsets, the two inverted flags; its re-run shows the
// same page.
TEST_F(RocCurveAnalysisProcedure, ScriptLineBlockAndRerun)
{
    const CapturedPage& page = Line({{u"VARIABLE", u"v1"},
                                     {u"FACTOR", u"c1"},
                                     {u"FILTER", u"v1>0"},
                                     {u"ROCC_LISTSENSSPEC", u"1"},
                                     {u"ROCC_LISTLRATIOS", u"1"},
                                     {u"ROCC_LISTPREDICT", u"1"}});
    ASSERT_NE(page.window, nullptr);
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kRocCurveAnalysisType);
    const SavedAnalysis item = *page.item;
    const std::vector<uint8_t> blob = page.blob;
    const std::string cells = page.parsed.CellsText();
    harness().CloseResultsWindows();
    ASSERT_EQ(blob.size(), 44744u);
    EXPECT_EQ(TextAt(blob, B::Variable), u"v1");
    EXPECT_EQ(TextAt(blob, B::Filter), u"v1>0");
    EXPECT_EQ(TextAt(blob, B::Classification), u"c1");
    EXPECT_EQ(Int32At(blob, B::Version), 2);
    EXPECT_EQ(RealAt(blob, B::PrevalencePercent), 0.0);
    EXPECT_EQ(RealAt(blob, B::CostFalsePositive), 1.0);
    EXPECT_EQ(RealAt(blob, B::CostFalseNegative), 1.0);
    EXPECT_EQ(RealAt(blob, B::CostTruePositive), 0.0);
    EXPECT_EQ(RealAt(blob, B::CostTrueNegative), 0.0);
    EXPECT_EQ(Int32At(blob, B::AreaMethod), 1);
    EXPECT_EQ(Int32At(blob, B::AreaCiMethod), 0);
    EXPECT_EQ(Int32At(blob, B::Replications), 1000);
    EXPECT_EQ(Int32At(blob, B::PrevalenceSource), 1);
    EXPECT_EQ(Int32At(blob, B::Seed), 978);
    EXPECT_EQ(blob[B::ShowGraph], 1);
    EXPECT_EQ(blob[B::OlderSamplePrevalence], 0);
    // Both lists on by default: their inverted bytes are 0.
    EXPECT_EQ(blob[B::SensSpecCiOff], 0);
    EXPECT_EQ(blob[B::CriterionListOff], 0);
    // The graph opened (the remembered default): its settings follow.
    EXPECT_NE(Int32At(blob, B::GraphStoredMark), 0);
    EXPECT_EQ(std::u16string(item.name), u"v1 - c1, v1>0");

    EXPECT_EQ(Rerun(item, blob), cells);
    // The criterion list switched off in the block's inverted form.
    std::vector<uint8_t> off = blob;
    off[B::CriterionListOff] = 1;
    EXPECT_NE(Rerun(item, off), cells);
}

// The script's prevalence: a value strictly between 0 and 100 is given,
// 150 (or none) unknown, and the sample prevalence asked for wins.
TEST_F(RocCurveAnalysisProcedure, ScriptPrevalence)
{
    const struct {
        std::vector<Parameter> extra;
        int32_t source;
        double percent;
    } cases[] = {
        {{{u"ROCC_PREVALENCE", u"20"}}, 3, 20.0},
        {{{u"ROCC_PREVALENCE", u"150"}}, 1, 150.0},
        {{{u"ROCC_PREVALENCE", u"20"}, {u"ROCC_PREVALENCERATIO", u"1"}}, 2, 20.0},
        {{}, 1, 0.0},
    };
    for (const auto& c : cases) {
        std::vector<Parameter> line = {{u"VARIABLE", u"v1"}, {u"FACTOR", u"c1"}};
        line.insert(line.end(), c.extra.begin(), c.extra.end());
        const CapturedPage& page = Line(line);
        ASSERT_EQ(page.blob.size(), 44744u);
        EXPECT_EQ(Int32At(page.blob, B::PrevalenceSource), c.source) << c.percent;
        EXPECT_EQ(RealAt(page.blob, B::PrevalencePercent), c.percent);
        harness().CloseResultsWindows();
    }
}

// The saved item kept in a document re-runs from the navigator, after the
// document was saved and opened, to the page of the run that made it.
TEST_F(RocCurveAnalysisProcedure, ASavedItemReRunsAfterTheDocumentIsSavedAndOpened)
{
    const CapturedPage& page = Line({{u"VARIABLE", u"v1"},
                                     {u"FACTOR", u"c1"},
                                     {u"ROCC_PREVALENCE", u"30"},
                                     {u"ROCC_LISTSENSSPEC", u"1"},
                                     {u"ROCC_LISTLRATIOS", u"1"},
                                     {u"ROCC_LISTPREDICT", u"1"}});
    ASSERT_TRUE(page.item.has_value());
    const std::string cells = page.parsed.CellsText();
    SavedAnalysis copy = *page.item;
    std::vector<uint8_t> blob = page.blob;
    copy.blob = blob.data();
    copy.blobSize = static_cast<uint32_t>(blob.size());
    copy.packed = false;
    AddSavedAnalysis(&copy);
    harness().CloseResultsWindows();
    const std::string document = qvtest::ConfigFolder() + "/roc_saved.qv1";
    ASSERT_TRUE(SaveDocument(false, true, WideView(FromUtf8(document))));
    RunCapture open;
    ASSERT_TRUE(harness().OpenDocument(FromUtf8(document), open));
    const SavedAnalysis* stored = nullptr;
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->item && node->title == 0 && node->item->typeId == kRocCurveAnalysisType) stored = node->item;
    ASSERT_NE(stored, nullptr);
    RunCapture rerun;
    harness().CaptureAction([&] { RecallSavedAnalysis(true, stored, false); }, rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_EQ(rerun.LastPage()->parsed.CellsText(), cells);
    harness().CloseResultsWindows();
}

// The cost criterion's footnote gives the prevalence with one percent sign.
TEST_F(RocCurveAnalysisProcedure, CostFootnoteNamesThePrevalence)
{
    const CapturedPage& page = Line({{u"VARIABLE", u"v1"},
                                     {u"FACTOR", u"c1"},
                                     {u"ROCC_PREVALENCE", u"30"},
                                     {u"ROCC_CALCOPTCUTOFF", u"1"}});
    *ScriptSettingField<uint8_t>(ScriptSetting::RocOptimalCost) = 0;
    ASSERT_NE(page.window, nullptr);
    std::string html = page.html;
    for (size_t at = html.find("&nbsp;"); at != std::string::npos; at = html.find("&nbsp;", at)) html.replace(at, 6, " ");
    EXPECT_NE(html.find("Disease prevalence: 30%<"), std::string::npos) << page.parsed.CellsText();
    EXPECT_EQ(html.find("%%"), std::string::npos);
    harness().CloseResultsWindows();
}

// Blocks of earlier forms re-run as the block of today that means the same:
// version 1 with the default seed, replications 0 with 1000, the older
// sample-prevalence byte, no costs as the default costs.
TEST_F(RocCurveAnalysisProcedure, OlderBlocksRerun)
{
    const CapturedPage& page = Line({{u"VARIABLE", u"v1"},
                                     {u"FACTOR", u"c1"},
                                     {u"ROCC_BOOTSTRAPYOUDEN", u"1"},
                                     {u"ROCC_SHOWSUMMARYTABLE", u"1"}});
    ASSERT_EQ(page.blob.size(), 44744u);
    const SavedAnalysis item = *page.item;
    const std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();
    const std::string reference = Rerun(item, blob);
    ASSERT_FALSE(reference.empty());

    std::vector<uint8_t> versionOne = blob;
    PutInt32(versionOne, B::Version, 1);
    PutInt32(versionOne, B::Seed, 5);
    EXPECT_EQ(Rerun(item, versionOne), reference) << "a version-1 block runs with seed 978";

    std::vector<uint8_t> seedFive = blob;
    PutInt32(seedFive, B::Seed, 5);
    EXPECT_NE(Rerun(item, seedFive), reference) << "a version-2 block keeps its seed";

    std::vector<uint8_t> noReplications = blob;
    PutInt32(noReplications, B::Replications, 0);
    EXPECT_EQ(Rerun(item, noReplications), reference);

    std::vector<uint8_t> costs = blob;
    PutReal(costs, B::CostFalsePositive, 0.0);
    PutReal(costs, B::CostFalseNegative, 0.0);
    PutReal(costs, B::CostTruePositive, 3.0);
    EXPECT_EQ(Rerun(item, costs), reference) << "costs 0 and 0 become 1, 1, 0, 0";

    // The sample prevalence, from the source and from the older byte.
    std::vector<uint8_t> sample = blob;
    PutInt32(sample, B::PrevalenceSource, 2);
    const std::string fromSample = Rerun(item, sample);
    EXPECT_NE(fromSample, reference);
    std::vector<uint8_t> older = blob;
    PutInt32(older, B::PrevalenceSource, 0);
    older[B::OlderSamplePrevalence] = 1;
    EXPECT_EQ(Rerun(item, older), fromSample);
    // Neither: a stored prevalence is given, the largest double unknown.
    std::vector<uint8_t> given = blob;
    PutInt32(given, B::PrevalenceSource, 0);
    PutReal(given, B::PrevalencePercent, 30.0);
    std::vector<uint8_t> givenSource = given;
    PutInt32(givenSource, B::PrevalenceSource, 3);
    EXPECT_EQ(Rerun(item, given), Rerun(item, givenSource));
    std::vector<uint8_t> unknown = blob;
    PutInt32(unknown, B::PrevalenceSource, 0);
    PutReal(unknown, B::PrevalencePercent, 1.7976931348623157e+308);
    EXPECT_EQ(Rerun(item, unknown), reference);
}

// A stored count outside the dialog's range runs with the nearer bound
// (0 with 1000), so that a damaged document cannot start a bootstrap that
// never ends: the count the bootstrap reports, on a small sample.
TEST_F(RocCurveAnalysisProcedure, StoredReplicationsBroughtIntoRange)
{
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"x", {1, 2, 3, 4, 5, 6}), NumberColumn(u"g", {0, 1, 0, 1, 0, 1})}));
    const CapturedPage& page =
        Line({{u"VARIABLE", u"x"}, {u"FACTOR", u"g"}, {u"ROCC_SHOWSUMMARYTABLE", u"1"}});
    ASSERT_EQ(page.blob.size(), 44744u);
    const SavedAnalysis item = *page.item;
    const std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();
    SetRocBootstrapObserverForTesting(CountReplicates);
    const struct {
        int32_t stored, used;
    } cases[] = {{0, 1000}, {50, 100}, {2147483647, 1048576}};
    for (const auto& c : cases) {
        std::vector<uint8_t> b = blob;
        PutInt32(b, B::Replications, c.stored);
        g_replicates = 0;
        EXPECT_FALSE(Rerun(item, b).empty());
        EXPECT_EQ(g_replicates, c.used) << c.stored;
    }
}

// ROCC_METHOD=HANLEY stays remembered for the next run from the menu.
TEST_F(RocCurveAnalysisProcedure, ScriptMethodRememberedForTheMenu)
{
    const CapturedPage& page = Line({{u"VARIABLE", u"v1"}, {u"FACTOR", u"c1"}, {u"ROCC_METHOD", u"HANLEY"}});
    ASSERT_EQ(page.blob.size(), 44744u);
    EXPECT_EQ(Int32At(page.blob, B::AreaMethod), 0);
    harness().CloseResultsWindows();
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_ROC_CURVE_ANALYSIS, IDD_VARS_ROC_CURVE, menu, [](HWND d) {
        SetDlgItemTextW(d, IDC_VARS_NAME_1, u"v1");
        SetDlgItemTextW(d, IDC_VARS_NAME_7, u"c1");
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    ASSERT_EQ(menu.LastPage()->blob.size(), 44744u);
    EXPECT_EQ(Int32At(menu.LastPage()->blob, B::AreaMethod), 0);
    EXPECT_TRUE(LastRocCurveAnalysisDialogConfirmed());
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_STATISTICS_ROC_CURVE_ANALYSIS));
    *ScriptSettingField<uint32_t>(ScriptSetting::RocMethod) = 1;
    harness().CloseResultsWindows();
}

// The menu: the bootstrap settings edited in the advanced sub-dialog reach
// the run and stay remembered after OK; after Cancel they are as they were.
TEST_F(RocCurveAnalysisProcedure, MenuWithTheAdvancedBootstrapDialog)
{
    const AdvancedRocRecord before = AdvancedRocOptions;
    auto advanced = [](const char16_t* replications, int answer) {
        return [replications, answer](HWND d) {
            SetDlgItemTextW(d, IDC_VARS_NAME_1, u"v1");
            SetDlgItemTextW(d, IDC_VARS_NAME_7, u"c1");
            QvAnswerDialog(IDD_ADVANCED_ROC);
            QvAnswerSetText(IDC_PROC_SUBGROUP_SIZE, replications);
            QvAnswerSetText(IDC_PROC_SEED, u"12");
            QvAnswerSetCheck(IDC_PROC_OPTION_2, BST_CHECKED);
            QvAnswerPress(answer);
            SendMessageW(d, WM_COMMAND, MAKEWPARAM(kAdvancedRocButton, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(d, kAdvancedRocButton)));
        };
    };
    RunCapture cancelled;
    harness().RunMenuCommand(ID_STATISTICS_ROC_CURVE_ANALYSIS, IDD_VARS_ROC_CURVE, cancelled,
                             advanced(u"700", IDOK), true);
    EXPECT_EQ(cancelled.LastPage(), nullptr);
    EXPECT_FALSE(LastRocCurveAnalysisDialogConfirmed());
    EXPECT_EQ(AdvancedRocOptions.Replications, before.Replications);
    EXPECT_EQ(AdvancedRocOptions.Seed, before.Seed);
    EXPECT_EQ(AdvancedRocOptions.Flags[1], before.Flags[1]);

    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_ROC_CURVE_ANALYSIS, IDD_VARS_ROC_CURVE, menu, advanced(u"700", IDOK));
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    const std::vector<uint8_t>& blob = menu.LastPage()->blob;
    ASSERT_EQ(blob.size(), 44744u);
    EXPECT_EQ(Int32At(blob, B::Replications), 700);
    EXPECT_EQ(Int32At(blob, B::Seed), 12);
    EXPECT_EQ(blob[B::SummaryTable], 1);
    EXPECT_EQ(AdvancedRocOptions.Replications, 700);
    EXPECT_EQ(AdvancedRocOptions.Seed, 12);
    AdvancedRocOptions = before;
    harness().CloseResultsWindows();
}

// Names of 263 characters, the most a name slot holds, pass whole through
// the dialog, the script line and the stored block; a slot of the block
// without its terminator is read to 263 characters.
TEST_F(RocCurveAnalysisProcedure, NamesOf263CharactersSurvive)
{
    const std::u16string x(263, u'x');
    const std::u16string g = std::u16string(262, u'g') + u"1";
    const std::u16string f(261, u'f');
    const std::u16string filter = f + u">0";
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(x, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
                                          NumberColumn(g, {0, 1, 0, 0, 1, 1, 0, 1, 1}),
                                          NumberColumn(f, {1, 1, 1, 1, 1, 1, 1, 1, 0})}));
    const CapturedPage& page = Line({{u"VARIABLE", x},
                                     {u"FACTOR", g},
                                     {u"FILTER", filter},
                                     {u"ROCC_LISTSENSSPEC", u"1"},
                                     {u"ROCC_LISTLRATIOS", u"1"},
                                     {u"ROCC_LISTPREDICT", u"1"}});
    ASSERT_NE(page.window, nullptr);
    ASSERT_EQ(page.blob.size(), 44744u);
    EXPECT_EQ(TextAt(page.blob, B::Variable), x);
    EXPECT_EQ(TextAt(page.blob, B::Classification), g);
    EXPECT_EQ(TextAt(page.blob, B::Filter), filter);
    const SavedAnalysis item = *page.item;
    const std::vector<uint8_t> blob = page.blob;
    const std::string cells = page.parsed.CellsText();
    harness().CloseResultsWindows();
    EXPECT_NE(cells.find(std::string(263, 'x')), std::string::npos) << cells;

    // The block's slot filled to its last unit: the 264th is dropped.
    std::vector<uint8_t> full = blob;
    for (uint32_t i = 0; i < 264; ++i) {
        full[B::Variable + 2 * i] = 'x';
        full[B::Variable + 2 * i + 1] = 0;
    }
    EXPECT_EQ(Rerun(item, full), cells);

    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_ROC_CURVE_ANALYSIS, IDD_VARS_ROC_CURVE, menu, [&](HWND d) {
        SetDlgItemTextW(d, IDC_VARS_NAME_1, x.c_str());
        SetDlgItemTextW(d, IDC_VARS_NAME_7, g.c_str());
        SetDlgItemTextW(d, IDC_VARS_CRITERION, filter.c_str());
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    const std::vector<uint8_t>& stored = menu.LastPage()->blob;
    ASSERT_EQ(stored.size(), 44744u);
    EXPECT_EQ(TextAt(stored, B::Variable), x);
    EXPECT_EQ(TextAt(stored, B::Classification), g);
    EXPECT_EQ(TextAt(stored, B::Filter), filter);
    EXPECT_EQ(menu.LastPage()->parsed.CellsText(), cells);
    harness().CloseResultsWindows();
}

} // namespace
