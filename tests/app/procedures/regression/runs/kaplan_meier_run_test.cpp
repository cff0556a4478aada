// The Kaplan-Meier computation on worksheets built by the harness: the
// product-limit tables, medians with their intervals and means of every
// group, the logrank test, the test for trend and the hazard ratios, the
// reading of the groups and their order, the pages of bad input, Esc and
// memory that cannot be had.
//
// Every expected number is R's (survival 3.5), printed by
// ../r/kaplan_meier.R, which also wrote the fixtures ../data/lung.csv (the
// lung data of the survival package) and ../data/six_groups.csv. Two
// columns of R's output are written out there in base R on survfit's
// table: the median's 95% interval by the log-log rule, and the mean's
// standard error, which is se(rmean) times sqrt(O / (O - 1)) when the
// group's largest time is an event. Where R gives NaN as the standard error
// (the survival at 0) the record holds 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/document/variables_list.h"
#include "app/procedures/regression/kaplan_meier_comparison.h"
#include "app/procedures/regression/kaplan_meier_tables.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;
using P = KaplanMeierParameters;

constexpr double NA = std::numeric_limits<double>::max();
// R's NaN standard error where the survival is 0; the record holds 0.
constexpr double NaN = 0.0;

struct Free {
    void operator()(P* p) const { FreeKaplanMeierSurvivalRecords(p); }
};
using Record = std::unique_ptr<P, Free>;

enum Sheet { kHand, kHand2, kAml, kLung, kSix, kHalfFalling, kHalfEnd, kNegative, kCensored, kOneTime, kOneCase };

std::string ReadFixture(const char* name)
{
    // The fixtures are the family's, in the data folder beside runs/.
    std::string folder = QV_TEST_DATA_DIR;
    folder.erase(folder.rfind("/runs/data"));
    std::ifstream in(folder + "/data/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The hand table: two arms with ties of events and censored cases at one
// time, and a last case (arm 2, time 8) that has the event alone at risk.
const std::vector<double> kHandTime = {1, 2, 2, 2, 3, 5, 6, 1, 2, 4, 4, 7, 8};
const std::vector<double> kHandStatus = {1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1};
const std::vector<double> kHandArm = {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
// survival::aml, its arm as a text.
const std::vector<double> kAmlTime = {9, 13, 13, 18, 23, 28, 31, 34, 45, 48, 161, 5, 5, 8, 8, 12, 16, 23, 27, 30, 33, 43, 45};
const std::vector<double> kAmlStatus = {1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1};

// A record for the sheet with its names; the lung data code the end point
// 2 (dead) as the event and 1 as censored.
Record NewRecord(Sheet sheet, bool byFactor = true)
{
    Record p(NewKaplanMeierParameters());
    CopyString(WideSpan(p->timeName, kNameCapacity), WideView(u"Time"));
    CopyString(WideSpan(p->endpointName, kNameCapacity), WideView(u"Status"));
    const bool factor = byFactor && (sheet == kHand || sheet == kHand2 || sheet == kAml || sheet == kLung || sheet == kSix);
    if (factor) CopyString(WideSpan(p->factorName, kNameCapacity), WideView(sheet == kLung ? u"Ecog" : u"Arm"));
    if (sheet == kLung) {
        ValueCodingTable& c = p->endpointCoding;
        c.valueCount = 2;
        c.values[0] = 2;
        c.valueCodes[0] = 1;
        c.values[1] = 1;
        c.valueCodes[1] = 0;
    }
    return p;
}

std::vector<Column> SheetColumns(Sheet sheet)
{
    switch (sheet) {
    case kHand:
    case kHand2: {
        std::vector<double> status = kHandStatus;
        if (sheet == kHand2) status[12] = 0;
        return {NumberColumn(u"Time", kHandTime), NumberColumn(u"Status", status), NumberColumn(u"Arm", kHandArm)};
    }
    case kAml: {
        std::vector<std::u16string> arm(23, u"Nonmaintained");
        for (int i = 0; i < 11; ++i) arm[static_cast<size_t>(i)] = u"Maintained";
        return {NumberColumn(u"Time", kAmlTime), NumberColumn(u"Status", kAmlStatus), TextColumn(u"Arm", arm)};
    }
    case kHalfFalling: return {NumberColumn(u"Time", {1, 2, 3, 4}), NumberColumn(u"Status", {1, 1, 1, 1})};
    case kHalfEnd: return {NumberColumn(u"Time", {1, 2, 3, 4}), NumberColumn(u"Status", {1, 1, 0, 0})};
    case kNegative: return {NumberColumn(u"Time", {-2, 0, 3}), NumberColumn(u"Status", {1, 1, 1})};
    case kCensored: return {NumberColumn(u"Time", {4, 6, 9}), NumberColumn(u"Status", {0, 0, 0})};
    case kOneTime: return {NumberColumn(u"Time", {5, 5, 5}), NumberColumn(u"Status", {1, 1, 1})};
    case kOneCase: return {NumberColumn(u"Time", {7}), NumberColumn(u"Status", {1})};
    default: return {};
    }
}

class KaplanMeierRuns : public ProcedureTest
{
protected:
    void TearDown() override
    {
        FailKaplanMeierAllocation(0);
        ProcedureTest::TearDown();
    }
    static void Build(Sheet sheet)
    {
        if (sheet == kLung) {
            // time,status,ecog,sex: the headings as the record names them.
            std::string csv = ReadFixture("lung.csv");
            csv.replace(0, csv.find('\n'), "Time,Status,Ecog,Sex");
            ASSERT_TRUE(harness().BuildWorksheetFromCsv(csv));
        } else if (sheet == kSix) {
            std::string csv = ReadFixture("six_groups.csv");
            csv.replace(0, csv.find('\n'), "Time,Status,Arm");
            ASSERT_TRUE(harness().BuildWorksheetFromCsv(csv));
        } else {
            ASSERT_TRUE(harness().BuildWorksheet(SheetColumns(sheet)));
        }
    }
    // The computation on the sheet built last; what it showed goes into
    // the capture.
    static bool Compute(P& p, RunCapture& run)
    {
        bool result = false;
        harness().CaptureAction([&] { result = ComputeKaplanMeierSurvival(p); }, run);
        EndLongOperation();
        return result;
    }
    static Record ComputeOn(Sheet sheet, bool trend = false)
    {
        Build(sheet);
        Record p = NewRecord(sheet);
        p->trendTest = trend ? 1 : 0;
        RunCapture run;
        EXPECT_TRUE(Compute(*p, run));
        EXPECT_TRUE(run.pages.empty());
        return p;
    }
};

void ExpectNear(double actual, double expected, const char* what)
{
    if (expected == NA || expected == 0.0) {
        EXPECT_EQ(actual, expected) << what;
        return;
    }
    EXPECT_NEAR(actual, expected, 1e-10 * std::fabs(expected)) << what;
}

struct Curve {
    const char* what;
    Sheet sheet;
    int32_t group;
    double median, lower, upper, mean, meanSe;
    int32_t eventTimes;
    // At each event time (empty: not compared): time, number at risk,
    // events, survival and its standard error.
    std::vector<double> time, atRisk, events, survival, se;
};

const Curve kCurves[] = {
    // hand, group 1: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"hand, group 1", kHand, 1, 3, 1, 6, 3.5714285714285712, 0.88035464185319012, 4,
     {1, 2, 3, 6},
     {7, 6, 3, 1},
     {1, 2, 1, 1},
     {0.8571428571428571, 0.5714285714285714, 0.38095238095238093, 0},
     {0.13226001425322162, 0.18704390591656486, 0.19934023560848899, NaN}},
    // hand, group 2: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"hand, group 2", kHand, 2, 4, 2, 8, 5.2000000000000002, 1.2393546707863734, 3,
     {2, 4, 8},
     {5, 4, 1},
     {1, 2, 1},
     {0.80000000000000004, 0.40000000000000002, 0},
     {0.17888543819998318, 0.21908902300206645, NaN}},
    // hand, all cases: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"hand, all cases", kHand, 0, 4, 2, 8, 4.4485514485514486, 0.79044762641337241, 6,
     {1, 2, 3, 4, 6, 8},
     {13, 11, 7, 6, 3, 1},
     {1, 3, 1, 2, 1, 1},
     {0.92307692307692313, 0.67132867132867136, 0.57542457542457537, 0.38361638361638356, 0.25574425574425569, 0},
     {0.073905301756194058, 0.13510423294998036, 0.14592509618026339, 0.14740257879361116, 0.14337897236938271, NaN}},
    // hand2, group 2: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"hand2, group 2", kHand2, 2, 4, 2, 4, 5.2000000000000002, 1.0733126291998991, 2,
     {2, 4},
     {5, 4},
     {1, 2},
     {0.80000000000000004, 0.40000000000000002},
     {0.17888543819998318, 0.21908902300206645}},
    // aml, Maintained: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"aml, Maintained", kAml, 1, 31, 13, 48, 52.645454545454541, 19.828602795562585, 7,
     {9, 13, 18, 23, 31, 34, 48},
     {11, 10, 8, 7, 5, 4, 2},
     {1, 1, 1, 1, 1, 1, 1},
     {0.90909090909090906, 0.81818181818181812, 0.71590909090909083, 0.61363636363636354, 0.49090909090909085, 0.36818181818181817, 0.18409090909090908},
     {0.08667841720414475, 0.11629129983033294, 0.13966497055722782, 0.152632331027312, 0.16419326722113581, 0.16266888582709479, 0.15349274578629368}},
    // aml, Nonmaintained: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"aml, Nonmaintained", kAml, 2, 23, 5, 33, 22.708333333333336, 4.3850089433936139, 9,
     {5, 8, 12, 23, 27, 30, 33, 43, 45},
     {12, 10, 8, 6, 5, 4, 3, 2, 1},
     {2, 2, 1, 1, 1, 1, 1, 1, 1},
     {0.83333333333333337, 0.66666666666666674, 0.58333333333333337, 0.48611111111111116, 0.38888888888888895, 0.29166666666666674, 0.19444444444444448, 0.097222222222222238, 0},
     {0.1075828707279838, 0.13608276348795437, 0.14231876063832777, 0.14813006255348293, 0.14698618394803281, 0.13871516913498738, 0.12187450538044615, 0.091866364967520514, NaN}},
    // lung, ecog 0: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"lung, ecog 0", kLung, 1, 394, 340, 558, 464.38612626539236, 42.486365260284622, 36,
     {5, 11, 15, 31, 53, 65, 81, 147, 166, 176, 189, 201, 246, 267, 285, 286, 303, 320, 337, 340, 348, 350, 353, 371, 394, 428, 433, 442, 455, 558, 574, 643, 655, 705, 791, 883},
     {63, 62, 61, 60, 59, 58, 57, 56, 55, 53, 52, 50, 44, 40, 36, 35, 32, 30, 28, 27, 26, 25, 24, 22, 19, 18, 17, 16, 14, 12, 10, 8, 7, 6, 5, 2},
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
     {0.98412698412698407, 0.96825396825396826, 0.95238095238095233, 0.9365079365079364, 0.92063492063492058, 0.90476190476190466, 0.88888888888888873, 0.8730158730158728, 0.85714285714285687, 0.84097035040431245, 0.82479784366576792, 0.80830188679245252, 0.78993138936535134, 0.77018310463121753, 0.74878912950257259, 0.72739515437392765, 0.70466405579974245, 0.68117525393975109, 0.65684756629904573, 0.63251987865834025, 0.60819219101763489, 0.58386450337692952, 0.53520912809551868, 0.51088144045481332, 0.48399294358877049, 0.45710444672272765, 0.43021594985668482, 0.40332745299064204, 0.37451834920559618, 0.34330848677179648, 0.30897763809461687, 0.27035543333278977, 0.23173322857096265, 0.19311102380913556, 0.15448881904730846, 0.077244409523654231},
     {0.015746535643234812, 0.022088645799247859, 0.026830293800905288, 0.030721695287833067, 0.034055571658560276, 0.036983007778458248, 0.039594258061099903, 0.041948410961486333, 0.044086671417740531, 0.04612588096846431, 0.047990345336202493, 0.049784995794612694, 0.051932361386919805, 0.054259120328309617, 0.056813321980002322, 0.059081049092825778, 0.061452211945326234, 0.063734959428368029, 0.065938399395696026, 0.067835746946293005, 0.069452092841189791, 0.070806683467350473, 0.072786253049514096, 0.07343090370345394, 0.074326200266968637, 0.074902865412461397, 0.075168232793655948, 0.075125601289423152, 0.075080405561570099, 0.075030571128083243, 0.074971405234856167, 0.074890404485777384, 0.073478992423833794, 0.070657487456209922, 0.066245960647055735, 0.063878644528839346}},
    // lung, ecog 3: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"lung, ecog 3", kLung, 4, 118, NA, NA, 118, 0, 1,
     {118},
     {1},
     {1},
     {0},
     {NaN}},
    // lung, all with ecog: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"lung, all with ecog", kLung, 0, 310, 284, 361, 377.61956881810454, 19.748672495708991, 138,
     {}, {}, {}, {}, {}},
    // six, arm 1: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"six, arm 1", kSix, 1, 6, 2, 12, 8.2750000000000004, 1.6978836908863277, 11,
     {}, {}, {}, {}, {}},
    // six, arm 2: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"six, arm 2", kSix, 2, 11, 5, 23, 14.318095238095239, 2.5232417016939124, 10,
     {}, {}, {}, {}, {}},
    // six, arm 3: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"six, arm 3", kSix, 3, 12, 3, 18, 13.810256410256409, 3.2727939467209106, 10,
     {}, {}, {}, {}, {}},
    // six, arm 4: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"six, arm 4", kSix, 4, 18, 2, 27, 14.74074074074074, 2.903787644709273, 9,
     {}, {}, {}, {}, {}},
    // six, arm 5: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"six, arm 5", kSix, 5, 11, 5, 33, 18.117378917378915, 3.6517690373920155, 8,
     {}, {}, {}, {}, {}},
    // six, arm 6: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"six, arm 6", kSix, 6, 8, 3, 54, 19.014583333333334, 6.4257440845908214, 7,
     {}, {}, {}, {}, {}},
    // half, falling on: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"half, falling on", kHalfFalling, 1, 2.5, 1, 4, 2.5, 0.6454972243679028, 4,
     {1, 2, 3, 4},
     {4, 3, 2, 1},
     {1, 1, 1, 1},
     {0.75, 0.5, 0.25, 0},
     {0.21650635094610965, 0.25, 0.21650635094610965, NaN}},
    // half, to the end: survfit(Surv(time, status) ~ 1, conf.type = "log-log"), summary(fit, rmean = "individual")
    {"half, to the end", kHalfEnd, 1, 2, 1, 2, 2.75, 0.649519052838329, 2,
     {1, 2},
     {4, 3},
     {1, 1},
     {0.75, 0.5},
     {0.21650635094610965, 0.25}},
    // ../r/kaplan_meier.R, the edge cases: survfit(Surv(time, status) ~ 1, conf.type = "log-log")
    {"zero and negative times", kNegative, 1, 0, -2, 3, 0.33333333333333304, 1.4529663145135576, 3,
     {-2, 0, 3},
     {3, 2, 1},
     {1, 1, 1},
     {0.66666666666666663, 0.33333333333333331, 0},
     {0.27216552697590868, 0.27216552697590868, NaN}},
    {"every case censored", kCensored, 1, NA, NA, NA, 9, 0, 0,
     {},
     {},
     {},
     {},
     {}},
    {"every event at one time", kOneTime, 1, 5, NA, NA, 5, 0, 1,
     {5},
     {3},
     {3},
     {0},
     {NaN}},
    {"a single case", kOneCase, 1, 7, NA, NA, 7, 0, 1,
     {7},
     {1},
     {1},
     {0},
     {NaN}},
};

// The product-limit table, median with its interval and mean of every
// group equal R's survfit.
TEST_F(KaplanMeierRuns, CurvesEqualR)
{
    for (const Curve& c : kCurves) {
        SCOPED_TRACE(c.what);
        Record p = ComputeOn(c.sheet);
        ASSERT_NE(p, nullptr);
        const int32_t g = c.group;
        const KaplanMeierGroup& group = p->groups[g];
        ExpectNear(group.median, c.median, "median");
        ExpectNear(group.medianLower, c.lower, "median's lower limit");
        ExpectNear(group.medianUpper, c.upper, "median's upper limit");
        ExpectNear(group.mean, c.mean, "mean");
        ExpectNear(group.meanStandardError, c.meanSe, "mean's standard error");
        int32_t eventTimes = 0;
        for (int32_t t = 1; t <= p->timeRowCount; ++t) eventTimes += p->timeRows[t].events[g] > 0;
        EXPECT_EQ(eventTimes, c.eventTimes);
        for (size_t k = 0; k < c.time.size(); ++k) {
            SCOPED_TRACE(c.time[k]);
            int32_t t = 1;
            while (t <= p->timeRowCount && p->timeRows[t].time != c.time[k]) ++t;
            ASSERT_LE(t, p->timeRowCount);
            const KaplanMeierTimeRow& row = p->timeRows[t];
            EXPECT_EQ(KaplanMeierCell(p->atRisk, *p, g, t), c.atRisk[k]);
            EXPECT_EQ(row.events[g], c.events[k]);
            ExpectNear(row.survival[g], c.survival[k], "survival");
            ExpectNear(row.standardError[g], c.se[k], "standard error");
        }
        for (double v : {group.median, group.medianLower, group.medianUpper, group.mean, group.meanStandardError})
            EXPECT_TRUE(std::isfinite(v));
    }
}

// The value labels of the lung data's Ecog put in the order 2, 0, 1, 3.
void LabelEcog()
{
    AddVariableOrFilter(kVariablesList, u"Ecog");
    ListEntry* ecog = FindVariable(u"Ecog");
    ASSERT_NE(ecog, nullptr);
    for (const auto& [value, label] : {std::pair{2.0, u"in bed half the day"}, std::pair{0.0, u"fully active"},
                                       std::pair{1.0, u"restricted"}, std::pair{3.0, u"in bed most of the day"}})
        ASSERT_TRUE(SetValueLabel(ecog, value, WideView(), WideView(label)));
}

struct Comparison {
    const char* what;
    Sheet sheet;
    bool labelled;
    std::vector<double> observed, expected;
    // The two-group variance, when it is valid.
    double variance;
    double logrank;
    // With the test for trend asked for (NA: not computable).
    double trend;
};

const Comparison kComparisons[] = {
    // survdiff(Surv(time, status) ~ arm) and the trend a^2 / (c - b^2 / t),
    // weights 1..k, from ../r/kaplan_meier.R. The hand table's last event
    // has a single case at risk: the statistic is then sum((obs - exp)^2 /
    // exp), not survdiff's chisq (1.170601869253616).
    {"hand", kHand, false, {5, 4}, {3.6033966033966034, 5.3966033966033962}, NA, 0.90272637217504681, NA},
    {"hand2", kHand2, false, {5, 3}, {3.6033966033966034, 4.3966033966033962}, 1.6662377693346726, 1.170601869253616,
     NA},
    {"aml", kAml, false, {7, 11}, {10.689335992300725, 7.3106640076992759}, 4.0075507459387349, 3.3963886989776011, NA},
    {"lung by ecog", kLung, false, {37, 82, 44, 1},
     {54.152697018922929, 83.527564575081882, 26.147353065330211, 0.1723853406649615}, NA, 21.962131682476006,
     17.609039070542767},
    // factor(ecog, levels = c(2, 0, 1, 3)): the labels reorder the groups,
    // which changes the trend alone.
    {"lung by ecog, labelled", kLung, true, {44, 37, 82, 1},
     {26.147353065330211, 54.152697018922929, 83.527564575081882, 0.1723853406649615}, NA, 21.962131682475921,
     3.4890372816862278},
    {"six", kSix, false, {14, 13, 13, 11, 9, 11},
     {7.7268954816435507, 13.571414531354176, 13.054872604050342, 12.47383252435581, 13.584128222891398,
      10.588856635704719},
     // Its last event, too, has a single case at risk: the sum, not
     // survdiff's chisq (7.5504669447874857).
     NA, 6.8542018018674753, 2.52223785012702},
};

// The observed and expected events, the two-group variance, the logrank
// statistic and the test for trend equal R's survdiff.
TEST_F(KaplanMeierRuns, ComparisonEqualsR)
{
    for (const Comparison& c : kComparisons) {
        SCOPED_TRACE(c.what);
        Build(c.sheet);
        if (c.labelled) LabelEcog();
        Record p = NewRecord(c.sheet);
        p->trendTest = 1;
        RunCapture run;
        ASSERT_TRUE(Compute(*p, run));
        const int32_t k = static_cast<int32_t>(c.observed.size());
        ASSERT_EQ(p->groupCount, k);
        EXPECT_EQ(p->logrankDf, k - 1);
        double observed = 0.0;
        for (int32_t g = 1; g <= k; ++g) {
            SCOPED_TRACE(g);
            EXPECT_EQ(p->observedEvents[g], c.observed[static_cast<size_t>(g - 1)]);
            ExpectNear(p->expectedEvents[g], c.expected[static_cast<size_t>(g - 1)], "expected events");
            observed += p->observedEvents[g];
        }
        EXPECT_EQ(p->observedEvents[0], observed);
        EXPECT_EQ(p->twoGroupVarianceValid != 0, c.variance != NA);
        if (c.variance != NA) ExpectNear(p->twoGroupVariance, c.variance, "two-group variance");
        ExpectNear(p->logrankChiSquared, c.logrank, "logrank");
        EXPECT_EQ(p->trendComputable != 0, c.trend != NA);
        ExpectNear(p->trendChiSquared, c.trend, "trend");
    }
}

// Without the option, with two groups or with a text factor there is no
// test for trend.
TEST_F(KaplanMeierRuns, TheTestForTrendNeedsThreeNumberedGroups)
{
    EXPECT_EQ(ComputeOn(kLung, false)->trendComputable, 0);
    EXPECT_EQ(ComputeOn(kAml, true)->trendComputable, 0);
    const std::vector<std::u16string> arms = {u"a", u"b", u"c", u"a", u"b", u"c"};
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Time", {1, 2, 3, 4, 5, 6}),
                                          NumberColumn(u"Status", {1, 1, 1, 1, 1, 1}), TextColumn(u"Arm", arms)}));
    Record p = NewRecord(kHand);
    p->trendTest = 1;
    RunCapture run;
    ASSERT_TRUE(Compute(*p, run));
    EXPECT_EQ(p->groupCount, 3);
    EXPECT_EQ(p->trendComputable, 0);
    EXPECT_EQ(p->trendChiSquared, NA);
}

// The hazard ratio of the column group against the row group: the
// two-group form exp((O - E) / V) where the variance is valid, the ratio of
// the O/E ratios otherwise; reciprocal across the diagonal in both.
TEST_F(KaplanMeierRuns, HazardRatiosEqualRAndAreReciprocal)
{
    struct Ratio {
        const char* what;
        Sheet sheet;
        int32_t row, column;
        double ratio, lower, upper;
    };
    const Ratio cases[] = {
        // ../r/kaplan_meier.R: exp((O1 - E1) / V) and exp(L -/+ 1.96 / sqrt(V))
        {"hand2, two-group form", kHand2, 2, 1, 2.3121497819176562, 0.50650194108896629, 10.554819597587368},
        {"aml, two-group form", kAml, 2, 1, 0.39828151442023435, 0.14961760465810917, 1.0602239294724451},
        // (O2 / E2) / (O1 / E1) and exp(ln r -/+ 1.96 sqrt(1/E1 + 1/E2))
        {"hand, a single case at risk", kHand, 1, 2, 0.53417252869307674, 0.14079670727210994, 2.0266119566197993},
        {"lung, four groups", kLung, 1, 2, 1.436820119151222, 1.0206901299255875, 2.0226041129135228},
    };
    for (const Ratio& c : cases) {
        SCOPED_TRACE(c.what);
        Record p = ComputeOn(c.sheet);
        ASSERT_TRUE(HazardRatioCell(*p, c.row, c.column));
        ExpectNear(p->hazardRatio, c.ratio, "ratio");
        ExpectNear(p->hazardRatioLower, c.lower, "lower");
        ExpectNear(p->hazardRatioUpper, c.upper, "upper");
        for (int32_t i = 1; i <= p->groupCount; ++i) {
            for (int32_t j = 1; j <= p->groupCount; ++j) {
                if (i == j) continue;
                ASSERT_TRUE(HazardRatioCell(*p, i, j));
                const double ratio = p->hazardRatio, lower = p->hazardRatioLower, upper = p->hazardRatioUpper;
                ASSERT_TRUE(HazardRatioCell(*p, j, i));
                EXPECT_NEAR(ratio * p->hazardRatio, 1.0, 1e-12);
                EXPECT_NEAR(lower * p->hazardRatioUpper, 1.0, 1e-12);
                EXPECT_NEAR(upper * p->hazardRatioLower, 1.0, 1e-12);
            }
        }
    }
    // A group without events has no ratio.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Time", {1, 2, 3, 4}), NumberColumn(u"Status", {1, 1, 0, 0}),
                                          NumberColumn(u"Arm", {1, 1, 2, 2})}));
    Record p = NewRecord(kHand);
    RunCapture run;
    ASSERT_TRUE(Compute(*p, run));
    EXPECT_FALSE(HazardRatioCell(*p, 1, 2));
    EXPECT_EQ(p->hazardRatio, NA);
    EXPECT_EQ(p->hazardRatioLower, NA);
}

// The groups of the factor: numbers by value, texts ignoring case in the
// form met first, empty cells left out; labelled values first in the order
// of the label list, then numbers ascending, then texts.
TEST_F(KaplanMeierRuns, GroupsAndTheirOrder)
{
    struct Group {
        std::u16string valueText, label;
        int32_t cases;
    };
    struct Case {
        const char* what;
        std::vector<Cell> arm;
        // Value labels of Arm, in the order of the list.
        std::vector<std::pair<double, std::u16string>> labels;
        std::vector<Group> groups;
    };
    const Case cases[] = {
        {"1 and 1.0, a and A, an empty cell",
         {Cell::Number(1), Cell::Number(1.0), Cell::Text(u"a"), Cell::Text(u"A"), Cell::Empty(), Cell::Text(u"b")},
         {},
         {{u"1", u"1", 2}, {u"a", u"a", 2}, {u"b", u"b", 1}}},
        {"texts after numbers, ignoring case",
         {Cell::Text(u"beta"), Cell::Number(5), Cell::Text(u"Alpha"), Cell::Number(2.25), Cell::Number(-1)},
         {},
         {{u"-1", u"-1", 1}, {u"2.25", u"2.25", 1}, {u"5", u"5", 1}, {u"Alpha", u"Alpha", 1}, {u"beta", u"beta", 1}}},
        {"labelled values first, in the list's order",
         {Cell::Number(10), Cell::Number(20), Cell::Number(30), Cell::Number(10)},
         {{30, u"high"}, {10, u"low"}},
         {{u"30", u"high", 1}, {u"10", u"low", 2}, {u"20", u"20", 1}}},
        {"six values",
         {Cell::Number(6), Cell::Number(5), Cell::Number(4), Cell::Number(3), Cell::Number(2), Cell::Number(1)},
         {},
         {{u"1", u"1", 1}, {u"2", u"2", 1}, {u"3", u"3", 1}, {u"4", u"4", 1}, {u"5", u"5", 1}, {u"6", u"6", 1}}},
        {"a value with seven decimals", {Cell::Number(0.1234567), Cell::Number(2)}, {},
         {{u"0.123457", u"0.123457", 1}, {u"2", u"2", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t n = c.arm.size();
        std::vector<double> time(n), status(n, 1.0);
        for (size_t i = 0; i < n; ++i) time[i] = static_cast<double>(i + 1);
        ASSERT_TRUE(harness().BuildWorksheet(
            {NumberColumn(u"Time", time), NumberColumn(u"Status", status), Column{u"Arm", c.arm}}));
        if (!c.labels.empty()) {
            AddVariableOrFilter(kVariablesList, u"Arm");
            ListEntry* arm = FindVariable(u"Arm");
            ASSERT_NE(arm, nullptr);
            for (const auto& [value, label] : c.labels) ASSERT_TRUE(SetValueLabel(arm, value, WideView(), WideView(label)));
        }
        Record p = NewRecord(kHand);
        RunCapture run;
        ASSERT_TRUE(Compute(*p, run));
        ASSERT_EQ(p->groupCount, static_cast<int32_t>(c.groups.size()));
        int32_t total = 0;
        for (size_t k = 0; k < c.groups.size(); ++k) {
            SCOPED_TRACE(k + 1);
            const KaplanMeierGroup& g = p->groups[k + 1];
            EXPECT_EQ(std::u16string(g.valueText), c.groups[k].valueText);
            EXPECT_EQ(std::u16string(g.label), c.groups[k].label);
            EXPECT_EQ(p->caseCount[k + 1], c.groups[k].cases);
            total += c.groups[k].cases;
        }
        EXPECT_EQ(p->caseCount[0], total);
        // The time rows moved with their groups: each group's events are
        // its own cases.
        for (int32_t g = 1; g <= p->groupCount; ++g) {
            int32_t events = 0;
            for (int32_t t = 1; t <= p->timeRowCount; ++t) events += p->timeRows[t].events[g];
            EXPECT_EQ(events, p->caseCount[g]);
        }
    }
}

// What bad input shows: nothing for a missing name, the no-data page where
// no case is usable, the message page alone for a seventh factor value.
TEST_F(KaplanMeierRuns, BadInputPagesAndAnswers)
{
    enum class Shows { kNothing, kNoData, kTooManyGroups };
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        std::u16string time, endpoint, factor, filter;
        Shows shows;
    };
    const std::vector<double> t3 = {1, 2, 3}, s3 = {1, 0, 1};
    const Case cases[] = {
        {"no time", {NumberColumn(u"Time", t3), NumberColumn(u"Status", s3)}, u"", u"Status", u"", u"",
         Shows::kNothing},
        {"no end point", {NumberColumn(u"Time", t3), NumberColumn(u"Status", s3)}, u"Time", u"", u"", u"",
         Shows::kNothing},
        {"an empty sheet", {NumberColumn(u"Time", {}), NumberColumn(u"Status", {})}, u"Time", u"Status", u"", u"",
         Shows::kNoData},
        {"every time missing", {NumberColumn(u"Time", {NA, NA, NA}), NumberColumn(u"Status", s3)}, u"Time",
         u"Status", u"", u"", Shows::kNoData},
        {"texts for times", {TextColumn(u"Time", {u"x", u"y"}), NumberColumn(u"Status", {1, 1})}, u"Time",
         u"Status", u"", u"", Shows::kNoData},
        {"a criterion no case meets", {NumberColumn(u"Time", t3), NumberColumn(u"Status", s3)}, u"Time", u"Status",
         u"", u"Time>100", Shows::kNoData},
        {"end points outside the coding", {NumberColumn(u"Time", t3), NumberColumn(u"Status", {2, 3, -1})}, u"Time",
         u"Status", u"", u"", Shows::kNoData},
        {"a time that does not compile", {NumberColumn(u"Time", t3), NumberColumn(u"Status", s3)}, u"Time+",
         u"Status", u"", u"", Shows::kNoData},
        {"a seventh factor value",
         {NumberColumn(u"Time", {1, 2, 3, 4, 5, 6, 7}), NumberColumn(u"Status", {1, 1, 1, 1, 1, 1, 1}),
          NumberColumn(u"Arm", {1, 2, 3, 4, 5, 6, 7})},
         u"Time", u"Status", u"Arm", u"", Shows::kTooManyGroups},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        Record p(NewKaplanMeierParameters());
        CopyString(WideSpan(p->timeName, kNameCapacity), WideView(c.time));
        CopyString(WideSpan(p->endpointName, kNameCapacity), WideView(c.endpoint));
        CopyString(WideSpan(p->factorName, kNameCapacity), WideView(c.factor));
        CopyString(WideSpan(p->filterText, kNameCapacity), WideView(c.filter));
        RunCapture run;
        EXPECT_FALSE(Compute(*p, run));
        EXPECT_TRUE(run.messageBoxes.empty());
        if (c.shows == Shows::kNothing) {
            EXPECT_TRUE(run.pages.empty());
            continue;
        }
        ASSERT_EQ(run.pages.size(), 1u);
        const ParsedPage& page = run.pages[0].parsed;
        if (c.shows == Shows::kNoData) {
            EXPECT_EQ(page.ValueOf(u"Survival time"), c.time) << page.CellsText();
            EXPECT_EQ(page.ValueOf(u"Endpoint"), c.endpoint);
        } else {
            EXPECT_NE(page.CellsText().find("may not exceed 6"), std::string::npos) << page.CellsText();
            EXPECT_NE(page.CellsText().find("Arm has more than 6 categories"), std::string::npos);
        }
        harness().CloseResultsWindows();
    }
}

// Esc at any poll of the computation ends it with false and no page; the
// record stays releasable.
TEST_F(KaplanMeierRuns, EscAtAnyPollReportsNothing)
{
    std::string csv = ReadFixture("lung.csv");
    csv.replace(0, csv.find('\n'), "Time,Status,Ecog,Sex");
    // Enough cases for the throttled polls: the lung data ten times over.
    const std::string rows = csv.substr(csv.find('\n') + 1);
    for (int k = 0; k < 9; ++k) csv += rows;
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(csv));
    const uint64_t before = LongOperationPollCount();
    Record count = NewRecord(kLung);
    count->trendTest = 1;
    RunCapture first;
    ASSERT_TRUE(Compute(*count, first));
    const uint64_t polls = LongOperationPollCount() - before;
    ASSERT_GT(polls, 2u);
    for (uint64_t at : {uint64_t{1}, polls / 3, polls / 2 + 1, polls}) {
        SCOPED_TRACE(at);
        Record p = NewRecord(kLung);
        p->trendTest = 1;
        RunCapture run;
        bool answer = true;
        harness().CaptureAction(
            [&] {
                PressEscAtPoll(at);
                answer = ComputeKaplanMeierSurvival(*p);
            },
            run);
        PressEscAtPoll(0);
        EndLongOperation();
        EXPECT_FALSE(answer);
        EXPECT_TRUE(run.pages.empty());
    }
}

// A block that cannot be had (the time rows, each array of the event-time
// table, the score covariance) shows the out-of-memory message and ends
// with false, no page.
TEST_F(KaplanMeierRuns, MemoryThatCannotBeHadEndsTheRun)
{
    for (uint32_t nth = 1; nth <= 6; ++nth) {
        SCOPED_TRACE(nth);
        Build(kLung);
        Record p = NewRecord(kLung);
        RunCapture run;
        FailKaplanMeierAllocation(nth);
        EXPECT_FALSE(Compute(*p, run));
        FailKaplanMeierAllocation(0);
        EXPECT_TRUE(run.pages.empty());
        EXPECT_EQ(run.messageBoxes.size(), 1u);
    }
}

} // namespace
