// Simple regression run headless: the fits of every model form, weighted,
// automatically weighted and by subgroup against R's lm (r/regression.R) at
// 1e-10, the report's cells in its digit rule, the comparison of two
// subgroups' lines, the pages of bad input, the menu command with its
// dialog answered, and re-runs of the saved block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/document/recent_commands.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/script_settings.h"
#include "app/procedures/distplots/regression.h"
#include "app/shell/language.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

// The data frame d of r/regression.R: x around 2000 with ties, y with
// negative values, a positive yp for the logarithms, weights w, three
// subgroups g and two subgroups h.
const std::vector<double> kX = {1995, 1997, 1997, 1999, 2000, 2002, 2003, 2003, 2005, 2006, 2008, 2010};
// Row i of each vector is one case, so the four vectors must keep the same length and order: the
// fitted values and residuals further down are compared row by row. The sum of y is 43 and the sum
// of its squares 262.06, which gives a centred total of 262.06 - 43^2 / 12 = 107.9767, the figure
// the regression and residual sums of squares add up to.
const std::vector<double> kY = {-1.2, 0.4, 0.1, 1.9, 2.2, 3.8, 3.1, 4.6, 5.0, 6.7, 7.1, 9.3};
const std::vector<double> kYp = {1.3, 1.9, 2.2, 2.8, 3.1, 4.4, 4.0, 5.9, 6.3, 8.8, 9.1, 12.5};
const std::vector<double> kW = {1, 2, 1.5, 0.5, 3, 1, 2, 2.5, 1, 0.8, 1.2, 2};

// The column order matters beyond the names. These six columns fill positions 1 to 6, and the test
// of the save links expects its new columns at 7 and 8. G cycles through A, B, C and gives
// subgroups of four cases; H alternates P and Q and gives two subgroups of six.
std::vector<Column> Sheet()
{
    return {NumberColumn(u"X", kX),
            NumberColumn(u"Y", kY),
            NumberColumn(u"YP", kYp),
            NumberColumn(u"W", kW),
            TextColumn(u"G", {u"A", u"B", u"C", u"A", u"B", u"C", u"A", u"B", u"C", u"A", u"B", u"C"}),
            TextColumn(u"H", {u"P", u"Q", u"P", u"Q", u"P", u"Q", u"P", u"Q", u"P", u"Q", u"P", u"Q"})};
}

// The tolerance is relative: an expected 65.26 may be off by about 6.5e-9, an expected 0.0326 by
// about 3.3e-12. An expected value of exactly 0 would leave no tolerance at all, so such a value
// needs EXPECT_NEAR with its own bound.
void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, 1e-10 * std::fabs(expected)) << what;
}

// What R gives for one fit.
struct Expected {
    // The cases fill this struct by position, so a field moved or inserted here silently shifts
    // the numbers of each table below. Here a is the intercept and b the slope, in log10 units
    // where the model takes logarithms.
    double a, b, seA, seB, rSquared, sigma, ssRegression, ssResidual;
    // The limits are those of confint at its default level of 95%, for the intercept and then the
    // slope.
    double lowA, highA, lowB, highB;
};

// Two routes lead into the procedure. Compute calls the calculation directly and gives the
// unrounded numbers of the record; Line runs the script command and gives the finished page. The
// fixture owns the one record that Compute fills, so a reference it returned describes the latest
// call, not an earlier one.
class RegressionRuns : public ProcedureTest {
protected:
    // The script lines in these tests name no model and no normality test, so both come from the
    // settings written here. A test that needs another model overwrites the setting after this has
    // run; the 3 is found again in the saved block of the report test.
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::RegressionModel, kRegressionLine);
        WriteScriptSetting(ScriptSetting::NormalityTest, 3);
    }
    // The computation on its own, as the run entry starts it.
    RegressionRecord& Compute(const char16_t* x, const char16_t* y, int32_t model, const char16_t* weights = u"",
                              const char16_t* subgroups = u"", bool throughOrigin = false)
    {
        // The old fits are released before the record is overwritten, because the assignment on
        // the next line would lose the pointers to them. On the first call of a test the record is
        // still empty, so freeing has to accept a record without fits, as it also must in
        // TearDown.
        FreeRegressionRecords(record_);
        record_ = RegressionRecord{};
        CopyString(WideSpan(record_.variableX), WideView(x));
        CopyString(WideSpan(record_.variableY), WideView(y));
        CopyString(WideSpan(record_.weights), WideView(weights));
        CopyString(WideSpan(record_.subgroups), WideView(subgroups));
        record_.model = model;
        record_.mode = 2; // no values file
        record_.throughOrigin = throughOrigin ? 1 : 0;
        // The result is kept in a member since the function already returns the record. Tests read
        // computed_ after the call, and a false there means that the fits must not be touched.
        computed_ = ComputeRegression(record_);
        // Reached whether the computation succeeded or not, so a refused run does not leave the
        // long operation open for the next call.
        EndLongOperation();
        return record_;
    }
    void TearDown() override
    {
        // Frees what the last Compute left, before the base class takes down its own state.
        FreeRegressionRecords(record_);
        ProcedureTest::TearDown();
    }
    // Runs one REGRESSION script line and hands back the last page it produced. A dialog that
    // nobody answered counts as a failure, but the function still returns, so callers check
    // page.window before they read the page.
    const CapturedPage& Line(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"REGRESSION", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        ReadMissedPages(capture);
        return LastCapturedPage();
    }
    RegressionRecord record_{};
    bool computed_ = false;
};

void ExpectFit(const RegressionRecord& r, int32_t g, const Expected& e)
{
    // Index 0 is the fit of all data; subgroups follow from 1 in the order of categoryNames.
    const RegressionFit& f = r.fits[g];
    // In a helper, ASSERT leaves the helper and not the test. A fit that is not ok therefore skips
    // the comparisons of this case, and the caller's loop goes on with the next one.
    ASSERT_TRUE(f.ok);
    ExpectNear(f.intercept, e.a, "a");
    ExpectNear(f.slope, e.b, "b");
    ExpectNear(f.seIntercept, e.seA, "SE(a)");
    ExpectNear(f.seSlope, e.seB, "SE(b)");
    ExpectNear(f.rSquared, e.rSquared, "R^2");
    ExpectNear(f.residualSd, e.sigma, "sigma");
    ExpectNear(f.ssRegression, e.ssRegression, "regression SS");
    ExpectNear(f.ssResidual, e.ssResidual, "residual SS");
    // The intercept's interval is the confidence band at x = 0.
    ExpectNear(EvaluateRegressionCurve(r, g, 0.0, -kRegressionConfidenceBand), e.lowA, "confint a low");
    ExpectNear(EvaluateRegressionCurve(r, g, 0.0, kRegressionConfidenceBand), e.highA, "confint a high");
    // f.t is the two-sided t quantile for the residual degrees of freedom. For lm(y ~ x) it is
    // 2.2281 at 10 degrees of freedom: 0.66432 - 2.2281 * 0.032595 = 0.59169, the lower limit in
    // the table.
    ExpectNear(f.slope - f.t * f.seSlope, e.lowB, "confint b low");
    ExpectNear(f.slope + f.t * f.seSlope, e.highB, "confint b high");
}

// --- the fits against lm ---

TEST_F(RegressionRuns, EveryModelFormEqualsLm)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const struct {
        const char* what;
        const char16_t* y;
        int32_t model;
        const char16_t* weights;
        // Each expected value is on the scale of the fitted model: for the log10(y) forms, sigma
        // and the sums of squares belong to log10(yp) and are not transformed back.
        Expected e;
    } cases[] = {
        // summary(fit)$coefficients, r.squared, sigma, anova(fit)[["Sum Sq"]], confint(fit)
        {"lm(y ~ x)", u"Y", kRegressionLine, u"",
         {-1326.4368678061435, 0.66431810254625245, 65.257809508800221, 0.032594870729216428, 0.97649203385725292,
          0.50381661586401483, 105.43835484246001, 2.5383118242066831, -1471.8403285682205, -1181.0334070440665,
          0.59169220469901518, 0.73694400039348973}},
        {"lm(y ~ x, weights = w)", u"Y", kRegressionLine, u"W",
         {-1338.6754348335708, 0.67042421736123536, 68.756505513955744, 0.034342065979880688, 0.97443152791209897,
          0.64276097756409656, 157.45104812207333, 4.1314167427915311, -1491.874476096024, -1185.4763935711176,
          0.59390532589398715, 0.74694310882848358}},
        {"lm(y ~ log10(x))", u"Y", kRegressionLogX, u"",
         {-10108.215341287831, 3062.8067992523943, 496.77520550610654, 150.47040202373483, 0.97643294148371229,
          0.50444944461531782, 105.43197424493964, 2.5446924217270261, -11215.099477379452, -9001.3312051962093,
          2727.5378504293167, 3398.0757480754719}},
        {"lm(log10(yp) ~ x)", u"YP", kRegressionLogY, u"",
         {-126.9720001256488, 0.06373168699993477, 6.9590118607147193, 0.0034758765841273248, 0.9711139564171688,
          0.053726378985338566, 0.97041449743054864, 0.028865237988762293, -142.47764482394055,
          -111.46635542735704, 0.055986951338131342, 0.071476422661738204}},
        {"lm(log10(yp) ~ log10(x))", u"YP", kRegressionLogXLogY, u"",
         {-969.55972359893974, 293.86322401735657, 52.773003420708363, 15.984644468364692, 0.97126229941015896,
          0.053588246698297343, 0.97056273357733525, 0.028717001841975759, -1087.1453028566245,
          -851.97414434125494, 258.24721664220573, 329.47923139250742}},
        {"lm(log10(yp) ~ log10(x), weights = w)", u"YP", kRegressionLogXLogY, u"W",
         {-957.68013783857452, 290.2647591429012, 56.431944162950643, 17.092894947695825, 0.96648511052811559,
          0.069374874324689723, 1.3879115664532329, 0.04812873187566493, -1083.418345121165, -831.94193055598419,
          252.17941581702024, 328.35010246878215}},
        // The three passes of r/regression.R written out with lm and abs(residuals).
        {"automatic weights", u"Y", kRegressionLine, kAutoWeightEntry,
         {-1328.4413240099475, 0.66532232054298013, 54.092510061453297, 0.027068866781849131, 0.98371656787724215,
          1.2602795891389418, 959.52842139172856, 15.883046428002196, -1448.96694727933, -1207.9157007405649,
          0.60500912678710139, 0.72563551429885886}},
    };
    // Compute frees the record of the previous pass, so r must not be kept beyond the loop body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RegressionRecord& r = Compute(u"X", c.y, c.model, c.weights);
        ASSERT_TRUE(computed_);
        // Weights change the influence of a case but not the count: n stays 12 in the weighted and
        // automatically weighted fits too.
        EXPECT_EQ(r.n, 12);
        ExpectFit(r, 0, c.e);
    }
}

TEST_F(RegressionRuns, WeightedBandsEqualPredict)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const RegressionRecord& r = Compute(u"X", u"Y", kRegressionLine, u"W");
    ASSERT_TRUE(computed_);
    // predict(lm(y ~ x, weights = w), data.frame(x = 2001), interval = "confidence")
    ExpectNear(EvaluateRegressionCurve(r, 0, 2001, 0), 2.8434241062611818, "fit");
    // The last argument picks the curve: 0 is the line, 1 the confidence band and 2 the prediction
    // band, with the sign choosing the lower or upper side. Both limits lie 0.3435 from the fit of
    // 2.8434.
    ExpectNear(EvaluateRegressionCurve(r, 0, 2001, -1), 2.4999288392012016, "lwr");
    ExpectNear(EvaluateRegressionCurve(r, 0, 2001, 1), 3.186919373321162, "upr");
    // The same with interval = "prediction" (a new case of weight 1)
    ExpectNear(EvaluateRegressionCurve(r, 0, 2001, -2), 1.3706467000763944, "prediction lwr");
    // The prediction band adds the residual variance of the new case to that of the line. With t *
    // sigma = 2.2281 * 0.64276 = 1.4322, the half width is sqrt(0.3435^2 + 1.4322^2) = 1.4728, and
    // 2.8434 + 1.4728 = 4.3162.
    ExpectNear(EvaluateRegressionCurve(r, 0, 2001, 2), 4.3162015124459696, "prediction upr");
    // So far from the data, the uncertainty of the line outweighs the scatter of a case: this
    // limit is only about 0.007 below the confidence limit of -1491.8745 in the table of weighted
    // fits.
    ExpectNear(EvaluateRegressionCurve(r, 0, 0, -2), -1491.8811701309953, "prediction lwr at 0");
}

TEST_F(RegressionRuns, ThroughTheOriginAndTheParabola)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    {
        // The braces keep each reference local to its block, because the second Compute below
        // refills the same record.
        const RegressionRecord& r = Compute(u"X", u"Y", kRegressionLine, u"", u"", true);
        ASSERT_TRUE(computed_);
        const RegressionFit& f = r.fits[0];
        // lm(y ~ 0 + x): coefficients, sigma, anova Sum Sq; R^2 centred:
        // 1 - sum(resid^2) / sum((y - mean(y))^2)
        ExpectNear(f.slope, 0.001793093102077075, "b");
        ExpectNear(f.seSlope, 0.00045055692955531913, "SE(b)");
        ExpectNear(f.residualSd, 3.1248093498807807, "sigma");
        // Without an intercept the sums of squares are taken about 0 and not about the mean:
        // 154.6512 + 107.4088 = 262.06, the sum of the squared y values.
        ExpectNear(f.ssRegression, 154.6512317958742, "regression SS");
        ExpectNear(f.ssResidual, 107.40876820412583, "residual SS");
        // R^2 nevertheless uses the centred total: 1 - 107.40877 / 107.97667 = 0.00526. The
        // uncentred total would give 0.59, the value R's own summary follows for a model without
        // intercept.
        ExpectNear(f.rSquared, 0.0052594553996928584, "centred R^2");
        // One coefficient is estimated, so 12 - 1 = 11 degrees of freedom remain.
        EXPECT_EQ(f.df, 11);
        // confint(lm(y ~ 0 + x))
        ExpectNear(f.slope - f.t * f.seSlope, 0.00080142398634936384, "low");
        ExpectNear(f.slope + f.t * f.seSlope, 0.002784762217804786, "high");
    }
    {
        const RegressionRecord& r = Compute(u"X", u"Y", kRegressionParabola);
        ASSERT_TRUE(computed_);
        const RegressionFit& f = r.fits[0];
        // lm(y ~ x + I(x^2)): the coefficients are badly conditioned at x
        // near 2000 (their SEs are 30931, 30.9 and 0.0077): 1e-6.
        EXPECT_NEAR(f.intercept, 15171.147409680949, 1e-6 * 15171.0);
        // The tolerance is an absolute bound worked out from the rounded size of the coefficient,
        // here 1.58e-5.
        EXPECT_NEAR(f.slope, -15.813885802072663, 1e-6 * 15.8);
        EXPECT_NEAR(f.quadratic, 0.0041146910624433519, 1e-6 * 0.0041);
        // The fitted values are well determined even where the three coefficients nearly cancel
        // each other, so sigma, R^2 and the sums of squares are still held to 1e-10.
        ExpectNear(f.residualSd, 0.52287031407959883, "sigma");
        ExpectNear(f.rSquared, 0.97721229628520401, "R^2");
        // sum(anova(fit)[["Sum Sq"]][1:2]) and its residual row
        ExpectNear(f.ssRegression, 105.43835484246001 + 0.077771536095398178, "regression SS");
        ExpectNear(f.ssResidual, 2.460540288111285, "residual SS");
        // Three coefficients leave 12 - 3 = 9.
        EXPECT_EQ(f.df, 9);
    }
}

TEST_F(RegressionRuns, SubgroupFitsEqualLmOnSplit)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const RegressionRecord& r = Compute(u"X", u"Y", kRegressionLine, u"", u"G");
    ASSERT_TRUE(computed_);
    // An ASSERT, since the loop below indexes the fits up to 3.
    ASSERT_EQ(r.categories, 3);
    // Names count from 1 like the fits, so that name g belongs to fit g; the expected table counts
    // from 0, hence groups[g - 1] in the loop.
    EXPECT_EQ(std::u16string(WideView(r.categoryNames[1]).view()), u"A");
    // lapply(split(d, d$g), function(s) lm(y ~ x, s))
    const Expected groups[] = {
        {-1328.0556363636197, 0.66509090909090074, 214.21534381323767, 0.10706729173130977, 0.95072393335464855,
         0.88775508498070033, 30.411281818181816, 1.5762181818181811, -2249.7498701758664, -406.36140255137309,
         0.20441753405629881, 1.1257642841255027},
        {-1234.0249999999862, 0.61818181818181128, 82.780164956507789, 0.041348648633316838, 0.99113147389009526,
         0.33591800947686806, 25.22181818181819, 0.22568181818180247, -1590.1993027192152, -877.85069728075723,
         0.44027294226821923, 0.79609069409540334},
        {-1382.1421348314454, 0.69213483146066657, 105.59934641583526, 0.052707289116107482, 0.98853479290464918,
         0.49723957104321587, 42.635505617977536, 0.49449438202248264, -1836.4994509472981, -927.78481871559279,
         0.46535367006755257, 0.91891599285378056},
    };
    for (int32_t g = 1; g <= 3; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(r.fits[g].n, 4);
        ExpectFit(r, g, groups[g - 1]);
    }
    // The all-data fit is lm(y ~ x).
    ExpectNear(r.fits[0].slope, 0.66431810254625245, "b");
}

// --- the report ---

TEST_F(RegressionRuns, ScriptLineReportEqualsLm)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& page = Line({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(page.window, nullptr);
    const ParsedPage& p = page.parsed;
    // The cells are compared as text. The expected number goes through the same formatting helpers
    // as a report cell, so these checks cover rounding and layout, while the precision of the
    // numbers is tested through Compute.
    EXPECT_EQ(p.ValueOf(u"Variable Y"), u"Y");
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"12");
    // summary(lm(y ~ x))$r.squared, $sigma
    EXPECT_EQ(p.ValueOf(u"R2"), Fmt(0.97649203385725292, 4));
    EXPECT_EQ(p.ValueOf(u"Residual standard deviation"), Fmt(0.50381661586401483, 4));
    // The equation is looked for in the raw page, which is UTF-8, so the expected text is
    // converted first. The sign between the terms is that of the slope, here a plus.
    EXPECT_NE(page.html.find(Utf8(u"y = " + Fmt(-1326.4368678061435) + u" + " + Fmt(0.66431810254625245) + u" x")),
              std::string::npos);
    // summary(fit)$coefficients and confint(fit)
    const auto* intercept = p.FindRow(u"Intercept");
    ASSERT_NE(intercept, nullptr);
    // The row holds its label, the estimate, the standard error, the interval, t and P. The size
    // is asserted because the cells are then read by index.
    ASSERT_EQ(intercept->size(), 6u);
    EXPECT_EQ((*intercept)[1], Fmt(-1326.4368678061435));
    EXPECT_EQ((*intercept)[2], Fmt(65.257809508800221));
    EXPECT_EQ((*intercept)[3], Interval(-1471.8403285682205, -1181.0334070440665));
    // t is the estimate over its standard error: -1326.4369 / 65.2578 = -20.326.
    EXPECT_EQ((*intercept)[4], Fmt(-20.326101623550041));
    EXPECT_EQ((*intercept)[5], PValueCell(false, 1.8320938202841246e-09));
    const auto* slope = p.FindRow(u"Slope");
    ASSERT_NE(slope, nullptr);
    ASSERT_EQ(slope->size(), 6u);
    EXPECT_EQ((*slope)[3], Interval(0.59169220469901518, 0.73694400039348973));
    EXPECT_EQ((*slope)[4], Fmt(20.381062654462092));
    // anova(lm(y ~ x)): F and its P
    EXPECT_EQ(p.ValueOf(u"F-ratio"), Fmt(415.38771492510938, 4));
    EXPECT_EQ(p.ValueOf(u"Significance level"), AsCell(PValueText(true, false, 1.784324530733125e-09)));
    EXPECT_TRUE(p.HasLink(u"cmd:SAVEPREDICTED"));
    EXPECT_TRUE(p.HasLink(u"cmd:SAVERESIDUALS"));
    EXPECT_TRUE(p.HasLink(u"cmd:SCATTERPLOT2"));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kRegressionType);
    EXPECT_EQ(std::u16string(page.item->name), u"Y - X");
    // The saved block has a fixed size whatever the lengths of the names. The re-run tests patch
    // bytes at offsets in it, so a change of the layout should show up here first.
    ASSERT_EQ(page.blob.size(), 33112u);
    // Names are stored as two bytes per character with the low byte first; for a plain letter the
    // byte at the offset is the letter itself.
    EXPECT_EQ(page.blob[RegressionBlock::VariableX], 'X');
    EXPECT_EQ(page.blob[RegressionBlock::VariableY], 'Y');
    EXPECT_EQ(page.blob[RegressionBlock::Model], kRegressionLine);
    EXPECT_EQ(page.blob[RegressionBlock::NormalityTest], 3);
}

TEST_F(RegressionRuns, WeightedReportNamesItsWeights)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& page = Line({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"WEIGHTS", u"W"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_EQ(page.parsed.ValueOf(u"Weights"), u"W");
    EXPECT_TRUE(Has(page, "Weighted least squares regression"));
    // confint(lm(y ~ x, weights = w)): the intercept's interval
    const auto* intercept = page.parsed.FindRow(u"Intercept");
    ASSERT_NE(intercept, nullptr);
    // The unweighted fit would give -1471.84 to -1181.03 here, so this cell shows that the weights
    // entered the fit and not just the title.
    EXPECT_EQ((*intercept)[3], Interval(-1491.874476096024, -1185.4763935711176));
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(std::u16string(page.item->name), u"Y - X (weighted)");
    EXPECT_EQ(page.blob[RegressionBlock::Weights], 'W');
}

// A saved block re-run with a subgroup variable (a script line sets none).
std::vector<uint8_t> WithSubgroups(std::vector<uint8_t> blob, const char16_t* name)
{
    // Writes each character as low byte, then high byte: H becomes 0x48, 0x00. No terminator is
    // written, so the field must still be zero behind the name, as it is in a block saved without
    // subgroups. The block is a copy, and the caller's bytes stay as they were.
    for (size_t i = 0; name[i] != 0; ++i) {
        blob[RegressionBlock::Subgroups + 2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
        blob[RegressionBlock::Subgroups + 2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
    }
    return blob;
}

TEST_F(RegressionRuns, TwoSubgroupsCompareTheirLines)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& first = Line({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_TRUE(first.item.has_value());
    // The item and the block are copied before the results windows are closed, so the re-run does
    // not depend on the first page.
    const SavedAnalysis item = *first.item;
    const std::vector<uint8_t> blob = WithSubgroups(first.blob, u"H");
    harness().CloseResultsWindows();
    RunCapture rerun;
    // With false the block is run as it stands; true, used in the menu test, opens the dialog for
    // editing first.
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    const CapturedPage& page = *rerun.LastPage();
    EXPECT_TRUE(Has(page, "Comparison of regression lines"));
    // var.test(P$y, Q$y): P 0.9159, no warning.
    EXPECT_FALSE(Has(page, "residual variances of the two subgroups differ"));
    const ParsedPage& p = page.parsed;
    // coef(lm(y ~ x, P))[2] - coef(lm(y ~ x, Q))[2], and its SE, t and P
    // from the interaction of lm(y ~ x * h) (t^2 is the F of
    // anova(lm(y ~ x + h), lm(y ~ x * h)))
    EXPECT_EQ(p.ValueOf(u"Difference"), Fmt(-0.065679583574364986));
    EXPECT_EQ(p.ValueOf(u"t"), Fmt(-1.8069614223040369));
    // Two separate lines take four coefficients: 12 - 4 = 8.
    EXPECT_EQ(p.ValueOf(u"Residual DF"), u"8");
    EXPECT_EQ(p.ValueOf(u"P"), PValueCell(false, 0.10839321824399818));
    EXPECT_EQ(p.ValueOf(u"Standard error"), Fmt(0.036348082899586291));
    // coef(lm(y ~ h + x))["x"] and the intercepts' difference
    EXPECT_NE(page.html.find(Utf8(Fmt(0.65003589375452175))), std::string::npos);
    // This standard error uses the residual SD of the two separate lines, 0.27663 on 8 degrees of
    // freedom: divided by sqrt(232.17), from the sum of squares of x within the subgroups, it
    // gives 0.018155. The residual SD of the parallel lines, 0.30949, would give 0.02031.
    EXPECT_NE(page.html.find(Utf8(Fmt(0.018155445317290589))), std::string::npos);
    EXPECT_EQ(p.ValueOf(u"Difference of the intercepts"), Fmt(-0.75827949270175687));
    // Here the residual SD is that of the parallel lines, on 9 degrees of freedom. The t that
    // follows is -0.75828 / 0.181266 = -4.18325.
    EXPECT_NE(page.html.find(Utf8(Fmt(0.18126583564109092))), std::string::npos);
    EXPECT_NE(page.html.find(Utf8(Fmt(-4.1832455080126723))), std::string::npos);
    EXPECT_TRUE(p.HasLink(u"cmd:SAVEPREDICTED"));
}

TEST_F(RegressionRuns, ComparisonWithoutErrorVarianceOrFitIsANotice)
{
    const struct {
        const char* what;
        std::vector<double> x, y;
    } cases[] = {
        // Two subgroups of two cases: N - 4 = 0.
        {"2 + 2 cases", {1, 2, 3, 5}, {2, 3, 1, 6}},
        // Subgroup Q's x does not vary: its line cannot be fitted.
        {"constant x in one subgroup", {1, 4, 2, 4, 3, 4}, {2, 3, 1, 6, 5, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::u16string> h;
        // Cases alternate between P and Q by their position. In the second data set the odd
        // positions hold x = 4, 4, 4, so Q has no spread in x, while P gets 1, 2, 3.
        for (size_t i = 0; i < c.x.size(); ++i) h.push_back(i % 2 == 0 ? u"P" : u"Q");
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", c.x), NumberColumn(u"Y", c.y), TextColumn(u"H", h)}));
        const CapturedPage& first = Line({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
        // The line through all data can still be fitted in both data sets, so the first run gives
        // a normal page with a block to start from.
        ASSERT_TRUE(first.item.has_value());
        const SavedAnalysis item = *first.item;
        const std::vector<uint8_t> blob = WithSubgroups(first.blob, u"H");
        harness().CloseResultsWindows();
        RunCapture rerun;
        ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
        ReadMissedPages(rerun);
        ASSERT_NE(rerun.LastPage(), nullptr);
        const CapturedPage& page = *rerun.LastPage();
        EXPECT_TRUE(Has(page, "Comparison of regression lines"));
        // The heading of the comparison stays and the notice takes the place of its tables. The
        // two checks after the notice make sure that no result of a division by zero is printed.
        EXPECT_EQ(page.parsed.FindRow(u"Difference of the intercepts"), nullptr);
        EXPECT_TRUE(Has(page, "No regression line can be fitted"));
        EXPECT_FALSE(Has(page, "nan"));
        EXPECT_FALSE(Has(page, "inf"));
        // Closes the page of this pass so that the next data set starts without an open results
        // window.
        harness().CloseResultsWindows();
    }
}

TEST_F(RegressionRuns, ThroughTheOriginReportHasNoInterceptOrRSquared)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& first = Line({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_TRUE(first.item.has_value());
    const SavedAnalysis item = *first.item;
    std::vector<uint8_t> blob = first.blob;
    // The script lines here carry no such option, so it is switched on in the saved block.
    blob[RegressionBlock::ThroughOrigin] = 1;
    harness().CloseResultsWindows();
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    const ParsedPage& p = rerun.LastPage()->parsed;
    EXPECT_EQ(p.FindRow(u"Intercept"), nullptr);
    // The record does hold an R^2 for this model, the centred value 0.00526 checked above; the
    // report leaves the row out.
    EXPECT_EQ(p.FindRow(u"R2"), nullptr);
    // anova(lm(y ~ 0 + x)): 1 and 11 degrees of freedom, F 15.84
    const auto* residual = p.FindRow(u"Residual");
    ASSERT_NE(residual, nullptr);
    EXPECT_EQ((*residual)[1], u"11");
    // F is 154.65123 / (107.40877 / 11) = 15.8382.
    EXPECT_EQ(p.ValueOf(u"F-ratio"), Fmt(15.838218594236427));
    // The equation has no intercept term, not even a zero.
    EXPECT_NE(rerun.LastPage()->html.find(Utf8(u"y = " + Fmt(0.001793093102077075) + u" x")), std::string::npos);
}

// --- bad input ---

TEST_F(RegressionRuns, BadInputGivesItsPage)
{
    const struct {
        const char* what;
        std::vector<Column> sheet;
        std::vector<Parameter> extra;
        int32_t model;
        // Searched for in the raw HTML. The brackets in texts such as >2< tie the number to a
        // whole cell, so 12 or 0.2 does not match, and the > of a filter appears there as &gt;.
        const char* text; // on the page
        const char* absent; // not on the page ("" none)
    } cases[] = {
        {"two pairs", {NumberColumn(u"X", {1, 2}), NumberColumn(u"Y", {4, 1})}, {}, kRegressionLine, ">2<", ""},
        {"texts", {TextColumn(u"X", {u"a", u"b", u"c"}), NumberColumn(u"Y", {4, 1, 3})}, {}, kRegressionLine, ">0<",
         ""},
        {"filter selects nothing", {NumberColumn(u"X", {1, 2, 3}), NumberColumn(u"Y", {4, 1, 3})},
         {{u"FILTER", u"X>10"}}, kRegressionLine, "X&gt;10", ""},
        // Rows 2 and 4 have weights 0 and -1: both listed.
        {"weights 0 and below",
         {NumberColumn(u"X", {1, 2, 3, 4, 5}), NumberColumn(u"Y", {2, 1, 4, 3, 6}), NumberColumn(u"W", {1, 0, 2, -1, 1})},
         {{u"WEIGHTS", u"W"}}, kRegressionLine, ">4<", ""},
        // Row 3 has x 0 and row 2 y -1: the first case in x order is named.
        {"log of x 0", {NumberColumn(u"X", {1, 2, 0, 4}), NumberColumn(u"Y", {2, -1, 4, 3})}, {}, kRegressionLogXLogY,
         ">3<", ""},
        {"log of y below 0", {NumberColumn(u"X", {1, 2, 3, 4}), NumberColumn(u"Y", {2, -1, 4, 3})}, {},
         kRegressionLogY, ">2<", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Chosen per case through the setting. It does not need to be put back, since SetUp writes
        // the straight line again before the next test.
        WriteScriptSetting(ScriptSetting::RegressionModel, c.model);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        std::vector<Parameter> line = {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}};
        line.insert(line.end(), c.extra.begin(), c.extra.end());
        const CapturedPage& page = Line(line);
        ASSERT_NE(page.window, nullptr);
        // A page that reports bad input has no saved analysis behind it, and so nothing to re-run.
        EXPECT_FALSE(page.item.has_value());
        EXPECT_EQ(page.parsed.FindRow(u"Slope"), nullptr);
        EXPECT_TRUE(Has(page, c.text)) << page.parsed.CellsText();
        harness().CloseResultsWindows();
    }
}

TEST_F(RegressionRuns, WeightsListEveryRowBelowOrAtZero)
{
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"X", {1, 2, 3, 4, 5}), NumberColumn(u"Y", {2, 1, 4, 3, 6}), NumberColumn(u"W", {1, 0, 2, -1, 1})}));
    const CapturedPage& page = Line({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"WEIGHTS", u"W"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_TRUE(Has(page, "This value must be greater than 0."));
    // These are worksheet row numbers, listed in one cell; the run does not stop at the first bad
    // weight.
    EXPECT_EQ(page.parsed.ValueOf(u"Rows:"), u"2, 4");
}

TEST_F(RegressionRuns, ConstantYIsNoFitAndNoNumbers)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 2, 3, 4}), NumberColumn(u"Y", {5, 5, 5, 5})}));
    const CapturedPage& page = Line({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(page.window, nullptr);
    EXPECT_TRUE(Has(page, "No regression line can be fitted"));
    EXPECT_EQ(page.parsed.FindRow(u"Slope"), nullptr);
    EXPECT_FALSE(page.parsed.HasLink(u"cmd:SAVEPREDICTED"));
    EXPECT_FALSE(Has(page, "nan"));
    const RegressionRecord& r = Compute(u"X", u"Y", kRegressionLine);
    // A computation can succeed without giving a line: computed_ says that the data were accepted,
    // ok says whether this fit exists. Callers need to look at both.
    ASSERT_TRUE(computed_);
    EXPECT_FALSE(r.fits[0].ok);
    // The y range of constant data is widened to keep a width: a constant 5 becomes 2.5 to 7.5.
    EXPECT_DOUBLE_EQ(r.yMinimum, 2.5);
    EXPECT_DOUBLE_EQ(r.yMaximum, 7.5);
}

TEST_F(RegressionRuns, MoreThan24SubgroupsGiveTheLimitPage)
{
    std::vector<double> x, y, g;
    for (int i = 0; i < 50; ++i) {
        x.push_back(i);
        y.push_back(i % 7);
        // 50 rows over 25 values give 25 subgroups of two cases, one subgroup more than the limit.
        g.push_back(i % 25);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y), NumberColumn(u"G", g)}));
    // A refused run leaves fits null, so nothing may be indexed here.
    EXPECT_FALSE(Compute(u"X", u"Y", kRegressionLine, u"", u"G").fits);
    EXPECT_FALSE(computed_);
    // 24 subgroups are fitted.
    for (auto& v : g) v = std::fmod(v, 24.0);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y), NumberColumn(u"G", g)}));
    EXPECT_EQ(Compute(u"X", u"Y", kRegressionLine, u"", u"G").categories, 24);
    EXPECT_TRUE(computed_);
}

// --- the menu and the saved analysis ---

TEST_F(RegressionRuns, MenuCommandReRunAndEditedOrCancelled)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_REGRESSION, IDD_VARS_REGRESSION, menu, [](HWND dialog) {
        // In this dialog the first name is Y and the second X, the reverse of the order in the
        // script lines.
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Y");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"X");
        // The dialogs of the regression family remember the last filter.
        SetDlgItemTextW(dialog, IDC_VARS_CRITERION, u"");
        // Clears the five model buttons and checks the second, the straight line; the residual SD
        // below is therefore that of the script report.
        CheckRadioButton(dialog, IDC_VARS_RADIO_7101, IDC_VARS_RADIO_7105, IDC_VARS_RADIO_7102);
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    const CapturedPage& page = *menu.LastPage();
    EXPECT_EQ(page.parsed.ValueOf(u"Residual standard deviation"), Fmt(0.50381661586401483, 4));
    int32_t code = 0, title = 0;
    // Index 0 is the command used last.
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_STATISTICS_REGRESSION));
    ASSERT_TRUE(page.item.has_value());
    const SavedAnalysis item = *page.item;
    const std::vector<uint8_t> blob = page.blob;
    harness().CloseResultsWindows();

    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Residual standard deviation"), Fmt(0.50381661586401483, 4));
    harness().CloseResultsWindows();

    // Edited to log(y) = a + b x on YP: lm(log10(yp) ~ x)
    RunCapture changed;
    // The answers are queued before the re-run, because the dialog opens and closes inside that
    // call. They change just the Y name and the model; X comes from the saved block.
    QvAnswerDialog(IDD_VARS_REGRESSION);
    QvAnswerSetText(IDC_VARS_NAME_1, u"YP");
    // Both buttons are set explicitly so that the old model does not stay checked beside the new
    // one.
    QvAnswerSetCheck(IDC_VARS_RADIO_7102, BST_UNCHECKED);
    QvAnswerSetCheck(IDC_VARS_RADIO_7104, BST_CHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, changed));
    // Drops answers that were not used, which could otherwise reach a later dialog.
    QvClearDialogAnswers();
    ReadMissedPages(changed);
    ASSERT_NE(changed.LastPage(), nullptr);
    EXPECT_EQ(changed.LastPage()->parsed.ValueOf(u"Residual standard deviation"), Fmt(0.053726378985338566, 4));
    EXPECT_EQ(changed.LastPage()->blob[RegressionBlock::Model], kRegressionLogY);
    EXPECT_NE(std::u16string(changed.LastPage()->item->name).find(u"(log)"), std::u16string::npos);
    harness().CloseResultsWindows();

    // Edit then Cancel: no page.
    RunCapture cancelled;
    QvAnswerDialog(IDD_VARS_REGRESSION);
    QvAnswerCancel();
    // Cancel makes the re-run return false, which is the expected result here.
    EXPECT_FALSE(harness().Rerun(item, blob, true, cancelled));
    QvClearDialogAnswers();
    EXPECT_EQ(cancelled.LastPage(), nullptr);
}


TEST_F(RegressionRuns, TheSaveLinksWriteEachValueInItsRow)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& page = Line({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"WEIGHTS", u"W"}});
    ASSERT_NE(page.window, nullptr);
    // Each click opens its own dialog for the target column, so its answers are queued again
    // before the second link.
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerPress(IDOK);
    ClickPageLink(page, u"cmd:SAVEPREDICTED");
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerPress(IDOK);
    ClickPageLink(page, u"cmd:SAVERESIDUALS");
    // Row 0 is the column heading; the values start at row 1, hence i + 1 in the loop below.
    EXPECT_EQ(harness().CellText(7, 0), u"REGR_Pred1");
    EXPECT_EQ(harness().CellText(8, 0), u"REGR_Resid1");
    // fitted(lm(y ~ x, weights = w)) and residuals(...), in row order (the
    // fit itself ran on the cases sorted by x).
    const double fitted[] = {-1.1791211979067753, 0.16172723681631326, 0.16172723681605883, 1.502575671538795,
                             2.172999888899942,   3.5138483236223585,  4.1842725409837582,  4.1842725409834731,
                             5.5251209757060646,  6.1955451930672085,  7.5363936277898169,  8.8772420625123338};
    // A residual is the observed minus the fitted value: for the first row -1.2 - (-1.17912) =
    // -0.02088.
    const double residuals[] = {-0.020878802093224763, 0.23827276318368676, -0.061727236816058829,
                                0.39742432846120501,   0.027000111100058191, 0.28615167637764111,
                                -1.0842725409837581,   0.41572745901652625,  -0.52512097570606486,
                                0.50445480693279143,   -0.43639362778981716, 0.42275793748766688};
    for (int32_t i = 0; i < 12; ++i) {
        // The cells are read back as text, so the bound is an absolute 1e-9 and not the relative
        // 1e-10 of the fits.
        EXPECT_NEAR(std::stod(Utf8(harness().CellText(7, i + 1))), fitted[i], 1e-9) << i;
        EXPECT_NEAR(std::stod(Utf8(harness().CellText(8, i + 1))), residuals[i], 1e-9) << i;
    }
    // The plot's link opens its dialog (answered here) and the plot of the
    // report's variables.
    RunCapture linked;
    QvAnswerDialog(IDD_VARS_REGRESSION_PLOT);
    QvAnswerPress(IDOK);
    // The click runs inside the capture so that the graph it opens is recorded in linked.
    harness().CaptureAction([&] { ClickPageLink(page, u"cmd:SCATTERPLOT2"); }, linked);
    EXPECT_TRUE(linked.messageBoxes.empty());
    // Asserted, because back() on an empty list is undefined.
    ASSERT_FALSE(linked.graphs.empty());
    // The parameters of a captured graph come without a type; the cast is valid as long as this
    // link opens a plot that keeps a RegressionRecord.
    const auto& plotted = *static_cast<const RegressionRecord*>(linked.graphs.back().parameters);
    EXPECT_EQ(plotted.n, 12);
    EXPECT_EQ(std::u16string(plotted.variableX), u"X");
}

// Every poll of a run with subgroups and automatic weights comes before its
// page begins: Esc at any gives no report.
TEST_F(RegressionRuns, EscAtAnyStageGivesNoReport)
{
    std::vector<double> x, y, g;
    // The sheet is large enough for the run to poll for Esc many times. x repeats after 997 rows,
    // so ties occur throughout.
    for (int32_t i = 0; i < 20000; ++i) {
        x.push_back(i % 997);
        y.push_back((i * 37) % 101 + 0.01 * (i % 997));
        g.push_back(i % 3);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y), NumberColumn(u"G", g)}));
    const std::vector<Parameter> line = {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"WEIGHTS", kAutoWeightEntry}};
    // Counts the polls of an undisturbed run first; the stops below are placed relative to that
    // count.
    const int32_t polls = harness().CountLinePolls(u"REGRESSION", line);
    // Above 10 the chosen stops are distinct and within the run: 11 polls would give 1, 2, 3, 5
    // and 10.
    ASSERT_GT(polls, 10);
    ExpectEscStopsAtPolls(u"REGRESSION", line, polls, {1, 2, polls / 3, polls / 2, polls - 1});
    ExpectEscBeforeTheEntryStopsIt(u"REGRESSION", line);
}


TEST_F(RegressionRuns, TheReportLanguageSetsTheTableWidths)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // Looks the index up by its code, so the test does not depend on the order of the languages.
    // An unknown code gives 0, which the ASSERT_GT below rejects.
    auto languageOf = [](const char16_t* wanted) {
        for (uint32_t index = 1; index <= 14; ++index) {
            WCHAR code[kLanguageCodeCapacity] = {};
            GetLanguageCode(index, WideSpan(code));
            if (std::u16string(code) == wanted) return static_cast<int32_t>(index);
        }
        return 0;
    };
    const int32_t kept = ReportLanguage;
    // 540 wide, 600 for Russian and Polish.
    const struct {
        const char16_t* language;
        const char* width;
    } cases[] = {{u"ru", "width: 46em"}, {u"pl", "width: 46em"}, {u"es", "width: 41em"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.language));
        const int32_t language = languageOf(c.language);
        ASSERT_GT(language, 1);
        ReportLanguage = language;
        const CapturedPage& page = Line({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
        // The global language is put back before the first assertion on the page, since a failing
        // ASSERT leaves the test at once and would pass the language on to later tests.
        ReportLanguage = kept;
        ASSERT_NE(page.window, nullptr);
        EXPECT_NE(page.html.find(c.width), std::string::npos);
        harness().CloseResultsWindows();
    }
}

} // namespace

namespace {

// The dialog's Subgroups button: the report of all data and of the three
// subgroups of G (their fits as on split() in r/regression.R).
TEST_F(RegressionRuns, SubgroupsFromTheDialog)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_REGRESSION, IDD_VARS_REGRESSION, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Y");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"X");
        SetDlgItemTextW(dialog, IDC_VARS_CRITERION, u"");
        CheckRadioButton(dialog, IDC_VARS_RADIO_7101, IDC_VARS_RADIO_7105, IDC_VARS_RADIO_7102);
        EXPECT_NE(GetDlgItem(dialog, IDC_VARS_SUBGROUP), nullptr);
        // The answers for the inner dialog are queued before the click: SendMessageW returns after
        // the button's handler has finished, and by then that dialog has already come and gone.
        QvAnswerDialog(IDD_SUBGROUP_VARIABLE);
        QvAnswerSetText(IDC_PROC_VARIABLE, reinterpret_cast<LPCWSTR>(u"G"));
        QvAnswerPress(IDOK);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VARS_SUBGROUP, BN_CLICKED), 0);
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    const CapturedPage& page = *menu.LastPage();
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.blob[RegressionBlock::Subgroups], 'G');
    // The second character is zero, so the stored name is exactly G and not a longer name that
    // begins with it.
    EXPECT_EQ(page.blob[RegressionBlock::Subgroups + 2], 0);
    // A fit for all data and one for each subgroup.
    const std::string cells = page.parsed.CellsText();
    int32_t fits = 0;
    // The search resumes one character after each match, so each label is counted once.
    for (size_t at = cells.find("Sample size |"); at != std::string::npos; at = cells.find("Sample size |", at + 1))
        ++fits;
    // One fit of all data and three of the subgroups.
    EXPECT_EQ(fits, 4) << cells;
}

} // namespace
