// Multiple regression run headless: the values its computation leaves in
// the record and the report cells against R's
// (tests/app/procedures/regression/r/multiple_regression.R), values large
// against their spread, the certified Longley values, the selection
// methods, automatic weights, the edge cases and bad input, the menu with
// its dialog, the re-run of both block layouts, the save links and Esc.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/framework/script_settings.h"
#include "app/statsupport/work_vectors.h"
#include "app/procedures/regression/multiple_regression.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/framework_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
using P = MultipleRegressionParameters;
namespace B = MultipleRegressionBlock;

// A relative bound: ExpectNear multiplies it by the size of the expected value. For the R2 of
// 0.9219 it allows a difference of about 9.2e-11, for the residual sum of squares of 162.46 about
// 1.6e-8.
constexpr double kTolerance = 1e-10;

// Sheet A of the R script: twenty cases, three variables, weights.
const std::vector<double> kX1 = {45.8, 38, 48.2, 32.5, 42.4, 44.7, 21.2, 37.3, 27.3, 27.3,
                                 44.3, 45.3, 40.5, 32.4, 30.6, 32.2, 15.9, 31.4, 33.4, 17.1};
const std::vector<double> kX2 = {7.95, 1.73, 7.59, 4.72, 5.99, 5.69, 5.88, 5.28, 2.26, 6.18,
                                 1.78, 2.73, 4.25, 7.33, 5.82, 1.9,  4.41, 7.86, 6.88, 0.87};
const std::vector<double> kX3 = {42, 67, 64, 86, 18, 38, 12, 95, 16, 2, 28, 81, 87, 25, 69, 54, 16, 40, 16, 34};
// The vectors of this sheet are parallel: index i is one case in each of them, so a value may not
// be moved, added or dropped in one alone. The save test also compares kY[i] less the fitted value
// with row i + 1 of the worksheet, so the order of the cases counts too.
const std::vector<double> kY = {25.75, 41.15, 26.55, 26.98, 21.77, 30.92, 7.68,  30.42, 15.59, 10.19,
                                36.62, 35.65, 30.13, 9.75,  20.48, 35.04, 8.47,  13.42, 14.46, 16.42};
const std::vector<double> kW = {2.41, 2.85, 1.4,  1.4,  2.76, 1.75, 1.89, 2.78, 1.25, 2.96,
                                2.2,  0.52, 1.87, 1.81, 0.77, 2.87, 2.75, 1.44, 1.69, 2.25};

// Sheet B: thirty cases, four candidates and a constant one.
const std::vector<double> kZ1 = {16.86, 6.41,  7.92,  8.76,  7.09,  7.16,  12.24, 9.65,  10.46, 16.57,
                                 11.07, 18.15, 16.84, 10.97, 15.69, 11.4,  7.32,  9.08,  9.99,  12.96,
                                 12.52, 12.12, 13.92, 5.84,  13.82, 10.55, 12.26, 11.78, 7.05,  9.17};
const std::vector<double> kZ2 = {-0.87, 0.72, 0.11,  -0.08, -0.42, -0.56, 1,    -1.11, -0.14, 0.31,
                                 1.22,  -0.7, -0.29, -1.31, -0.39, -0.4,  1.35, 0.59,  0.1,   0.93,
                                 -0.26, -0.01, 0.37, 1.71,  0.72,  0.48,  -1.57, 0.32, 0.17,  -0.9};
const std::vector<double> kZ3 = {10.6, 9.5,  11.3, 4.4,  14.1, 6.4,  15.2, 3.2,  12.5, 2.2,
                                 17.3, 15.6, 15.6, 10.1, 17.5, 13.2, 17.9, 16.2, 15.2, 16.1,
                                 13.3, 10.3, 3.6,  11.3, 5.4,  14.4, 3.9,  18.5, 1,    19.3};
const std::vector<double> kZ4 = {36.7, 41.1, 44.4, 49.4, 74.2, 53.4, 50,   50.3, 46.1, 42.1,
                                 46.9, 46.5, 47,   32.1, 55.9, 66.4, 43.5, 56.2, 52.4, 58.5,
                                 44.3, 61.2, 34.6, 45.6, 48.5, 55.2, 55.9, 49.2, 38.3, 53.1};
// Thirty values, as in kZ1 to kZ4. The Esc test walks these vectors with i % 30, so another length
// here would have to be changed there as well.
const std::vector<double> kV = {11.22, 5.34,  5.41,  12.21, -0.07, 5.81,  6.23,  13.66, 6.48,  20.22,
                                5.17,  9.05,  12.29, 9.65,  7.57,  2.57,  0.22,  1.87,  1.98,  6.8,
                                10.04, 10.28, 17.64, -1.58, 17.98, 2.66,  16.36, 3.31,  12.35, -0.37};

// NIST StRD Longley (R's datasets::longley in the certified units).
const std::vector<double> kLy = {60323, 61122, 60171, 61187, 63221, 63639, 64989, 63761,
                                 66019, 67857, 68169, 66513, 68655, 69564, 69331, 70551};
const std::vector<double> kL1 = {83, 88.5, 88.2, 89.5, 96.2, 98.1, 99, 100, 101.2, 104.6, 108.4, 110.8, 112.6,
                                 114.2, 115.7, 116.9};
const std::vector<double> kL2 = {234289, 259426, 258054, 284599, 328975, 346999, 365385, 363112,
                                 397469, 419180, 442769, 444546, 482704, 502601, 518173, 554894};
const std::vector<double> kL3 = {2356, 2325, 3682, 3351, 2099, 1932, 1870, 3578,
                                 2904, 2822, 2936, 4681, 3813, 3931, 4806, 4007};
const std::vector<double> kL4 = {1590, 1456, 1616, 1650, 3099, 3594, 3547, 3350,
                                 3048, 2857, 2798, 2637, 2552, 2514, 2572, 2827};
const std::vector<double> kL5 = {107608, 108632, 109773, 110929, 112075, 113270, 115094, 116219,
                                 117388, 118734, 120445, 121950, 123366, 125368, 127852, 130081};
const std::vector<double> kL6 = {1947, 1948, 1949, 1950, 1951, 1952, 1953, 1954,
                                 1955, 1956, 1957, 1958, 1959, 1960, 1961, 1962};

// The vector comes in by value, so the shift works on a copy and the constants stay as they are
// for the other tests.
std::vector<double> Plus(std::vector<double> v, double shift)
{
    for (double& x : v) x += shift;
    return v;
}

// The plain and the shifted columns stand in one worksheet, so one build serves both fits that are
// compared. The number of columns matters too: the save test takes SheetA().size() + 1, here 10,
// as the first free column.
std::vector<Column> SheetA()
{
    return {NumberColumn(u"Y", kY),   NumberColumn(u"X1", kX1), NumberColumn(u"X2", kX2),
            NumberColumn(u"X3", kX3), NumberColumn(u"W", kW),   NumberColumn(u"Y8", Plus(kY, 1e8)),
            NumberColumn(u"S1", Plus(kX1, 1e6)), NumberColumn(u"S2", Plus(kX2, 1e6)),
            NumberColumn(u"S3", Plus(kX3, 1e6))};
}

// K repeats 5 in as many rows as the other columns have. A constant column is a multiple of the
// regression's own constant, so a model that holds K has no unique solution.
std::vector<Column> SheetB()
{
    return {NumberColumn(u"V", kV),   NumberColumn(u"Z1", kZ1), NumberColumn(u"Z2", kZ2),
            NumberColumn(u"Z3", kZ3), NumberColumn(u"Z4", kZ4), NumberColumn(u"K", std::vector<double>(30, 5.0))};
}

// The order of the columns after Employed is that of the certified coefficients b1 to b6; the test
// names the variables in the same order.
std::vector<Column> Longley()
{
    return {NumberColumn(u"Employed", kLy),   NumberColumn(u"Deflator", kL1), NumberColumn(u"GNP", kL2),
            NumberColumn(u"Unemployed", kL3), NumberColumn(u"Forces", kL4),   NumberColumn(u"Population", kL5),
            NumberColumn(u"Year", kL6)};
}

// The bound is relative, with the expected value's size floored at 1e-300. For an expected 0 it
// becomes about 1e-310, so that in practice an exact 0 is asked for. A NaN fails, since no
// comparison with it is true.
void ExpectNear(double actual, double expected, const std::string& what, double tolerance = kTolerance)
{
    EXPECT_NEAR(actual, expected, tolerance * std::fmax(1e-300, std::fabs(expected))) << what;
}

// What R gives for one fit (report() of the R script).
struct Expected {
    // Index 0 belongs to the constant and index j to the variable at position j, the same
    // numbering as in the record. ExpectFit starts at 1 for se, t and p, so a set without figures
    // for the constant can put 0 there, as kBSelected does.
    std::vector<double> coef, se, t, p;
    double r2, adjr2, sigma, ssreg, ssres;
    // These have no entry for the constant: partial[0] and vif[0] belong to position 1, hence the
    // j - 1 in ExpectFit. An empty vector leaves out its check. cor holds the lower triangle
    // column by column, for three variables r(1,0), r(2,0), r(3,0), r(2,1), r(3,1), r(3,2), where
    // 0 is Y.
    std::vector<double> partial, vif, cor;
};

// The record's values against R's: position j holds R's coefficient j.
void ExpectFit(const P& p, const Expected& e, const std::string& what, double tolerance = kTolerance)
{
    const MultipleRegressionResults& r = p.results;
    const int32_t m = static_cast<int32_t>(e.coef.size()) - 1;
    // The size of the model is settled first because the loops below index the record by position.
    // A failed ASSERT leaves just this helper; the calling test goes on with its next statement.
    ASSERT_EQ(p.modelSize, m) << what;
    for (int32_t j = 0; j <= m; ++j) ExpectNear(r.coefficients[j], e.coef[j], what + " b" + std::to_string(j), tolerance);
    for (int32_t j = 1; j <= m; ++j) {
        const std::string at = what + " position " + std::to_string(j);
        ExpectNear(r.standardErrors[j], e.se[j], at + " se", tolerance);
        ExpectNear(r.tValues[j], e.t[j], at + " t", tolerance);
        // A tail probability magnifies a small relative change in t, so P gets at least 1e-8 even
        // where the other values are held to 1e-10. A caller's wider tolerance still wins through
        // fmax.
        ExpectNear(r.pValues[j], e.p[j], at + " P", std::fmax(tolerance, 1e-8));
        if (!e.partial.empty()) ExpectNear(r.partialR[j], e.partial[j - 1], at + " partial r", tolerance);
        if (!e.vif.empty()) ExpectNear(r.vif[j], e.vif[j - 1], at + " VIF", tolerance);
    }
    ExpectNear(r.rSquared, e.r2, what + " R2", tolerance);
    ExpectNear(r.adjustedRSquared, e.adjr2, what + " adjusted R2", tolerance);
    ExpectNear(r.residualSd, e.sigma, what + " sigma", tolerance);
    // An ssreg of 0 in the expected set turns off both checks of the sums of squares.
    if (e.ssreg != 0.0) {
        ExpectNear(r.regressionSS, e.ssreg, what + " regression SS", tolerance);
        ExpectNear(r.residualSS, e.ssres, what + " residual SS", tolerance);
    }
    // R's cm[lower.tri(cm)]: column j (0: Y), rows below it.
    size_t c = 0;
    // The end of e.cor is tested once per column, not per row. So cor must be either empty, which
    // skips the loop, or complete with m(m + 1)/2 values: 6 for three variables.
    for (int32_t j = 0; j < m && c < e.cor.size(); ++j)
        for (int32_t i = j + 1; i <= m; ++i, ++c)
            ExpectNear(p.correlations[i][j], e.cor[c], what + " r(" + std::to_string(i) + "," + std::to_string(j) + ")",
                       tolerance);
}

// lm(y ~ x1 + x2 + x3): report("A enter", ...).
const Expected kAEnter = {
    {4.3153223728466283, 0.74610801400900295, -2.4840822952701131, 0.11142118132404864},
    {2.9460539067229536, 0.088834006357922657, 0.34079953900580362, 0.028988884846524503},
    {1.4647805197993753, 8.3989008781484653, -7.2889837307784937, 3.8435828737098525},
    {0.16235366107400917, 2.9330782413925308e-07, 1.8151445923198242e-06, 0.001434604424813142},
    0.92191058272616744, 0.90726881698732387, 3.1865183485344883, 1918.0037330312484, 162.46238696875139,
    {0.90283867848163202, -0.87666961034000224, 0.69286786398476241},
    {1.3362786088676044, 1.1196417306996274, 1.3093751717225939},
    {0.69943340086966888, -0.44626546806825446, 0.67384508817295696, 0.20269381602137262, 0.42430560221910368,
     -0.14622642638261352}};
// lm(y ~ x1 + x2 + x3, weights = w); VIF 1 / (1 - R2) of the weighted
// regressions; cov.wt(..., wt = w, cor = TRUE).
const Expected kAWeighted = {
    {4.8739967482180768, 0.77373691977159509, -2.7231839911414668, 0.11635481555528823},
    {2.6923661652047226, 0.083301636960812067, 0.32773345197062947, 0.027576748020846982},
    {1.8103023322785914, 9.2883759311427134, -8.3091426119830771, 4.2193087983879893},
    {0.089069011667484557, 7.5945950780615136e-08, 3.3792197320690798e-07, 0.00065165460598848595},
    0.935436639626825, 0.92333100955685465, 4.2708906552100112, 4228.4883473307709, 291.84811182016313,
    {0.91845380471855786, -0.90103126503390885, 0.72571562173642101},
    {1.3486795399544755, 1.1704802664758842, 1.3147111786361014},
    {0.67250981060524495, -0.46331796703336581, 0.68347982883016278, 0.23745244162837989, 0.39987931588321612,
     -0.17889473358318236}};
// The three passes: lm, lm(abs(residuals) ~ ...), lm(..., weights = 1 /
// fitted^2): report("A auto", ...). The correlations are those of the
// first, unweighted fit.
const Expected kAAuto = {
    {5.0353564709027179, 0.71151336593438175, -2.439232207945869, 0.11659275233537145},
    {2.4098348176364146, 0.075367374813259544, 0.32666317309222986, 0.024620856727031383},
    {2.0895027468486145, 9.4406016886925403, -7.4671172292114418, 4.7355278343082015},
    {0.052991511908458536, 6.0817002668019828e-08, 1.3402646312118286e-06, 0.00022395376767663525},
    0.94169743181046761, 0.93076570027493033, 1.3641824391517579, 480.93744561161594, 29.775899636640631,
    {0.92076065307670407, -0.88149183049003355, 0.76394165364157651},
    {1.5920252057935969, 1.2005456122895031, 1.455672786451494},
    {0.69943340086966888, -0.44626546806825446, 0.67384508817295696, 0.20269381602137262, 0.42430560221910368,
     -0.14622642638261352}};
// The sound model of sheet B, {z1, z3}: report("B backward final", ...).
const Expected kBSelected = {
    {5.5582129682020236, 1.0515227092263242, -0.83253677402665793},
    {0, 0.10258377404753823, 0.063845234046854327},
    {0, 10.250380423116811, -13.039920464786475},
    {0, 8.3304623322490332e-11, 3.6210251683064622e-13},
    0.90584879086804115, 0.89887462722863676, 1.8630677768989692, 901.67676838437978, 93.717581615620219,
    {0.89194362018598805, -0.92896267716130798},
    {1.0037331636320663, 1.0037331636320663},
    {}};

class MultipleRegressionRun : public ProcedureTest {
protected:
    // The procedure remembers its options from run to run, and several tests change them through
    // script lines or the dialog. Writing them here gives each test the same start whatever ran
    // before: method 0, enter at 0.05, remove at 0.1, no VIF and no correlations.
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::SelectionMethod, 0);
        WriteScriptSetting(ScriptSetting::PEnter, 0.05);
        WriteScriptSetting(ScriptSetting::PRemove, 0.1);
        WriteScriptSetting(ScriptSetting::ReportVif, 0);
        WriteScriptSetting(ScriptSetting::ZeroOrderCorrelations, 0);
        WriteScriptSetting(ScriptSetting::NormalityTest, 3);
    }

    // The record as a run leaves it: the names set, then the computation.
    std::unique_ptr<P> Compute(const std::u16string& y, const std::vector<std::u16string>& x,
                               const std::u16string& weights = u"", int32_t method = 0,
                               const std::u16string& filter = u"")
    {
        auto p = std::make_unique<P>();
        // Zeroing the whole record makes each name an empty string, so the slots that x does not
        // fill count as unused. This holds as long as P stays a plain structure; a member with a
        // constructor, such as a std::string, would be ruined by it.
        std::memset(p.get(), 0, sizeof(P));
        CopyString(WideSpan(p->dependentName, kNameCapacity), WideView(y.c_str()));
        CopyString(WideSpan(p->weightName, kNameCapacity), WideView(weights.c_str()));
        CopyString(WideSpan(p->filterText, kNameCapacity), WideView(filter.c_str()));
        // Name i goes to slot i + 1 of the variables' own numbering. There is no check of the
        // length, so x may not hold more names than the record has slots.
        for (size_t i = 0; i < x.size(); ++i)
            CopyString(WideSpan(p->independentNames[i], kNameCapacity), WideView(x[i].c_str()));
        p->selectionMethod = method;
        // The thresholds go straight into the record, so Compute does not depend on the remembered
        // settings as a script line does.
        p->pEnter = 0.05;
        p->pRemove = 0.1;
        // The result is kept in the fixture because the function already returns the record. The
        // next Compute overwrites it, so a test has to look at it before it computes again.
        computed = ComputeMultipleRegression(*p);
        // The long operation is ended here whatever the computation returned, so a failed
        // computation does not skip this step and leave it to the next one.
        EndLongOperation();
        return p;
    }

    // Runs the whole command as a script line does, unlike Compute, which stops at the record. A
    // dialog that nobody answered counts as a failure, since a line has to run without asking. The
    // tests finish reading one page before they ask for the next.
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"MULTIREGRESSION", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }

    // What the last Compute returned. It is separate from results.solveOk: a computation can run
    // to its end and still report equations without a solution.
    bool computed = false;
};

// The extra parameters follow the variables in the order given, so a test can add options or
// weights without spelling out the variables again.
std::vector<Parameter> LineFor(std::u16string y, std::vector<std::u16string> x, std::vector<Parameter> more = {})
{
    std::vector<Parameter> line = {{u"VARIABLEY", y}};
    // An empty name is left out but keeps its number. {X, "", X2} gives COVARIATE1=X and
    // COVARIATE3=X2, which is how the test of a gap between the slots makes its line.
    for (size_t i = 0; i < x.size(); ++i)
        if (!x[i].empty()) line.push_back({u"COVARIATE" + FromUtf8(std::to_string(i + 1)), x[i]});
    line.insert(line.end(), more.begin(), more.end());
    return line;
}

// The record against R: unweighted, weighted and automatic weights.
TEST_F(MultipleRegressionRun, RecordEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    // The three cases take the same variables from the same sheet, so the differences between the
    // expected sets come from the weights alone. Automatic weights also set hasWeights, though no
    // weight column is named.
    const struct {
        const char* what;
        const char16_t* weights;
        const Expected* e;
        uint8_t weighted;
    } cases[] = {
        {"enter", u"", &kAEnter, 0},
        {"weights", u"W", &kAWeighted, 1},
        {"automatic weights", u"*** AutoWeight 1/SD^2 ***", &kAAuto, 1},
    };
    for (const auto& c : cases) {
        auto p = Compute(u"Y", {u"X1", u"X2", u"X3"}, c.weights);
        // A false result ends the whole test, because the values that the following checks read
        // would mean nothing.
        ASSERT_TRUE(computed) << c.what;
        EXPECT_EQ(p->caseCount, 20) << c.what;
        EXPECT_EQ(p->hasWeights, c.weighted) << c.what;
        EXPECT_TRUE(p->results.solveOk) << c.what;
        ExpectFit(*p, *c.e, c.what);
        EXPECT_NE(p->linkFilePath[0], 0) << c.what;
    }
}

// Every x shifted by 1e6 and y by 1e8: the same slopes, standard errors,
// R2, VIF and correlations (sums about the means keep the digits).
TEST_F(MultipleRegressionRun, ShiftedValuesGiveTheSameFit)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    // Both ways are run because the weighted fit takes its sums about weighted means, which are
    // other numbers than the plain means.
    for (const char16_t* weights : {u"", u"W"}) {
        // The expected side is not R here but the program's own fit of the unshifted columns,
        // which RecordEqualsR compares with R. Both records must exist together, which is why
        // Compute hands each one over in its own allocation.
        auto plain = Compute(u"Y", {u"X1", u"X2", u"X3"}, weights);
        auto shifted = Compute(u"Y8", {u"S1", u"S2", u"S3"}, weights);
        const auto& a = plain->results;
        const auto& b = shifted->results;
        const std::string what = weights[0] ? "weighted" : "unweighted";
        // The constant is left out because it does change: unweighted it becomes 1e8 + 4.3 +
        // 1.62655e6, about 101626557. The bound is wider than the usual 1e-10 because adding the
        // shift already rounds the data: near 1e8 neighbouring doubles are about 1.5e-8 apart,
        // near 1e6 about 1.2e-10.
        for (int32_t j = 1; j <= 3; ++j) {
            ExpectNear(b.coefficients[j], a.coefficients[j], what + " slope", 1e-9);
            ExpectNear(b.standardErrors[j], a.standardErrors[j], what + " se", 1e-9);
            ExpectNear(b.vif[j], a.vif[j], what + " VIF", 1e-9);
            // i starts at 0, so the correlations with Y are compared along with those between the
            // variables.
            for (int32_t i = 0; i < j; ++i)
                ExpectNear(shifted->correlations[j][i], plain->correlations[j][i], what + " r", 1e-9);
        }
        ExpectNear(b.rSquared, a.rSquared, what + " R2", 1e-9);
        ExpectNear(b.residualSd, a.residualSd, what + " sigma", 1e-9);
        // b0 = 1e8 + b0(plain) - 1e6 (b1 + b2 + b3).
        ExpectNear(b.coefficients[0],
                   1e8 + a.coefficients[0] - 1e6 * (a.coefficients[1] + a.coefficients[2] + a.coefficients[3]),
                   what + " constant", 1e-10);
    }
}

// NIST StRD Longley: the certified coefficients, standard errors, residual
// SD and R2 to 7 significant digits (VIF from car::vif).
TEST_F(MultipleRegressionRun, LongleyGivesTheCertifiedValues)
{
    ASSERT_TRUE(harness().BuildWorksheet(Longley()));
    // The six variables are nearly dependent, with a VIF of up to 1788, so a method that loses
    // digits in the sums or in the solution shows up here first. With 16 cases and 7 coefficients
    // 9 degrees of freedom remain.
    auto p = Compute(u"Employed", {u"Deflator", u"GNP", u"Unemployed", u"Forces", u"Population", u"Year"});
    ASSERT_TRUE(computed);
    // The constant comes first and the others follow in the order of the names given to Compute. A
    // change in that list has to be made in coef, se and vif too.
    const double coef[] = {-3482258.63459582,    15.0618722713733,  -0.358191792925910E-01, -2.02022980381683,
                           -1.03322686717359,    -0.511041056535807E-01, 1829.15146461355};
    const double se[] = {890420.383607373,       84.9149257747669,  0.334910077722432E-01, 0.488399681651699,
                         0.214274163161675,      0.226073200069370, 455.478499142212};
    // car::vif(lm(Employed ~ ., longley))
    const double vif[] = {135.53243827998543, 1788.5134827179381, 33.618890596049575,
                          3.5889301934453179, 399.15102231259254, 758.98059740679253};
    ASSERT_EQ(p->modelSize, 6);
    for (int32_t j = 0; j <= 6; ++j) ExpectNear(p->results.coefficients[j], coef[j], "b" + std::to_string(j), 1e-7);
    // Starts at 1 because vif has no entry for the constant; vif[j - 1] therefore goes with se[j].
    for (int32_t j = 1; j <= 6; ++j) {
        ExpectNear(p->results.standardErrors[j], se[j], "se" + std::to_string(j), 1e-7);
        ExpectNear(p->results.vif[j], vif[j - 1], "vif" + std::to_string(j), 1e-7);
    }
    ExpectNear(p->results.residualSd, 304.854073561965, "sigma", 1e-7);
    ExpectNear(p->results.rSquared, 0.995479004577296, "R2", 1e-7);
}

// Forward, backward and stepwise selection on sheet B pick {z1, z3} as
// R's add1 and drop1 steps do; the constant candidate K, whose equations
// have no solution, never enters (and in the full model leaves nothing to
// remove from).
TEST_F(MultipleRegressionRun, SelectionFollowsRsSteps)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetB()));
    // K stands once between the two good candidates and once before them, so a skipped candidate
    // must not upset the numbering of those after it. The expected model is the same in each case,
    // which lets one loop check them.
    const struct {
        const char* what;
        int32_t method;
        std::vector<std::u16string> x;
    } cases[] = {
        {"forward", kSelectForward, {u"Z1", u"Z2", u"Z3", u"Z4"}},
        {"backward", kSelectBackward, {u"Z1", u"Z2", u"Z3", u"Z4"}},
        {"stepwise", kSelectStepwise, {u"Z1", u"Z2", u"Z3", u"Z4"}},
        {"forward with a constant candidate", kSelectForward, {u"Z1", u"K", u"Z3"}},
        {"stepwise with a constant candidate", kSelectStepwise, {u"K", u"Z1", u"Z3"}},
    };
    for (const auto& c : cases) {
        auto p = Compute(u"V", c.x, u"", c.method);
        ASSERT_TRUE(computed) << c.what;
        ASSERT_TRUE(p->results.solveOk) << c.what;
        // modelSize counts the variables without the constant. It is settled before positions 1
        // and 2 are read below.
        ASSERT_EQ(p->modelSize, 2) << c.what;
        // Positions in variable order: Z1 before Z3.
        EXPECT_EQ(std::u16string(p->independentNames[p->results.modelVariables[1] - 1]), u"Z1") << c.what;
        // modelVariables is read from position 1 and holds variable numbers that count from 1,
        // while independentNames counts from 0, hence the - 1. With Z1, K, Z3 given, position 2
        // holds 3 and leads to independentNames[2], which is Z3.
        EXPECT_EQ(std::u16string(p->independentNames[p->results.modelVariables[2] - 1]), u"Z3") << c.what;
        ExpectFit(*p, kBSelected, c.what);
    }
    // With the constant in an entered model there is no solution.
    auto p = Compute(u"V", {u"Z1", u"K", u"Z3"}, u"", kSelectEnter);
    // The computation reports this case through solveOk in the record. The coefficients are not
    // looked at, since there is no solution for them to come from.
    EXPECT_FALSE(p->results.solveOk);
}

// An exact fit with automatic weights: every fitted absolute residual is
// 0, so every case weighs 1 (not the most negative double).
TEST_F(MultipleRegressionRun, ExactFitWithAutomaticWeightsWeighsEveryCaseOne)
{
    std::vector<double> x, y;
    // Small whole numbers keep the arithmetic exact: the means are 5.5 and 12, the sums about them
    // 82.5 and 165, so the slope is 165 / 82.5 = 2 and the constant 12 - 2 * 5.5 = 1. That is why
    // the checks below can ask for equality instead of a tolerance.
    for (int i = 1; i <= 10; ++i) {
        x.push_back(i);
        y.push_back(2.0 * i + 1.0);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Y", y), NumberColumn(u"X", x), NumberColumn(u"X2", Plus(x, 0.5))}));
    auto p = Compute(u"Y", {u"X"}, u"*** AutoWeight 1/SD^2 ***");
    ASSERT_TRUE(computed);
    EXPECT_EQ(p->hasWeights, 1);
    // The weights stand in a shared work vector and not in the record, and they are read from
    // index 1. They have to be looked at before the next run, here the one made by Line, can write
    // the vector again.
    const double* w = GetWorkVector(kMultipleRegressionWeightVector);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(w[i], 1.0) << i;
    EXPECT_EQ(p->results.coefficients[1], 2.0);
    EXPECT_EQ(p->results.coefficients[0], 1.0);
    EXPECT_EQ(p->results.residualSd, 0.0);
    // The report shows no cell as NaN, infinity or "?".
    const CapturedPage& page = Line(LineFor(u"Y", {u"X"}, {{u"WEIGHTS", u"*** AutoWeight 1/SD^2 ***"}}));
    ASSERT_FALSE(page.html.empty());
    EXPECT_EQ(page.parsed.CellsText().find("?"), std::string::npos) << page.parsed.CellsText();
    // A plain search through the text of the cells, where case counts. A label that happened to
    // contain these letters would fail it as well.
    EXPECT_EQ(page.parsed.CellsText().find("nan"), std::string::npos);
    EXPECT_EQ(page.parsed.CellsText().find("inf"), std::string::npos);
}


// The report of sheet A with VIF, correlations and Shapiro-Wilk: each cell
// R's value in the page's digit rule, P below 0.05 shaded.
TEST_F(MultipleRegressionRun, ReportCellsEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    // The three options are given in the line because SetUp turned the first two off. VIF adds the
    // eighth cell to the coefficient rows, and the correlations add a second table whose rows also
    // start with the variables' names.
    const CapturedPage& page = Line(LineFor(u"Y", {u"X1", u"X2", u"X3"},
                                         {{u"REPORTVIF", u"TRUE"}, {u"ZEROORDERCC", u"TRUE"},
                                          {u"NORMALITYTEST", u"SHAPIROWILK"}}));
    const ParsedPage& pp = page.parsed;
    ASSERT_FALSE(page.html.empty());
    EXPECT_EQ(pp.ValueOf(u"Sample size"), u"20");
    EXPECT_EQ(pp.ValueOf(u"Method"), u"Enter");
    const Expected& e = kAEnter;
    EXPECT_EQ(pp.ValueOf(u"R2"), Fmt(e.r2));
    EXPECT_EQ(pp.ValueOf(u"R2-adjusted"), Fmt(e.adjr2));
    EXPECT_EQ(pp.ValueOf(u"Multiple correlation coefficient"), Fmt(std::sqrt(e.r2)));
    EXPECT_EQ(pp.ValueOf(u"Residual standard deviation"), Fmt(e.sigma));
    const auto* constant = pp.FindRow(u"(Constant)");
    // The check must stop the test here, as the pointer is followed in the next statement.
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ((*constant)[1], Fmt(e.coef[0]));
    const char16_t* names[] = {u"X1", u"X2", u"X3"};
    // abs(t) * sqrt((1 - R2) / df.residual(fit))
    const double semipartial[] = {0.58675737302529429, 0.50921721877000303, 0.26851734800806148};
    for (int j = 1; j <= 3; ++j) {
        // A variable's name starts a row in the coefficient table and again in the correlation
        // matrix, so a search by name alone is not enough. The rows are told apart by their number
        // of cells; row points into this vector, which lives for one pass of the loop.
        const std::vector<std::vector<std::u16string>> rows = RowsOf(pp, names[j - 1]);
        // The coefficient row has eight cells (name and seven values).
        const std::vector<std::u16string>* row = nullptr;
        for (const auto& r : rows)
            if (r.size() == 8) row = &r;
        ASSERT_NE(row, nullptr) << j;
        EXPECT_EQ((*row)[1], Fmt(e.coef[j]));
        EXPECT_EQ((*row)[2], Fmt(e.se[j]));
        EXPECT_EQ((*row)[3], Fmt(e.t[j], 3));
        EXPECT_EQ((*row)[4], PValueCell(false, e.p[j]));
        EXPECT_EQ((*row)[5], Fmt(e.partial[j - 1]));
        // The cell shows the size without the sign. For X2 t is -7.289, and 7.289 * sqrt((1 -
        // 0.92191) / 16) = 7.289 * 0.06986 = 0.5092.
        EXPECT_EQ((*row)[6], Fmt(semipartial[j - 1]));
        EXPECT_EQ((*row)[7], Fmt(e.vif[j - 1], 3));
    }
    // Every P here is below 0.05: three shaded cells.
    size_t shaded = 0;
    for (size_t at = page.html.find("background-color"); at != std::string::npos;
         at = page.html.find("background-color", at + 1))
        ++shaded;
    // A lower bound and not an exact count, since the search goes through the whole page and other
    // cells may have a background too.
    EXPECT_GE(shaded, 3u);
    // anova(fit): the sums of squares; $fstatistic with its P.
    const auto* regression = pp.FindRow(u"Regression");
    ASSERT_NE(regression, nullptr);
    // The degrees of freedom of the regression are the number of variables in the model.
    EXPECT_EQ((*regression)[1], u"3");
    EXPECT_EQ((*regression)[2], Fmt(e.ssreg));
    // The ratio of the mean squares: (1918.0037 / 3) / (162.4624 / 16) = 639.33 / 10.154 = 62.96.
    EXPECT_EQ(pp.ValueOf(u"F-ratio"), Fmt(62.964440161776501));
    // pf(F, 3, 16, lower.tail = FALSE) = 4.4530725826761871e-09
    EXPECT_EQ(pp.ValueOf(u"Significance level"), AsCell(PValueText(true, false, 4.4530725826761871e-09)));
    // cor(cbind(y, X)): row X2 holds r(X2, Y) and r(X2, X1).
    const auto x3Rows = RowsOf(pp, u"X3");
    ASSERT_FALSE(x3Rows.empty());
    // The matrix comes after the coefficient table, so the last row named X3 is its row there. Its
    // four cells are the name and the correlations with Y, X1 and X2.
    const auto& x3 = x3Rows.back();
    ASSERT_EQ(x3.size(), 4u);
    // e.cor runs down the columns of the triangle, so a row has to be picked out of it: X3 closes
    // the columns of Y, X1 and X2, at indexes 2, 4 and 5.
    EXPECT_EQ(x3[1], Fmt(e.cor[2]));
    EXPECT_EQ(x3[2], Fmt(e.cor[4]));
    EXPECT_EQ(x3[3], Fmt(e.cor[5]));
    // shapiro.test(residuals(fit))$p.value = 0.392412278016118
    EXPECT_NE(pp.CellsText().find("Shapiro-Wilk"), std::string::npos) << pp.CellsText();
    EXPECT_NE(pp.CellsText().find("(P=" + Utf8(Fmt(0.392412278016118)) + ")"), std::string::npos) << pp.CellsText();
    EXPECT_TRUE(pp.HasLink(u"cmd:SAVEPREDICTED"));
    EXPECT_TRUE(pp.HasLink(u"cmd:SAVERESIDUALS"));
    // Without VIF the coefficient table has seven columns (the options a
    // line sets are remembered: this one turns them off).
    const CapturedPage& plain = Line(LineFor(u"Y", {u"X1", u"X2", u"X3"},
                                             {{u"REPORTVIF", u"FALSE"}, {u"ZEROORDERCC", u"FALSE"}}));
    bool seven = false;
    // The name can start more than one row, so one row of seven cells among them is enough.
    for (const auto& r : RowsOf(plain.parsed, u"X1")) seven = seven || r.size() == 7;
    EXPECT_TRUE(seven);
    EXPECT_EQ(plain.parsed.FindRow(u"Variable"), nullptr);
}

// The stepwise report of sheet B: the method rows, the variables left out
// and the one excluded for collinearity with its footnote.
TEST_F(MultipleRegressionRun, StepwiseReportListsTheVariablesLeftOut)
{
    std::vector<Column> sheet = SheetB();
    // Z1 again, with a rounding change: a VIF far above 10000.
    std::vector<double> near = kZ1;
    // The sign alternates because one shift for the whole column would leave a mere copy of Z1 up
    // to the constant. Z1 has a standard deviation of about 3.4, so what is left unexplained has a
    // variance near 1e-14 and the VIF lies around 1e15.
    for (size_t i = 0; i < near.size(); ++i) near[i] += (i % 2 ? 1e-7 : -1e-7);
    sheet.push_back(NumberColumn(u"Z1b", near));
    ASSERT_TRUE(harness().BuildWorksheet(sheet));
    const CapturedPage& page = Line(LineFor(u"V", {u"Z1", u"Z2", u"Z3", u"Z4", u"Z1b"},
                                         {{u"SELECTMETHOD", u"STEPWISE"}, {u"REPORTVIF", u"TRUE"},
                                          {u"ZEROORDERCC", u"TRUE"}}));
    const ParsedPage& pp = page.parsed;
    EXPECT_EQ(pp.ValueOf(u"Method"), u"Stepwise");
    // The line gives no thresholds; the 0.05 and 0.1 are those that SetUp wrote to the settings.
    EXPECT_EQ(pp.ValueOf(u"Enter variable if P<"), u"0.05");
    EXPECT_EQ(pp.ValueOf(u"Remove variable if P>"), u"0.1");
    // The near copy must not change the outcome: with one of the pair shut out, the model fits as
    // well as {Z1, Z3} alone.
    EXPECT_EQ(pp.ValueOf(u"R2"), Fmt(kBSelected.r2));
    ASSERT_NE(pp.FindRow(u"Variables not included in the model"), nullptr);
    // One of the pair is excluded (footnote a); Z2 and Z4 are not in the model.
    EXPECT_TRUE(Has(page, "<sup class='small'>a</sup>"));
    EXPECT_TRUE(Has(page, "<sup>a</sup> "));
    EXPECT_NE(pp.FindRow(u"Z2"), nullptr);
    EXPECT_NE(pp.FindRow(u"Z4"), nullptr);
    // The analysis is stored under the name of the dependent variable; with weights the name gets
    // an addition, as the test of the re-runs shows.
    EXPECT_EQ(std::u16string(page.item->name), u"V");
}

// Short pages and the fits the report explains.
TEST_F(MultipleRegressionRun, EdgeCasesAndBadInput)
{
    std::vector<Cell> textY;
    std::vector<double> x = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Y", {3, 1, 4, 1, 5, 9}), NumberColumn(u"X", x),
                                          NumberColumn(u"X2", {2, 7, 1, 8, 2, 8}),
                                          NumberColumn(u"C", {4, 4, 4, 4, 4, 4}),
                                          NumberColumn(u"W", {1, 0, 2, -1, 1, 1}),
                                          TextColumn(u"T", {u"a", u"b", u"c", u"d", u"e", u"f"})}));
    // links tells whether a fit came about that has values to save. With a constant Y the fit
    // exists, though there is no variation for R2 to divide by, so the links stay. With a constant
    // X there is no solution and they are missing. The filter X<4 leaves 3 rows for 2 variables
    // and the constant, so no degree of freedom remains.
    const struct {
        const char* what;
        std::vector<Parameter> line;
        const char* expected; // a text of the page
        bool links;
    } cases[] = {
        {"no independent variable", {{u"VARIABLEY", u"Y"}}, "Too few cases", false},
        {"n = k + 1", LineFor(u"Y", {u"X", u"X2"}, {{u"FILTER", u"X<4"}}), "Too few cases", false},
        {"slots 1, empty, 3", LineFor(u"Y", {u"X", u"", u"X2"}), "Least squares multiple regression", true},
        {"constant Y", LineFor(u"C", {u"X", u"X2"}, {{u"ZEROORDERCC", u"TRUE"}}), "cannot be computed", true},
        {"constant X", LineFor(u"Y", {u"X", u"C"}), "cannot be computed", false},
        {"text Y", LineFor(u"T", {u"X"}), "too few data", false},
        {"filter selects nothing", LineFor(u"Y", {u"X"}, {{u"FILTER", u"X>100"}}), "too few data", false},
    };
    for (const auto& c : cases) {
        const CapturedPage& page = Line(c.line);
        // An input that cannot be analysed still has to give a page that says so, never an empty
        // one.
        ASSERT_FALSE(page.html.empty()) << c.what;
        EXPECT_TRUE(Has(page, c.expected)) << c.what << "\n" << page.parsed.CellsText();
        EXPECT_EQ(page.parsed.HasLink(u"cmd:SAVEPREDICTED"), c.links) << c.what;
        EXPECT_EQ(page.parsed.CellsText().find("?"), std::string::npos) << c.what;
    }
    // The slots closed up: X2 in slot 2, k = 2.
    const CapturedPage& gaps = Line(LineFor(u"Y", {u"X", u"", u"X2"}));
    EXPECT_NE(gaps.parsed.FindRow(u"X2"), nullptr);
    // The constant Y: the correlation matrix still follows.
    const CapturedPage& constant = Line(LineFor(u"C", {u"X", u"X2"}, {{u"ZEROORDERCC", u"TRUE"}}));
    EXPECT_TRUE(Has(constant, "Zero-order correlation coefficients"));
    // Weights of 0 and below: one page listing both rows, nothing else.
    const CapturedPage& bad = Line(LineFor(u"Y", {u"X"}, {{u"WEIGHTS", u"W"}}));
    // The column W is 1, 0, 2, -1, 1, 1, so the rows to be listed are 2 and 4.
    EXPECT_TRUE(Has(bad, "2")) << bad.parsed.CellsText();
    EXPECT_TRUE(Has(bad, "4"));
    EXPECT_FALSE(Has(bad, "Least squares"));
    // A page that reports bad weights carries no stored analysis that could be run again.
    EXPECT_FALSE(bad.item.has_value());
}

// The save links write the predicted values and residuals of the cases
// into their rows: fitted(fit0) and residuals(fit0) of sheet A.
TEST_F(MultipleRegressionRun, SaveLinksWriteEachCaseInItsRow)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    const CapturedPage& page = Line(LineFor(u"Y", {u"X1", u"X2", u"X3"}));
    ASSERT_NE(page.window, nullptr);
    // The answers are lined up before the click, because the dialog opens and waits while the
    // click is being handled. Each click uses up one pair, so the second link needs its own.
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerPress(IDOK);
    ClickPageLink(page, u"cmd:SAVEPREDICTED");
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerPress(IDOK);
    ClickPageLink(page, u"cmd:SAVERESIDUALS");
    // The sheet has 9 columns, so the predicted values go to column 10 and the residuals to column
    // 11. The second save finds column 10 taken by the first, so the order of the two clicks
    // decides which is which.
    const int32_t first = static_cast<int32_t>(SheetA().size()) + 1; // columns count from 1
    EXPECT_EQ(harness().CellText(first, 0), u"MREGR_Pred1");
    EXPECT_EQ(harness().CellText(first + 1, 0), u"MREGR_Resid1");
    const double fitted[] = {23.418304782671576, 35.835183683082704, 28.554499631719526, 26.421185988332468,
                             23.076230481993246, 27.765927229275963, 6.8634625495378039, 29.614209002140857,
                             20.852784069166727, 9.5552849331712029, 36.066033984938016, 40.357586428614987,
                             33.668989960505499, 13.066428335509606, 20.376930154409415, 29.636987854421932,
                             7.006375774633347,  12.675074424868171, 13.927582750473722, 18.700937980533233};
    // Row 0 holds the column's name, so case i stands in row i + 1.
    for (int32_t i = 0; i < 20; ++i) {
        EXPECT_NEAR(std::stod(Utf8(harness().CellText(first, i + 1))), fitted[i], 1e-9) << i;
        // The residual is observed less fitted: for the first case 25.75 - 23.4183 = 2.3317. The
        // bound is absolute, so the cell text has to carry enough digits. An empty cell makes
        // std::stod throw, which also fails the test.
        EXPECT_NEAR(std::stod(Utf8(harness().CellText(first + 1, i + 1))), kY[i] - fitted[i], 1e-9) << i;
    }
}

// The menu command with dialog kind 14 answered: the remembered options
// are written only after OK, and thresholds out of order are reset first.
TEST_F(MultipleRegressionRun, MenuRunWithTheDialogAnswered)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetB()));
    // Enter at 0.2 and remove at 0.1 would let a variable go in and straight out again. The checks
    // below expect 0.05 and 0.1, both in the settings and on the page.
    WriteScriptSetting(ScriptSetting::PEnter, 0.2);
    WriteScriptSetting(ScriptSetting::PRemove, 0.1);
    // The function fills in the dialog while it is open, and the run then goes on as after OK. The
    // page comes back through capture.
    harness().RunMenuCommand(ID_STATISTICS_MULTIPLE_REGRESSION, IDD_MULTI_REGRESSION, capture, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_MULTI_MAIN, u"V");
        const char16_t* names[] = {u"Z1", u"Z2", u"Z3", u"Z4"};
        // Adding v to the first id relies on the name fields having consecutive ids in the
        // resource.
        for (int v = 0; v < 4; ++v) SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + v, reinterpret_cast<LPCWSTR>(names[v]));
        // Index 1 is the forward method, as the page and the block confirm below. CB_SETCURSEL
        // sends the dialog no CBN_SELCHANGE, so the choice has to be picked up when the fields are
        // read.
        SendDlgItemMessageW(dialog, IDC_MULTI_METHOD, CB_SETCURSEL, 1, 0);
        CheckDlgButton(dialog, IDC_MULTI_BOX_7049, BST_CHECKED);
    });
    ASSERT_NE(capture.LastPage(), nullptr);
    const CapturedPage& page = *capture.LastPage();
    EXPECT_EQ(page.parsed.ValueOf(u"Method"), u"Forward");
    EXPECT_EQ(page.parsed.ValueOf(u"Enter variable if P<"), u"0.05");
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::SelectionMethod), 1);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::PEnter), 0.05);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::PRemove), 0.1);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::ReportVif), 1);
    ASSERT_EQ(page.blob.size(), kParameterAreaSize);
    EXPECT_EQ(page.blob[B::LayoutMark], 1);
    EXPECT_EQ(page.blob[B::Method], 1);
    EXPECT_EQ(page.blob[B::ShowVif], 1);
    // Slot 3 starts two strides after the first. Names are stored in two bytes per character with
    // the low byte first, so the Z of Z3 is at the start of the slot and the 3 two bytes on.
    EXPECT_EQ(page.blob[B::FirstVariable + 2 * B::VariableStride], 'Z');
    EXPECT_EQ(page.blob[B::FirstVariable + 2 * B::VariableStride + 2], '3');

    // Cancel: no page, the remembered options unchanged.
    harness().CloseResultsWindows();
    // A capture of its own, so that the page of the first run cannot be taken for one made by the
    // cancelled run.
    RunCapture cancelled;
    harness().RunMenuCommand(ID_STATISTICS_MULTIPLE_REGRESSION, IDD_MULTI_REGRESSION, cancelled,
                             [](HWND dialog) { SendDlgItemMessageW(dialog, IDC_MULTI_METHOD, CB_SETCURSEL, 2, 0); },
                             true);
    EXPECT_EQ(cancelled.LastPage(), nullptr);
    // The dialog had method 2 selected when it was cancelled; the 1 from the run before must still
    // be there.
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::SelectionMethod), 1);
}

// Writes each character as two bytes, low byte first: X1 becomes 58 00 31 00 in hexadecimal. No
// terminating zero is written and the length is not checked, so the block must be zeroed
// beforehand and the name must fit its field.
void PutName(std::vector<uint8_t>& blob, uint32_t offset, const std::u16string& name)
{
    for (size_t i = 0; i < name.size(); ++i) {
        blob[offset + 2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
        blob[offset + 2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
    }
}

// Copies the bits of the double into an integer and stores them from the lowest byte up, so the
// block comes out the same whatever the byte order of the machine. For 0.5 the first six bytes are
// 0, then come E0 and 3F.
void PutReal(std::vector<uint8_t>& blob, uint32_t offset, double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, 8);
    for (int k = 0; k < 8; ++k) blob[offset + k] = static_cast<uint8_t>(bits >> (8 * k));
}

// Re-runs from block bytes: the current layout (method 7 runs as enter,
// thresholds out of order reset) and the older one (six slots, the
// criterion after them, no weights).
TEST_F(MultipleRegressionRun, RerunOfBothLayouts)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetA()));
    const CapturedPage& page = Line(LineFor(u"Y", {u"X1", u"X2", u"X3"}, {{u"WEIGHTS", u"W"}}));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(std::u16string(page.item->name), u"Y (weighted)");
    // A copy, because the two re-runs below need the item after further pages have been made.
    const SavedAnalysis item = *page.item;

    std::vector<uint8_t> current(kParameterAreaSize, 0);
    PutName(current, B::Dependent, u"Y");
    PutName(current, B::Weights, u"W");
    PutName(current, B::FirstVariable, u"X1");
    PutName(current, B::FirstVariable + B::VariableStride, u"X2");
    PutName(current, B::FirstVariable + 2 * B::VariableStride, u"X3");
    // Enter at 0.3 is above remove at 0.2, so this block brings thresholds out of order into the
    // run.
    PutReal(current, B::PEnter, 0.3);
    PutReal(current, B::PRemove, 0.2);
    current[B::Method] = 7;
    // The mark tells the two layouts apart. The older block below leaves it at 0, which is what
    // makes its bytes be read by the other offsets.
    current[B::LayoutMark] = 1;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, current, false, rerun));
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Method"), u"Enter");
    // The weighted R2 shows that the weight name was read from its place in the current layout.
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"R2"), Fmt(kAWeighted.r2));
    EXPECT_TRUE(Has(*rerun.LastPage(), "Weighted least squares"));

    std::vector<uint8_t> older(kParameterAreaSize, 0);
    PutName(older, 0, u"Y");
    // In this layout the dependent name is at 0 and slot v at 528 * v, so X1 to X3 go to 528, 1056
    // and 1584.
    for (int v = 1; v <= 3; ++v) PutName(older, 528 * v, u"X" + FromUtf8(std::to_string(v)));
    // The largest X3 is 95, so the condition keeps the twenty cases and the result can still be
    // held against the unfiltered fit. That the filter was read at all is seen from its text on
    // the page.
    PutName(older, B::OlderFilter, u"X3<1000");
    // Sheet A has no column X9, so reading this place as a variable would disturb the fit and the
    // R2 below would no longer agree.
    PutName(older, B::FirstVariable, u"X9"); // not a slot of this layout
    older[B::Method] = 0;
    RunCapture old;
    ASSERT_TRUE(harness().Rerun(item, older, false, old));
    EXPECT_EQ(old.LastPage()->parsed.ValueOf(u"R2"), Fmt(kAEnter.r2));
    EXPECT_TRUE(Has(*old.LastPage(), "X3&lt;1000") || Has(*old.LastPage(), "X3<1000"));
    // The stored item came from a weighted run, but the block has the last word, and it names no
    // weights.
    EXPECT_FALSE(Has(*old.LastPage(), "Weighted"));
}

// Each SELECTMETHOD and NORMALITYTEST word of a script line: the method the
// page names and whether the residuals' test follows.
TEST_F(MultipleRegressionRun, ScriptWordsOfMethodAndNormalityTest)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetB()));
    // The unknown word comes right after STEPWISE on purpose of the check: it has to give Enter
    // and not the method remembered from the line before.
    const struct {
        const char16_t* word;
        const char16_t* shown;
    } methods[] = {{u"ENTER", u"Enter"}, {u"FORWARD", u"Forward"}, {u"BACKWARD", u"Backward"},
                   {u"STEPWISE", u"Stepwise"}, {u"SIDEWAYS", u"Enter"}};
    for (const auto& m : methods) {
        const CapturedPage& page = Line(LineFor(u"V", {u"Z1", u"Z2", u"Z3", u"Z4"}, {{u"SELECTMETHOD", m.word}}));
        EXPECT_EQ(page.parsed.ValueOf(u"Method"), m.shown) << Utf8(m.word);
        // Every method but enter ends with {z1, z3}.
        if (std::u16string(m.shown) != u"Enter") EXPECT_EQ(page.parsed.ValueOf(u"R2"), Fmt(kBSelected.r2));
    }
    const struct {
        const char16_t* word;
        const char* name; // none: no test of the residuals
    } tests[] = {{u"NONE", nullptr},
                 {u"CHISQUARED", "Chi-squared"},
                 {u"KOLMOGOROVSMIRNOV", "Kolmogorov-Smirnov"},
                 {u"DAGOSTINOPEARSON", "D'Agostino-Pearson"},
                 {u"SHAPIROWILK", "Shapiro-Wilk"},
                 {u"SHAPIROFRANCIA", "Shapiro-Francia"}};
    for (const auto& t : tests) {
        // The line names no method. It need not, because the selections on this sheet end with
        // these two variables, the same model that enter gives.
        const CapturedPage& page = Line(LineFor(u"V", {u"Z1", u"Z3"}, {{u"NORMALITYTEST", t.word}}));
        const std::string cells = page.parsed.CellsText();
        // Both directions are checked by one comparison: with a name the heading must be there,
        // with NONE it must be missing.
        EXPECT_EQ(Has(page, "Normal distribution of residuals"), t.name != nullptr) << Utf8(t.word);
        if (t.name) EXPECT_NE(cells.find(t.name), std::string::npos) << Utf8(t.word) << "\n" << cells;
    }
}

// Esc at any poll gives no report.
TEST_F(MultipleRegressionRun, EscStopsTheRun)
{
    // Sheet B repeated over 20,000 rows, each copy moved a little.
    std::vector<double> v, z[4];
    const std::vector<double>* zs[4] = {&kZ1, &kZ2, &kZ3, &kZ4};
    // The added patterns repeat after 11 rows for V and after 7 for the variables, with the
    // factors 3, 4, 5 and 6 giving each variable its own order. So the copies are not plain
    // repeats, while the shifts stay small, at most 0.5 for V and 0.6 for the others.
    for (int32_t i = 0; i < 20000; ++i) {
        v.push_back(kV[i % 30] + 0.05 * (i % 11));
        for (int j = 0; j < 4; ++j) z[j].push_back((*zs[j])[i % 30] + 0.1 * ((i * (j + 3)) % 7));
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"V", v), NumberColumn(u"Z1", z[0]), NumberColumn(u"Z2", z[1]),
                                          NumberColumn(u"Z3", z[2]), NumberColumn(u"Z4", z[3])}));
    // Stepwise selection together with automatic weights takes the run through several stages, so
    // the polls picked below fall into different parts of the work.
    const std::vector<Parameter> line =
        LineFor(u"V", {u"Z1", u"Z2", u"Z3", u"Z4"}, {{u"SELECTMETHOD", u"STEPWISE"}, {u"WEIGHTS", u"*** AutoWeight 1/SD^2 ***"}});
    // A first run without Esc counts the polls, so the stopping points follow the program when its
    // number of polls changes.
    const int32_t polls = harness().CountLinePolls(u"MULTIREGRESSION", line);
    // With more than 10 polls the points below are all different and in rising order: 11 would
    // give 1, 2, 3, 5 and 10.
    ASSERT_GT(polls, 10);
    ExpectEscStopsAtPolls(u"MULTIREGRESSION", line, polls, {1, 2, polls / 3, polls / 2, polls - 1});
    // The case that the counted polls do not cover: Esc is already there when the procedure is
    // entered.
    ExpectEscBeforeTheEntryStopsIt(u"MULTIREGRESSION", line);
}

}  // namespace
