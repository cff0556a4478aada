// The Repeated measures analysis of variance run headless as script lines,
// a menu command and re-runs of its saved items: the values in the record
// and the report cells against R's
// (tests/app/procedures/anova/r/repeated_measures_anova.R) in the report's
// digit rule, values large against their spread, the log option, the
// filter and slots with gaps, the edge cases and bad input, the bars and
// Esc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/probability/probability.h"
#include "app/procedures/anova/repeated_measures_anova.h"
#include "app/procedures/anova/repeated_measures_means.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/anova/runs/script_lines.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
using anova_runs::Variables;
using anova_runs::With;

// Sheet A of the R script: ten subjects, four variables.
const std::vector<double> kA = {45.2, 50.1, 38.7, 42.3, 55.0, 47.8, 40.2, 52.6, 44.1, 49.9};
const std::vector<double> kB = {48.9, 52.3, 41.0, 47.5, 57.2, 49.0, 44.8, 55.1, 46.0, 53.7};
const std::vector<double> kC = {50.3, 55.8, 42.9, 46.1, 60.4, 53.5, 43.7, 58.0, 49.2, 54.1};
const std::vector<double> kD = {49.0, 57.9, 45.6, 48.8, 61.1, 52.2, 47.9, 60.3, 48.5, 57.6};

std::vector<double> Plus(std::vector<double> v, double shift)
{
    for (double& x : v) x += shift;
    return v;
}

std::vector<Column> SheetA()
{
    return {NumberColumn(u"A", kA), NumberColumn(u"B", kB), NumberColumn(u"C", kC), NumberColumn(u"D", kD),
            NumberColumn(u"A8", Plus(kA, 1e8)), NumberColumn(u"B8", Plus(kB, 1e8)),
            NumberColumn(u"C8", Plus(kC, 1e8)), NumberColumn(u"D8", Plus(kD, 1e8))};
}

const std::vector<Parameter> kLineA = Variables({u"A", u"B", u"C", u"D"});

std::u16string F3(double x) { return Fmt(x, 3); }

// A cell's lines (its "<br>" parts), tags dropped, line ends and the
// entities of blanks made blanks, "<" and ">" decoded, each trimmed.
std::vector<std::u16string> CellLines(const std::string& cell)
{
    std::vector<std::u16string> lines;
    const std::regex br("<br/?>");
    std::sregex_token_iterator it(cell.begin(), cell.end(), br, -1), end;
    for (; it != end; ++it) {
        std::string text = std::regex_replace(it->str(), std::regex("<[^>]*>"), "");
        text = std::regex_replace(text, std::regex("&nbsp;|\r|\n"), " ");
        text = std::regex_replace(text, std::regex("&lt;"), "<");
        text = std::regex_replace(text, std::regex("&gt;"), ">");
        text = std::regex_replace(text, std::regex("&#x2011;"), "\xE2\x80\x91");
        lines.push_back(AsCell(FromUtf8(text)));
    }
    return lines;
}

// The lines of each cell of the first row (or the one after `skip` others)
// whose first cell holds the label, from the page's HTML.
std::vector<std::vector<std::u16string>> RowLines(const CapturedPage& page, const std::string& label, int skip = 0)
{
    std::vector<std::vector<std::u16string>> cells;
    const std::string shown = std::regex_replace(label, std::regex(" "), "&nbsp;");
    size_t at = page.html.find(">" + shown + "<");
    for (; skip > 0 && at != std::string::npos; --skip) at = page.html.find(">" + shown + "<", at + 1);
    if (at == std::string::npos) return cells;
    const size_t start = page.html.rfind("<tr>", at);
    const size_t stop = page.html.find("</tr>", at);
    const std::string row = page.html.substr(start, stop - start);
    const std::regex cell("<t[hd][^>]*>([\\s\\S]*?)</t[hd]>");
    for (std::sregex_iterator it(row.begin(), row.end(), cell), end; it != end; ++it)
        cells.push_back(CellLines((*it)[1].str()));
    return cells;
}

// The pairwise table: the rows whose second cell is "-".
std::vector<std::vector<std::u16string>> PairRows(const ParsedPage& page)
{
    std::vector<std::vector<std::u16string>> rows;
    for (const PageTable& table : page.tables)
        for (const auto& row : table.rows)
            if (row.size() >= 6 && row[1] == u"-") rows.push_back(row);
    return rows;
}

struct Pair {
    double diff, se, p, low, high;
};

// The drawbar calls of a page: canvas number and the three positions.
struct Bar {
    int id, width, low, mean, high;
};
std::vector<Bar> BarsOf(const std::string& html)
{
    std::vector<Bar> bars;
    const std::regex call("drawbar\\(\"myCanvas(\\d+)\",(\\d+),(-?\\d+),(-?\\d+),(-?\\d+)\\);");
    for (std::sregex_iterator it(html.begin(), html.end(), call), end; it != end; ++it)
        bars.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]),
                        std::stoi((*it)[5])});
    return bars;
}

class RepeatedMeasuresAnovaRun : public ProcedureTest {
protected:
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"REPEATED", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

// Sheet A, A..D: summary(aov(value ~ time + Error(subject/time))), the
// epsilons by hand from cov(Y) (equal to car::Anova's), pf at the corrected
// df, t.test of the contrasts, of each variable and of each pair.
constexpr double kGG = 0.65126476609165052;
constexpr double kHF = 0.82966368592086792;
const Pair kPairsA[12] = {
    {-2.9599999999999995, 0.40803049994931606, 0.00028762436013927267, -4.3326976084696947, -1.5873023915303046},
    {-4.8099999999999996, 0.25666666666666632, 9.6622325916211813e-08, -5.6734788809929295, -3.9465211190070697},
    {-6.2999999999999989, 0.49486249493054996, 2.787820732230947e-06, -7.9648181040311732, -4.6351818959688247},
    {2.9599999999999995, 0.40803049994931606, 0.00028762436013927267, 1.5873023915303046, 4.3326976084696947},
    {-1.8500000000000001, 0.63302624133776775, 0.10178114295298166, -3.9796290539331047, 0.27962905393310455},
    {-3.3399999999999999, 0.5397941994665908, 0.00096756591211891695, -5.1559774986567017, -1.5240225013432975},
    {4.8099999999999996, 0.25666666666666632, 9.6622325916211813e-08, 3.9465211190070697, 5.6734788809929295},
    {1.8500000000000001, 0.63302624133776775, 0.10178114295298166, -0.27962905393310455, 3.9796290539331047},
    {-1.4899999999999998, 0.63533892967104955, 0.26187947645481863, -3.6274094079620953, 0.64740940796209578},
    {6.2999999999999989, 0.49486249493054996, 2.787820732230947e-06, 4.6351818959688247, 7.9648181040311732},
    {3.3399999999999999, 0.5397941994665908, 0.00096756591211891695, 1.5240225013432975, 5.1559774986567017},
    {1.4899999999999998, 0.63533892967104955, 0.26187947645481863, -0.64740940796209578, 3.6274094079620953},
};
// t.test(y_j): estimate, stderr, conf.int, and sd(y_j).
const struct {
    double mean, se, low, high, sd;
} kMeansA[4] = {
    {46.590000000000003, 1.7036203280726083, 42.73614307216193, 50.443856927838084, 5.3873205048727346},
    {49.549999999999997, 1.5892171378106619, 45.954941068459952, 53.145058931540056, 5.0255458520553882},
    {51.399999999999999, 1.8894443627691182, 47.12577990105315, 55.674220098946847, 5.9749476985158614},
    {52.890000000000001, 1.8234552061646288, 48.765057744333014, 57.014942255666995, 5.766271662772132},
};
// t.test(Y %*% coef) for -3 -1 1 3, 1 -1 -1 1, -1 3 -3 1: t and P (df 9).
const double kTrendT[3] = {14.798585574767085, -2.7692068832703058, 0.35394469393421935};
const double kTrendP[3] = {1.2685719660642747e-07, 0.021781736489445931, 0.73153071487735932};

TEST_F(RepeatedMeasuresAnovaRun, TheReportOfSheetAEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    const CapturedPage& page = Line(kLineA);
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Number of subjects"), u"10");
    EXPECT_EQ(p.ValueOf(u"Greenhouse-Geisser"), F3(kGG));
    EXPECT_EQ(p.ValueOf(u"Huynh-Feldt"), F3(kHF));
    // aov: SS 220.96475, 35.39275; df 3, 27; MS; F 56.188986444964101;
    // P 9.7821905182846435e-12; car: P[GG] 2.5846546560949135e-08, P[HF]
    // 4.5541212601530174e-10.
    const auto factor = RowLines(page, "Between the variables");
    ASSERT_EQ(factor.size(), 7u) << page.html;
    EXPECT_EQ(factor[1], (std::vector<std::u16string>{u"None", u"Greenhouse\u2011Geisser", u"Huynh-Feldt"}));
    const double ss = 220.96475000000024, ms = 73.65491666666675;
    EXPECT_EQ(factor[2], (std::vector<std::u16string>{F3(ss), F3(ss), F3(ss)}));
    EXPECT_EQ(factor[3], (std::vector<std::u16string>{u"3", F3(3 * kGG), F3(3 * kHF)}));
    EXPECT_EQ(factor[4], (std::vector<std::u16string>{F3(ms), F3(ms / kGG), F3(ms / kHF)}));
    const std::u16string f = Fmt(56.188986444964101, 2);
    EXPECT_EQ(factor[5], (std::vector<std::u16string>{f, f, f}));
    EXPECT_EQ(factor[6], (std::vector<std::u16string>{PValueCell(false, 9.7821905182846435e-12, 3),
                                                      PValueCell(false, 2.5846546560949135e-08, 3),
                                                      PValueCell(false, 4.5541212601530174e-10, 3)}));
    EXPECT_NE(page.html.find("background-color:#CCFFCC'>"), std::string::npos);
    const auto residual = RowLines(page, "Residual");
    ASSERT_EQ(residual.size(), 7u);
    const double rss = 35.392749999999985, rms = 1.3108425925925919;
    EXPECT_EQ(residual[2], (std::vector<std::u16string>{F3(rss), F3(rss), F3(rss)}));
    EXPECT_EQ(residual[3], (std::vector<std::u16string>{u"27", F3(27 * kGG), F3(27 * kHF)}));
    EXPECT_EQ(residual[4], (std::vector<std::u16string>{F3(rms), F3(rms / kGG), F3(rms / kHF)}));
    EXPECT_EQ(residual[5], (std::vector<std::u16string>{u""}));
    EXPECT_EQ(residual[6], (std::vector<std::u16string>{u""}));
    // The trends.
    const char16_t* trends[3] = {u"Linear", u"Quadratic", u"Cubic"};
    for (int t = 0; t < 3; ++t) {
        const auto* row = p.FindRow(trends[t]);
        ASSERT_NE(row, nullptr) << t;
        EXPECT_EQ(*row, (std::vector<std::u16string>{trends[t], Fmt(kTrendT[t], 4), u"9",
                                                     PValueCell(true, kTrendP[t], 4)}));
    }
    // The means: the rows of the means table are the first of each name.
    const char16_t* names[4] = {u"A", u"B", u"C", u"D"};
    for (int v = 0; v < 4; ++v) {
        const auto* row = p.FindRow(names[v]);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->size(), 5u);
        EXPECT_EQ(std::vector<std::u16string>(row->begin(), row->begin() + 4),
                  (std::vector<std::u16string>{names[v], Fmt(kMeansA[v].mean), Fmt(kMeansA[v].se),
                                               Interval(kMeansA[v].low, kMeansA[v].high)}));
        EXPECT_EQ((*row)[4].rfind(u"drawbar(", 0), 0u);
    }
    // The pairs, each twice: P x 6 capped at 1, the interval with
    // qt(1 - 0.025/6, 9).
    const auto pairs = PairRows(p);
    ASSERT_EQ(pairs.size(), 12u);
    for (size_t r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        const size_t i = r / 3, k = r % 3, j = k < i ? k : k + 1;
        EXPECT_EQ(pairs[r][0], k == 0 ? std::u16string(names[i]) : u"");
        EXPECT_EQ(pairs[r][2], names[j]);
        EXPECT_EQ(pairs[r][3], F3(kPairsA[r].diff));
        EXPECT_EQ(pairs[r][4], F3(kPairsA[r].se));
        EXPECT_EQ(pairs[r][5], AsCell(PValueText(false, false, kPairsA[r].p, 4)));
        EXPECT_EQ(pairs[r][6], Interval(kPairsA[r].low, kPairsA[r].high, 3));
    }
    EXPECT_TRUE(Has(page, "Bonferroni corrected."));
    EXPECT_TRUE(p.HasLink(u"cmd:MULTVARPLOT"));
    EXPECT_FALSE(p.HasLink(u"cmd:CLUSTMULTVARPLOT"));
    // The link draws the multiple variables graph of the four variables.
    RunCapture linked;
    QvAnswerDialog(IDD_MULTI_VARIABLES_GRAPH);
    QvAnswerPress(IDOK);
    harness().CaptureAction([&] { ClickPageLink(page, u"cmd:MULTVARPLOT"); }, linked);
    QvClearDialogAnswers();
    EXPECT_EQ(linked.graphs.size(), 1u);
    // The block at its offsets.
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, 390u);
    ASSERT_EQ(page.blob.size(), 33112u);
    for (int v = 0; v < 4; ++v) EXPECT_EQ(page.blob[6336 + 528 * v], 'A' + v);
    EXPECT_EQ(page.blob[6336 + 528 * 4], 0);
    EXPECT_EQ(page.blob[0], 0);
    EXPECT_EQ(page.blob[528], 0);
    EXPECT_EQ(page.blob[33092], 0);
    EXPECT_EQ(page.blob[33105], 1);
    EXPECT_EQ(std::u16string(page.item->name), u"A, B, C, D");
}

struct Computed {
    RepeatedMeasuresAnovaParameters p;
    bool ok = false;
};

std::unique_ptr<Computed> Compute(std::vector<std::u16string> names, const std::u16string& grouping = u"")
{
    auto c = std::make_unique<Computed>();
    std::memset(&c->p, 0, sizeof c->p);
    for (size_t v = 0; v < names.size(); ++v)
        std::memcpy(c->p.variableNames[v], names[v].c_str(), (names[v].size() + 1) * 2);
    std::memcpy(c->p.grouping, grouping.c_str(), (grouping.size() + 1) * 2);
    c->ok = ComputeRepeatedMeasuresAnova(c->p);
    EndLongOperation();
    return c;
}

double TrendT(const RepeatedMeasuresAnovaParameters& p, int t)
{
    const double n = p.subjects;
    return p.trends[t].sum / n / (std::sqrt(p.trends[t].ss / (n - 1)) / std::sqrt(n));
}

// The values left in the record equal R's at 1e-10 relative; the same
// sheet plus 10^8, whose squares cancel every digit of a spread formed from
// raw sums, gives the same SDs, epsilons, trend t and pair P to 1e-6.
TEST_F(RepeatedMeasuresAnovaRun, TheRecordHoldsRsValuesAlsoForLargeValues)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    const auto rel = [](double x, double r, double tolerance) { EXPECT_NEAR(x, r, tolerance * std::fabs(r)); };
    const auto a = Compute({u"A", u"B", u"C", u"D"});
    ASSERT_TRUE(a->ok);
    const RepeatedMeasuresAnovaParameters& p = a->p;
    EXPECT_EQ(p.subjects, 10);
    EXPECT_EQ(p.m, 4);
    // aov: SS subjects, factor, residual; sum((Y - mean(Y))^2)
    rel(p.ssSubjects, 1073.6702500000004, 1e-10);
    rel(p.ssFactor, 220.96475000000024, 1e-10);
    rel(p.ssResidual, 35.392749999999985, 1e-10);
    rel(p.ssTotal, 1330.02775, 1e-10);
    rel(p.epsilonGG, kGG, 1e-10);
    rel(p.epsilonHF, kHF, 1e-10);
    for (int v = 0; v < 4; ++v) {
        rel(p.variables[v].mean, kMeansA[v].mean, 1e-10);
        rel(p.variables[v].sd, kMeansA[v].sd, 1e-10);
        rel(p.variables[v].se, kMeansA[v].se, 1e-10);
    }
    for (int t = 0; t < 3; ++t) rel(TrendT(p, t), kTrendT[t], 1e-10);

    const auto big = Compute({u"A8", u"B8", u"C8", u"D8"});
    ASSERT_TRUE(big->ok);
    const RepeatedMeasuresAnovaParameters& q = big->p;
    rel(q.epsilonGG, kGG, 1e-6);
    rel(q.epsilonHF, kHF, 1e-6);
    rel(q.ssResidual, 35.392749999999985, 1e-6);
    for (int v = 0; v < 4; ++v) rel(q.variables[v].sd, kMeansA[v].sd, 1e-6);
    for (int t = 0; t < 3; ++t) rel(TrendT(q, t), kTrendT[t], 1e-6);
    // Pair (0, 1) .. (2, 3): t.test(y_i, y_j, paired = TRUE)$p.value x 6.
    const int order[6] = {0, 1, 2, 4, 5, 8};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        for (const RepeatedMeasuresAnovaParameters* r : {&p, &q}) {
            const double n = r->subjects;
            const double se = std::sqrt(r->pairs[k].ss / (n - 1)) / std::sqrt(n);
            double prob = 0.0;
            TTwoSidedProbability(9, r->pairs[k].sum / n / se, prob);
            rel(se, kPairsA[order[k]].se, r == &p ? 1e-10 : 1e-6);
            rel(prob * 6, kPairsA[order[k]].p, r == &p ? 1e-9 : 1e-6);
        }
    }
    FreeRepeatedMeasuresAnovaRecords(a->p);
    FreeRepeatedMeasuresAnovaRecords(big->p);
}

TEST_F(RepeatedMeasuresAnovaRun, LogFilterMissingValuesAndSlotGapsEqualR)
{
    // Sheet A below a row with B missing and rows the filter G=1 leaves out.
    std::vector<double> g(10, 1.0), a = kA, b = kB, c = kC, d = kD;
    g.insert(g.begin(), {1.0, 0.0, 0.0});
    for (auto* v : {&a, &b, &c, &d}) v->insert(v->begin(), {7.0, 90.0, 3.5});
    b[0] = kMissingReal;
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", a), NumberColumn(u"B", b), NumberColumn(u"C", c),
                                          NumberColumn(u"D", d), NumberColumn(u"G", g)}));
    {
        const CapturedPage& page = Line(With(kLineA, {{u"FILTER", u"G=1"}}));
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(page.parsed.ValueOf(u"Number of subjects"), u"10");
        EXPECT_EQ(page.parsed.ValueOf(u"Greenhouse-Geisser"), F3(kGG));
        EXPECT_EQ(RowLines(page, "Between the variables")[5][0], Fmt(56.188986444964101, 2));
        EXPECT_EQ(page.blob[0], 'G');
        EXPECT_EQ(std::u16string(page.item->name), u"A, B, C, D; G=1") << Utf8(page.item->name);
        harness().CloseResultsWindows();
    }
    // log10(Y): aov F 56.257681993460515; 10^ of t.test(log10(y_j)).
    {
        const CapturedPage& page = Line(With(kLineA, {{u"FILTER", u"G=1"}, {u"LOG", u"1"}}));
        ASSERT_NE(page.window, nullptr);
        EXPECT_TRUE(Has(page, "Repeated measures analysis of variance of the base-10 logarithms"));
        EXPECT_EQ(RowLines(page, "Between the variables")[5][0], Fmt(56.257681993460515, 2));
        EXPECT_EQ(page.parsed.ValueOf(u"Greenhouse-Geisser"), F3(0.60686861272127934));
        const auto& row = *page.parsed.FindRow(u"A");
        ASSERT_EQ(row.size(), 4u);
        EXPECT_EQ(row[1], Fmt(46.308093463025713));
        EXPECT_EQ(row[2], Interval(42.607586550673574, 50.329992702823574));
        EXPECT_TRUE(Has(page, "Geometric&nbsp;mean"));
        EXPECT_TRUE(Has(page, "Ratio&nbsp;of&nbsp;geometric&nbsp;means"));
        const auto pairs = PairRows(page.parsed);
        ASSERT_EQ(pairs.size(), 12u);
        EXPECT_EQ(pairs[0], (std::vector<std::u16string>{u"A", u"-", u"B", F3(0.93897215987850413),
                                                         AsCell(PValueText(false, false, 0.00064734370973466198)),
                                                         Interval(0.9089902116809041, 0.96994302655528275, 3)}));
        EXPECT_EQ(page.blob[33092], 1);
        harness().CloseResultsWindows();
    }
    // Slots 1, 3 and 5: A, B, C in that order (R's sheet A, A B C), the
    // block holding them compacted; no cubic row for three levels.
    {
        const CapturedPage& page = Line(With(Variables({u"A", u"", u"B", u"", u"C"}), {{u"FILTER", u"G=1"}}));
        ASSERT_NE(page.window, nullptr);
        EXPECT_EQ(RowLines(page, "Between the variables")[5][0], Fmt(55.790269928744529, 2));
        EXPECT_EQ(page.parsed.ValueOf(u"Greenhouse-Geisser"), F3(0.53084971806915338));
        EXPECT_EQ(page.parsed.ValueOf(u"Huynh-Feldt"), F3(0.54274805369621926));
        ASSERT_NE(page.parsed.FindRow(u"Quadratic"), nullptr);
        EXPECT_EQ((*page.parsed.FindRow(u"Quadratic"))[1], Fmt(-1.0738081193271745, 4));
        EXPECT_EQ(page.parsed.FindRow(u"Cubic"), nullptr);
        EXPECT_EQ(PairRows(page.parsed).size(), 6u);
        // 0.050890571476490828 = 3 x the raw P: not highlighted.
        EXPECT_EQ(PairRows(page.parsed)[3][5], AsCell(PValueText(false, false, 0.050890571476490828)));
        EXPECT_EQ(page.blob[6336], 'A');
        EXPECT_EQ(page.blob[6336 + 528], 'B');
        EXPECT_EQ(page.blob[6336 + 1056], 'C');
        EXPECT_EQ(page.blob[6336 + 1584], 0);
        EXPECT_EQ(page.blob[6336 + 2112], 0);
        harness().CloseResultsWindows();
    }
}

// The edge cases, one small sheet each.
TEST_F(RepeatedMeasuresAnovaRun, EdgeCases)
{
    // Sheet E (R): HF 0.78036591398660948; sheet F: HF 1.0007894642408528
    // shown as 1; sheet A, A and B: GG 1 for two levels.
    const std::vector<Column> sheetE = {NumberColumn(u"A", {3.1, 4.5, 2.2, 5.0, 3.8, 4.1}),
                                        NumberColumn(u"B", {3.9, 5.1, 2.0, 6.2, 4.4, 4.3}),
                                        NumberColumn(u"C", {4.2, 5.9, 3.1, 6.0, 5.2, 5.5})};
    const std::vector<Column> sheetF = {
        NumberColumn(u"A", {1.0, 2.0, 3.0, 4.5}), NumberColumn(u"B", {2.0, 2.5, 5.0, 4.0}),
        NumberColumn(u"C", {1.5, 4.0, 3.5, 6.0}), NumberColumn(u"D", {3.0, 3.0, 4.0, 8.0})};
    const std::vector<Column> two = {NumberColumn(u"A", {1, 2}), NumberColumn(u"B", {2, 5}),
                                     NumberColumn(u"C", {4, 4})};
    const std::vector<Column> one = {NumberColumn(u"A", {1}), NumberColumn(u"B", {2})};
    // C - A = 2 for every subject: the linear score has no spread.
    const std::vector<Column> linear = {NumberColumn(u"A", {1, 2, 3, 4}), NumberColumn(u"B", {2, 2, 5, 3}),
                                        NumberColumn(u"C", {3, 4, 5, 6})};
    const std::vector<Column> equal = {NumberColumn(u"A", {3, 3, 3}), NumberColumn(u"B", {3, 3, 3})};
    const struct {
        const char* name;
        std::vector<Column> sheet;
        std::vector<Parameter> line;
        const char* text;    // a text the page holds
        const char16_t* gg;  // the sphericity cells, or none for no table
        const char16_t* hf;
        std::vector<std::u16string> hfLines; // of the factor's row, when given
        size_t pairs;
    } cases[] = {
        {"two levels", SheetA(), Variables({u"A", u"B"}), "Linear", u"1.000", u"1.000", {}, 2},
        {"three levels", sheetE, Variables({u"A", u"B", u"C"}), "Quadratic", u"0.648", u"0.780", {}, 6},
        {"Huynh-Feldt above 1", sheetF, Variables({u"A", u"B", u"C", u"D"}), "Cubic", u"0.524", u"1.000",
         {u"Huynh-Feldt"}, 12},
        // Two subjects: HF is 0/0, an empty cell and no Huynh-Feldt lines.
        {"two subjects", two, Variables({u"A", u"B", u"C"}), "Linear", u"0.500", u"", {u"Huynh-Feldt"}, 6},
        {"the same linear score", linear, Variables({u"A", u"B", u"C"}), "Quadratic", nullptr, nullptr, {}, 6},
        {"one subject", one, Variables({u"A", u"B"}), "fewer than 2 subjects", nullptr, nullptr, {}, 0},
        {"all equal", equal, Variables({u"A", u"B"}), "at least two values that are not all equal", nullptr,
         nullptr, {}, 0},
        {"one variable", SheetA(), Variables({u"A"}), "at least two values that are not all equal", nullptr,
         nullptr, {}, 0},
        {"none", SheetA(), {{u"FILTER", u"A>0"}}, "at least two values that are not all equal", nullptr, nullptr,
         {}, 0},
        {"a variable that does not compile", SheetA(), Variables({u"A", u"B+"}), "fewer than 2 subjects", nullptr,
         nullptr, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        const CapturedPage& page = Line(c.line);
        ASSERT_NE(page.window, nullptr);
        EXPECT_TRUE(Has(page, c.text)) << page.parsed.CellsText();
        if (std::string(c.name) == "the same linear score") {
            ASSERT_NE(page.parsed.FindRow(u"Linear"), nullptr);
            EXPECT_EQ(*page.parsed.FindRow(u"Linear"), (std::vector<std::u16string>{u"Linear", u"", u"", u""}));
        } else if (c.gg == nullptr) {
            EXPECT_FALSE(Has(page, "Sphericity"));
            EXPECT_TRUE(page.item.has_value());
        } else {
            EXPECT_EQ(page.parsed.ValueOf(u"Greenhouse-Geisser"), c.gg);
            ASSERT_NE(page.parsed.FindRow(u"Huynh-Feldt"), nullptr);
            EXPECT_EQ((*page.parsed.FindRow(u"Huynh-Feldt")).size(), 2u);
            EXPECT_EQ(page.parsed.ValueOf(u"Huynh-Feldt"), c.hf);
        }
        EXPECT_EQ(PairRows(page.parsed).size(), c.pairs);
        if (std::string(c.name) == "two levels") {
            // One pair twice, opposite differences, equal P (K = 1).
            const auto pairs = PairRows(page.parsed);
            EXPECT_EQ(pairs[0][3], F3(-2.9599999999999995));
            EXPECT_EQ(pairs[1][3], F3(2.9599999999999995));
            EXPECT_EQ(pairs[0][5], pairs[1][5]);
            EXPECT_EQ(pairs[0][5], AsCell(PValueText(false, false, 4.7937393356545441e-05)));
            EXPECT_EQ(page.parsed.FindRow(u"Quadratic"), nullptr);
        }
        if (std::string(c.name) == "Huynh-Feldt above 1") {
            // The HF line of P is the uncorrected one (P[HF] 0.12984529015392801).
            const auto factor = RowLines(page, "Between the variables");
            ASSERT_EQ(factor.size(), 7u);
            EXPECT_EQ(factor[6][2], PValueCell(false, 0.12984529015392801, 3));
            EXPECT_EQ(factor[6][1], PValueCell(false, 0.18564184012564347, 3));
            EXPECT_EQ(factor[3][2], F3(3.0));
        }
        if (std::string(c.name) == "two subjects") {
            const auto factor = RowLines(page, "Between the variables");
            ASSERT_EQ(factor.size(), 7u);
            for (size_t cell = 2; cell < 7; ++cell) EXPECT_EQ(factor[cell][2], u"") << cell;
        }
        if (std::string(c.name) == "one subject") {
            EXPECT_EQ(page.parsed.ValueOf(u"Number of subjects"), u"1");
            // Width 300 where the full page takes 700 (53em).
            EXPECT_TRUE(Has(page, "style='width: 23em; '"));
            EXPECT_FALSE(Has(page, "53em"));
        }
        harness().CloseResultsWindows();
    }
}

TEST_F(RepeatedMeasuresAnovaRun, BadInputGivesItsPage)
{
    // Group values "b", " B " and "b" form one group labelled "b"; an
    // empty group text leaves its row out.
    {
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", {1, 2, 3, 4, 9}), NumberColumn(u"B", {2, 5, 4, 4, 9}),
                                              TextColumn(u"G", {u"b", u" B ", u"a", u"b", u"  "})}));
        const CapturedPage& page = Line(With(Variables({u"A", u"B"}), {{u"FACTOR", u"G"}}));
        ASSERT_NE(page.window, nullptr);
        EXPECT_FALSE(Has(page, "not available yet"));
        EXPECT_EQ(page.parsed.ValueOf(u"Number of subjects"), u"4");
        EXPECT_EQ(page.parsed.ValueOf(u"a"), u"1");
        EXPECT_EQ(page.parsed.ValueOf(u"b"), u"3");
        EXPECT_EQ(page.parsed.ValueOf(u"Total"), u"4");
        EXPECT_TRUE(Has(page, "Sphericity"));
        EXPECT_EQ(page.blob[528], 'G');
        EXPECT_EQ(std::u16string(page.item->name), u"G - A, B");
        harness().CloseResultsWindows();
    }
    // A 33rd group: the message page, no analysis.
    {
        std::vector<double> a, g;
        for (int i = 0; i < 40; ++i) {
            a.push_back(i);
            g.push_back(i);
        }
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", a), NumberColumn(u"B", a), NumberColumn(u"G", g)}));
        const CapturedPage& page = Line(With(Variables({u"A", u"B"}), {{u"FACTOR", u"G"}}));
        ASSERT_NE(page.window, nullptr);
        EXPECT_TRUE(Has(page, "32")) << page.parsed.CellsText();
        EXPECT_FALSE(Has(page, "Number of subjects"));
        EXPECT_FALSE(page.item.has_value());
        harness().CloseResultsWindows();
    }
    // The logarithm of 0 names the variable and its row.
    {
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", {1, 2, 3, 4}), NumberColumn(u"Bee", {2, 5, 0, 4})}));
        const CapturedPage& page = Line(With(Variables({u"A", u"Bee"}), {{u"LOG", u"1"}}));
        ASSERT_NE(page.window, nullptr);
        EXPECT_TRUE(Has(page, "Bee")) << page.parsed.CellsText();
        EXPECT_NE(page.parsed.CellsText().find("3"), std::string::npos);
        EXPECT_FALSE(Has(page, "Number of subjects"));
        EXPECT_FALSE(page.item.has_value());
        harness().CloseResultsWindows();
    }
}

// Each bar calls drawbar with its canvas, the width 160 and the low end,
// the mean and the high end in thousandths of the span from 0 to the
// largest limit (sheet A's limits are all positive); a second report goes
// on with the numbering.
TEST_F(RepeatedMeasuresAnovaRun, TheBarsDrawAndTheirNumberingGoesOn)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    const int first = NextRepeatedMeasuresCanvasNumber();
    const CapturedPage& page = Line(kLineA);
    ASSERT_NE(page.window, nullptr);
    const std::vector<Bar> bars = BarsOf(page.html);
    ASSERT_EQ(bars.size(), 4u);
    const double span = kMeansA[3].high;
    const auto at = [&](double x) { return static_cast<int>(0.49 + 1000 * x / span); };
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(bars[v].id, first + v);
        EXPECT_EQ(bars[v].width, 160);
        EXPECT_EQ(bars[v].low, at(kMeansA[v].low));
        EXPECT_EQ(bars[v].mean, at(kMeansA[v].mean));
        EXPECT_EQ(bars[v].high, at(kMeansA[v].high));
        EXPECT_NE(page.html.find("<canvas id='myCanvas" + std::to_string(first + v) + "' width='161' height='11'"),
                  std::string::npos);
    }
    EXPECT_EQ(bars[3].high, 1000);
    // The page's head defines the function every bar calls.
    EXPECT_NE(page.html.find("function drawbar(id,w,l,m,h)"), std::string::npos);
    EXPECT_LT(page.html.find("function drawbar"), page.html.find("</head>"));
    harness().CloseResultsWindows();
    const CapturedPage& second = Line(kLineA);
    const std::vector<Bar> more = BarsOf(second.html);
    ASSERT_EQ(more.size(), 4u);
    EXPECT_EQ(more[0].id, first + 4);
}

TEST_F(RepeatedMeasuresAnovaRun, FromTheMenuAndReRunFromTheBlock)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_REPEATED_MEASURES_ANALYSIS_OF_VARIANCE, IDD_MULTI_REPEATED_ANOVA, menu,
                             [&](HWND dialog) {
                                 for (int v = 0; v < 4; ++v) {
                                     const char16_t name[2] = {static_cast<char16_t>(u'A' + v), 0};
                                     SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + v, name);
                                 }
                             });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    const CapturedPage& page = *menu.LastPage();
    EXPECT_EQ(page.parsed.ValueOf(u"Greenhouse-Geisser"), F3(kGG));
    EXPECT_TRUE(LastRepeatedMeasuresAnovaDialogConfirmed());
    ASSERT_TRUE(page.item.has_value());
    const SavedAnalysis item = *page.item;
    harness().CloseResultsWindows();

    // A block made byte by byte: C and D in slots 2 and 7, the log flag.
    std::vector<uint8_t> blob(33112, 0);
    blob[6336 + 528 * 2] = 'C';
    blob[6336 + 528 * 7] = 'D';
    blob[33092] = 1;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    const CapturedPage& again = *rerun.LastPage();
    EXPECT_TRUE(Has(again, "of the base-10 logarithms"));
    const auto pairs = PairRows(again.parsed);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0][0], u"C");
    EXPECT_EQ(pairs[0][2], u"D");
    // 10^mean(log10(C) - log10(D)), the ratio of the geometric means.
    EXPECT_EQ(pairs[0][3], F3(0.97096479831953741));
}

// Every poll of a run is made before its page begins: Esc at any gives no
// report.
TEST_F(RepeatedMeasuresAnovaRun, EscDuringReadingGivesNoReport)
{
    std::vector<double> a, b, c;
    for (int32_t i = 0; i < 30000; ++i) {
        a.push_back((i * 37) % 101);
        b.push_back((i * 53) % 97);
        c.push_back((i * 17) % 89);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", a), NumberColumn(u"B", b), NumberColumn(u"C", c)}));
    const std::vector<Parameter> line = Variables({u"A", u"B", u"C"});
    const int32_t polls = harness().CountLinePolls(u"REPEATED", line);
    ASSERT_GT(polls, 10);
    ExpectEscStopsAtPolls(u"REPEATED", line, polls, PollsToStopAt(polls));
    ExpectEscBeforeTheEntryStopsIt(u"REPEATED", line);
}

// --- the design with a grouping variable ------------------------------------

// Sheet G of tests/app/procedures/anova/r/repeated_measures_groups.R:
// twelve subjects in three unequal groups met as B, A, C, four variables.
std::vector<Column> SheetG(double shift = 0.0)
{
    const std::vector<std::u16string> g = {u"B", u"A", u"C", u"B", u"C", u"A", u"B", u"C", u"C", u"A", u"B", u"C"};
    const std::vector<double> y1 = {12.1, 10.4, 15.2, 11.8, 14.0, 9.9, 13.5, 16.1, 15.5, 10.8, 12.7, 14.9};
    const std::vector<double> y2 = {13.0, 11.2, 15.9, 12.9, 14.8, 10.1, 14.1, 17.3, 15.8, 11.9, 13.3, 15.1};
    const std::vector<double> y3 = {14.2, 11.0, 17.1, 13.4, 15.9, 11.3, 15.0, 18.2, 17.7, 12.0, 14.6, 16.8};
    const std::vector<double> y4 = {13.8, 12.5, 18.0, 14.1, 16.2, 11.6, 15.7, 19.4, 17.9, 13.2, 14.2, 17.5};
    return {TextColumn(u"G", g), NumberColumn(u"Y1", Plus(y1, shift)), NumberColumn(u"Y2", Plus(y2, shift)),
            NumberColumn(u"Y3", Plus(y3, shift)), NumberColumn(u"Y4", Plus(y4, shift))};
}

// Sheet H: two groups (numbers 1 and 2) of four, three variables.
std::vector<Column> SheetH()
{
    return {NumberColumn(u"H", {1, 2, 1, 2, 2, 1, 1, 2}),
            NumberColumn(u"H1", {5.1, 6.3, 4.8, 7.0, 6.1, 5.5, 4.9, 6.8}),
            NumberColumn(u"H2", {5.9, 7.1, 5.5, 7.2, 7.4, 6.0, 5.8, 7.7}),
            NumberColumn(u"H3", {6.2, 8.4, 6.0, 8.9, 8.1, 6.1, 6.6, 9.3})};
}

const std::vector<Parameter> kLineG = With(Variables({u"Y1", u"Y2", u"Y3", u"Y4"}), {{u"FACTOR", u"G"}});

// The sums of squares of one grouped record and the epsilons, as R gave
// them: summary(car::Anova(lm(Y ~ group, contrasts = list(group =
// contr.sum)), idata = data.frame(time = factor(1:m)), idesign = ~time,
// type = 3), multivariate = FALSE) for SS, error SS and the epsilons;
// sum((Y - mean(Y))^2) for the total; the residual of the full effect-coded
// model in the long layout (lm.fit on model.matrix(~ group * time)).
struct GroupedSums {
    double groups, subjectsWithinGroups, factor, interaction, withinError, total, full, gg, hf;
};

void ExpectGroupedSums(const RepeatedMeasuresAnovaParameters& p, const GroupedSums& r, double tolerance)
{
    const auto rel = [&](double x, double expected) { EXPECT_NEAR(x, expected, tolerance * std::fabs(expected)); };
    rel(p.ssSubjects, r.groups);
    rel(p.ssSubjectsWithinGroups, r.subjectsWithinGroups);
    rel(p.ssFactor, r.factor);
    rel(p.ssInteraction, r.interaction);
    rel(p.ssWithinError, r.withinError);
    rel(p.ssTotal, r.total);
    rel(p.ssFullResidual, r.full);
    rel(p.epsilonGG, r.gg);
    rel(p.epsilonHF, std::min(r.hf, 1.0));
}

// Sheet G: car's SS; lm.fit's RSS(full) 24.523666666666617.
constexpr GroupedSums kSumsG = {206.54866666666661, 22.237999999999964, 32.934971631205684, 2.0426666666666717,
                                2.2856666666666738, 269.79666666666662, 24.523666666666617, 0.6072576894410413,
                                0.75309826217501497};
// Sheet G, Y1 and Y2 (two levels: the epsilons 1).
constexpr GroupedSums kSumsG2 = {87.422249999999991, 10.162333333333322, 2.9231489361702092, 0.028583333333333478,
                                 0.62600000000000078, 101.24958333333335, 10.788333333333334, 1.0, 1.0};
// Sheet H (balanced; HF 1.4631072658632382 shown as 1).
constexpr GroupedSums kSumsH = {19.983750000000015, 1.4225000000000005, 10.742499999999978, 1.1775000000000013,
                                0.80000000000000093, 34.126250000000006, 2.2225000000000019, 0.98513321104683205,
                                1.4631072658632382};

// The closed forms of the three effects equal the model comparison in the
// long layout (the drops in R's lm.fit residual sums of squares when each
// effect's contr.sum columns are left out) on unequal groups; values large
// against their spread (sheet G + 10^8) keep their digits; in the balanced
// sheet H the five sums of squares add up to the total, as aov gives them.
TEST_F(RepeatedMeasuresAnovaRun, TheGroupedRecordHoldsRsValues)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetG()));
    {
        const auto c = Compute({u"Y1", u"Y2", u"Y3", u"Y4"}, u"G");
        ASSERT_TRUE(c->ok);
        EXPECT_EQ(c->p.g, 3);
        ExpectGroupedSums(c->p, kSumsG, 1e-10);
        // lm.fit drops: 206.54866666666658, 32.934971631205528, 2.042666666666662.
        EXPECT_NEAR(c->p.ssSubjects, 206.54866666666658, 1e-10 * 206.5);
        EXPECT_NEAR(c->p.ssFactor, 32.934971631205528, 1e-10 * 32.9);
        EXPECT_NEAR(c->p.ssInteraction, 2.042666666666662, 1e-10 * 2.04);
        FreeRepeatedMeasuresAnovaRecords(c->p);
    }
    {
        const auto c = Compute({u"Y1", u"", u"Y2"}, u"G");
        ASSERT_TRUE(c->ok);
        ExpectGroupedSums(c->p, kSumsG2, 1e-10);
        FreeRepeatedMeasuresAnovaRecords(c->p);
    }
    ASSERT_TRUE(harness().BuildWorksheet(SheetG(1e8)));
    {
        const auto c = Compute({u"Y1", u"Y2", u"Y3", u"Y4"}, u"G");
        ASSERT_TRUE(c->ok);
        ExpectGroupedSums(c->p, kSumsG, 1e-6);
        FreeRepeatedMeasuresAnovaRecords(c->p);
    }
    ASSERT_TRUE(harness().BuildWorksheet(SheetH()));
    {
        const auto c = Compute({u"H1", u"H2", u"H3"}, u"H");
        ASSERT_TRUE(c->ok);
        const RepeatedMeasuresAnovaParameters& p = c->p;
        ExpectGroupedSums(p, kSumsH, 1e-10);
        // summary(aov(value ~ group * time + Error(subject/time))): the
        // five sums add up to 34.126249999999985.
        const double five =
            p.ssSubjects + p.ssSubjectsWithinGroups + p.ssFactor + p.ssInteraction + p.ssWithinError;
        EXPECT_NEAR(five, 34.126249999999985, 1e-10 * 34.1);
        EXPECT_NEAR(five, p.ssTotal, 1e-12 * p.ssTotal);
        FreeRepeatedMeasuresAnovaRecords(c->p);
    }
}

// Sheet L: 43,700 subjects x 24 variables (1,048,800 observations, more
// than a work vector's 1,048,576 rows of a single column) in 32 groups of
// unequal size (s mod 32): car::Anova type 3.
TEST_F(RepeatedMeasuresAnovaRun, ThirtyTwoGroupsOfTwentyFourVariablesAboveAMillionObservations)
{
    constexpr int32_t n = 43700, m = 24;
    std::vector<Column> sheet;
    std::vector<double> groups(n);
    for (int32_t s = 1; s <= n; ++s) groups[s - 1] = s % 32;
    sheet.push_back(NumberColumn(u"GL", groups));
    std::vector<std::u16string> names;
    for (int32_t v = 1; v <= m; ++v) {
        std::vector<double> values(n);
        for (int64_t s = 1; s <= n; ++s)
            values[s - 1] = static_cast<double>((s * 37 + v * 101 + (s * v * 13) % 89) % 997) / 8.0 +
                            static_cast<double>(((s % 32) * v) % 5);
        names.push_back(u"L" + FromUtf8(std::to_string(v)));
        sheet.push_back(NumberColumn(names.back(), values));
    }
    ASSERT_TRUE(harness().BuildWorksheet(sheet));
    const auto c = Compute(names, u"GL");
    ASSERT_TRUE(c->ok);
    EXPECT_EQ(c->p.subjects, n);
    EXPECT_EQ(c->p.g, 32);
    // The residual within the cells is the two error terms together.
    ExpectGroupedSums(c->p,
                      {768100.16180715733, 23735640.208959021, 559797.30279138556, 1020790.3031445857,
                       1333647541.0497973, 1359731883.8336568, 23735640.208959021 + 1333647541.0497973,
                       0.21334236970682535, 0.21336923977026714},
                      1e-10);
    FreeRepeatedMeasuresAnovaRecords(c->p);
}

TEST_F(RepeatedMeasuresAnovaRun, TheGroupedReportOfSheetGEqualsCar)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetG()));
    const CapturedPage& page = Line(kLineG);
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    EXPECT_EQ(p.ValueOf(u"Number of subjects"), u"12");
    // The levels in their order; the groups met as B, A, C listed A, B, C.
    EXPECT_TRUE(Has(page, "Levels of the within-subjects factor"));
    EXPECT_FALSE(Has(page, "Means of the variables"));
    ASSERT_NE(p.FindRow(u"Factor"), nullptr);
    for (const char16_t* name : {u"Y1", u"Y2", u"Y3", u"Y4"}) EXPECT_NE(p.FindRow(name), nullptr);
    const size_t a = page.html.find(">A<"), b = page.html.find(">B<"), c = page.html.find(">C<");
    ASSERT_NE(a, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(p.ValueOf(u"A"), u"3");
    EXPECT_EQ(p.ValueOf(u"B"), u"4");
    EXPECT_EQ(p.ValueOf(u"C"), u"5");
    EXPECT_EQ(p.ValueOf(u"Total"), u"12");
    EXPECT_EQ(p.ValueOf(u"Greenhouse-Geisser"), F3(kSumsG.gg));
    EXPECT_EQ(p.ValueOf(u"Huynh-Feldt"), F3(kSumsG.hf));
    EXPECT_TRUE(Has(page, "Test of between-subjects effects"));
    // car: group F 41.796429535030185, P 2.782867748913656e-05, df 2, 9.
    const auto groups = RowLines(page, "Groups (G)");
    ASSERT_EQ(groups.size(), 7u) << page.html;
    EXPECT_EQ(groups[1], (std::vector<std::u16string>{u""}));
    EXPECT_EQ(groups[2], (std::vector<std::u16string>{F3(kSumsG.groups)}));
    EXPECT_EQ(groups[3], (std::vector<std::u16string>{u"2"}));
    EXPECT_EQ(groups[4], (std::vector<std::u16string>{F3(kSumsG.groups / 2)}));
    EXPECT_EQ(groups[5], (std::vector<std::u16string>{Fmt(41.796429535030185, 2)}));
    EXPECT_EQ(groups[6], (std::vector<std::u16string>{PValueCell(false, 2.782867748913656e-05, 3)}));
    const auto between = RowLines(page, "Residual");
    ASSERT_EQ(between.size(), 7u);
    EXPECT_EQ(between[2], (std::vector<std::u16string>{F3(kSumsG.subjectsWithinGroups)}));
    EXPECT_EQ(between[3], (std::vector<std::u16string>{u"9"}));
    EXPECT_EQ(between[5], (std::vector<std::u16string>{u""}));
    // car: time F 129.68415255105012, P 3.8086691707970761e-16, P[GG]
    // 1.4322931797599378e-10, P[HF] 1.2052065888337697e-12; group:time F
    // 4.0215837829954761, P 0.0052634845575010502, 0.02069872298766267,
    // 0.012359115461136183; df 3 and 6 against 27.
    const double gg = kSumsG.gg, hf = kSumsG.hf;
    const struct {
        const char* label;
        double ss;
        int df;
        double f, p, pgg, phf;
    } effects[] = {
        {"Between the variables", kSumsG.factor, 3, 129.68415255105012, 3.8086691707970761e-16,
         1.4322931797599378e-10, 1.2052065888337697e-12},
        {"Groups x variables", kSumsG.interaction, 6, 4.0215837829954761, 0.0052634845575010502,
         0.02069872298766267, 0.012359115461136183},
    };
    for (const auto& e : effects) {
        SCOPED_TRACE(e.label);
        const auto row = RowLines(page, e.label);
        ASSERT_EQ(row.size(), 7u);
        const double ms = e.ss / e.df;
        EXPECT_EQ(row[2], (std::vector<std::u16string>{F3(e.ss), F3(e.ss), F3(e.ss)}));
        EXPECT_EQ(row[3], (std::vector<std::u16string>{FromUtf8(std::to_string(e.df)), F3(e.df * gg), F3(e.df * hf)}));
        EXPECT_EQ(row[4], (std::vector<std::u16string>{F3(ms), F3(ms / gg), F3(ms / hf)}));
        const std::u16string f = Fmt(e.f, 2);
        EXPECT_EQ(row[5], (std::vector<std::u16string>{f, f, f}));
        EXPECT_EQ(row[6], (std::vector<std::u16string>{PValueCell(false, e.p, 3), PValueCell(false, e.pgg, 3),
                                                        PValueCell(false, e.phf, 3)}));
    }
    const auto within = RowLines(page, "Residual", 1);
    ASSERT_EQ(within.size(), 7u);
    EXPECT_EQ(within[2][0], F3(kSumsG.withinError));
    EXPECT_EQ(within[3], (std::vector<std::u16string>{u"27", F3(27 * gg), F3(27 * hf)}));
    // No means, trends or pairs in the grouped design; both graph links.
    EXPECT_EQ(p.FindRow(u"Linear"), nullptr);
    EXPECT_TRUE(PairRows(p).empty());
    EXPECT_TRUE(p.HasLink(u"cmd:MULTVARPLOT"));
    EXPECT_TRUE(p.HasLink(u"cmd:CLUSTMULTVARPLOT"));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.blob[528], 'G');
    EXPECT_EQ(std::u16string(page.item->name), u"G - Y1, Y2, Y3, Y4");
}

// The labels of the groups table in page order: the rows between its
// header and its total.
std::vector<std::string> GroupsListed(const ParsedPage& page)
{
    std::vector<std::string> labels;
    for (const PageTable& table : page.tables) {
        if (table.rows.empty() || table.rows.back().empty() || table.rows.back()[0] != u"Total") continue;
        for (size_t r = 1; r + 1 < table.rows.size(); ++r) labels.push_back(Utf8(table.rows[r][0]));
    }
    return labels;
}

// The grouped design's edge cases and bad input, one small sheet each.
TEST_F(RepeatedMeasuresAnovaRun, GroupedEdgeCases)
{
    const std::vector<Column> oneGroup = {TextColumn(u"G", {u"x", u"X", u"x"}), NumberColumn(u"A", {1, 2, 4}),
                                          NumberColumn(u"B", {2, 5, 4})};
    const std::vector<Column> onePerGroup = {NumberColumn(u"G", {1, 2, 3}), NumberColumn(u"A", {1, 2, 4}),
                                             NumberColumn(u"B", {2, 5, 4})};
    const std::vector<Column> numbers = {NumberColumn(u"G", {10, 2, 1, 10, 2, 1}),
                                         NumberColumn(u"A", {1, 2, 4, 3, 5, 2}),
                                         NumberColumn(u"B", {2, 5, 4, 2, 7, 3})};
    const std::vector<Column> months = {TextColumn(u"G", {u"March", u"January", u"february", u"March", u"january",
                                                          u"February"}),
                                        NumberColumn(u"A", {1, 2, 4, 3, 5, 2}),
                                        NumberColumn(u"B", {2, 5, 4, 2, 7, 3})};
    const struct {
        const char* name;
        std::vector<Column> sheet;
        const char* text;                    // a text the page holds
        std::vector<std::string> order;      // the groups as listed
        bool analysis;
    } cases[] = {
        {"one group", oneGroup, "There are fewer than 2 groups.", {"x"}, false},
        {"one subject per group", onePerGroup, "at least two values that are not all equal", {"1", "2", "3"},
         false},
        {"numbers by value", numbers, "Sphericity", {"1", "2", "10"}, true},
        {"months in calendar order", months, "Sphericity", {"January", "february", "March"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        const CapturedPage& page = Line(With(Variables({u"A", u"B"}), {{u"FACTOR", u"G"}}));
        ASSERT_NE(page.window, nullptr);
        EXPECT_TRUE(Has(page, c.text)) << page.parsed.CellsText();
        EXPECT_EQ(GroupsListed(page.parsed), c.order) << page.parsed.CellsText();
        EXPECT_EQ(Has(page, "Test of within-subjects effects"), c.analysis);
        EXPECT_EQ(page.parsed.HasLink(u"cmd:CLUSTMULTVARPLOT"), c.analysis);
        // Fewer than 2 groups: the narrow page (300, 23em).
        EXPECT_EQ(Has(page, "style='width: 23em; '"), std::string(c.name) == "one group");
        harness().CloseResultsWindows();
    }
}

TEST_F(RepeatedMeasuresAnovaRun, GroupedFromTheMenuAndReRunFromTheBlock)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetG()));
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_REPEATED_MEASURES_ANALYSIS_OF_VARIANCE, IDD_MULTI_REPEATED_ANOVA, menu,
                             [&](HWND dialog) {
                                 SetDlgItemTextW(dialog, IDC_MULTI_MAIN, u"G");
                                 SetDlgItemTextW(dialog, IDC_MULTI_ROW_1, u"Y1");
                                 SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + 1, u"Y2");
                             });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    const CapturedPage& page = *menu.LastPage();
    EXPECT_EQ(page.parsed.ValueOf(u"A"), u"3");
    EXPECT_EQ(RowLines(page, "Groups (G)")[2][0], F3(kSumsG2.groups));
    ASSERT_TRUE(page.item.has_value());
    const SavedAnalysis item = *page.item;
    harness().CloseResultsWindows();

    // A block made byte by byte: the grouping G, Y3 and Y4 in slots 4 and 9.
    std::vector<uint8_t> blob(33112, 0);
    blob[528] = 'G';
    blob[6336 + 528 * 4] = 'Y';
    blob[6336 + 528 * 4 + 2] = '3';
    blob[6336 + 528 * 9] = 'Y';
    blob[6336 + 528 * 9 + 2] = '4';
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    const CapturedPage& again = *rerun.LastPage();
    EXPECT_EQ(again.parsed.ValueOf(u"C"), u"5");
    EXPECT_NE(again.parsed.FindRow(u"Y3"), nullptr);
    EXPECT_NE(again.parsed.FindRow(u"Y4"), nullptr);
    EXPECT_EQ(again.parsed.FindRow(u"Y1"), nullptr);
    EXPECT_TRUE(Has(again, "Groups&nbsp;x&nbsp;variables"));
}

// Esc while the grouped design's second pass runs gives no report either.
TEST_F(RepeatedMeasuresAnovaRun, EscInTheGroupedDesignGivesNoReport)
{
    std::vector<double> a, b, g;
    for (int32_t i = 0; i < 30000; ++i) {
        a.push_back((i * 37) % 101);
        b.push_back((i * 53) % 97);
        g.push_back(i % 3);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", a), NumberColumn(u"B", b), NumberColumn(u"G", g)}));
    const std::vector<Parameter> line = With(Variables({u"A", u"B"}), {{u"FACTOR", u"G"}});
    const int32_t polls = harness().CountLinePolls(u"REPEATED", line);
    ASSERT_GT(polls, 10);
    ExpectEscStopsAtPolls(u"REPEATED", line, polls, PollsToStopAt(polls));
}

} // namespace
