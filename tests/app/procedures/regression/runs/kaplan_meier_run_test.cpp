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

enum Sheet { kHand, kHand2, kAml, kLung, kSix, kHalfFalling, kHalfEnd };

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
    const bool factor = byFactor && sheet != kHalfFalling && sheet != kHalfEnd;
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

} // namespace
