// The binary-response fit against R on small fixtures with ties and
// negative values (one, three and five columns), MASS::birthwt with
// low ~ age + lwt + smoke + ptl + ht + ui and one of 5,000 cases, for both
// links; its failures, each with its reason and nothing non-finite left in
// the record; the stopping of the iteration; and the stepwise thresholds.
//
// Every expected number comes from r/binary_response_fit.R, which wrote the
// fixtures in data/ (outcome y first, then the columns) and these rows:
// iterate() is the iteration written out in base R (every number of the
// record at 1e-10); glm(y ~ ., family = binomial(link), control =
// glm.control(epsilon = 1e-14, maxit = 100)) gives the maximum-likelihood
// estimates, which the program's stopping rule reaches to 2e-7 for the
// coefficients (the worst, 1.02e-7, is ptl of the birthwt probit) and 1e-6
// for the standard errors (they come from the information before the last
// step); fit$null.deviance and deviance(fit)
// are the two -2 log likelihoods (1e-8). The probit's standard errors are
// those of the observed information at glm's estimates, written out in the
// script (glm uses the expected information).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/procedures/regression/binary_response_fit.h"
#include "app/statsupport/column_store.h"

namespace {

struct Expected {
    const char* name;
    const char* file;
    bool probit;
    int32_t iterations;
    double minus2LogLikelihood, minus2LogLikelihoodNull, chiSquared;
    std::vector<double> coefficients, standardErrors, pValues, means, standardDeviations;
    double glmNullDeviance, glmDeviance;
    std::vector<double> glmCoefficients, glmStandardErrors;
};

const Expected kExpected[] = {
    // one column, logit: iterate(X, y, FALSE); glm(y ~ ., family = binomial(link = "logit"), control = glm.control(epsilon = 1e-14, maxit = 100))
    {"one column", "one_column.csv", false, 12,
     13.556456420822313, 16.300638383796617, 2.7441819629743041,
     {-0.88843525242767019, 0.59387572624258733},
     {0.78031577758002624, 0.40574140820253624},
     {0.25488729723099518, 0.14328130701206501},
     {0, 0.79166666666666674},
     {1, 1.8535813682946021},
     16.300638383796617, 13.556456420822313,
     {-0.88843525242767019, 0.59387572624258711},
     {0.78031577743548775, 0.40574140810055276}},
    // one column, probit: iterate(X, y, TRUE); glm(y ~ ., family = binomial(link = "probit"), control = glm.control(epsilon = 1e-14, maxit = 100)), probitObservedSe(X, y, coef(fit))
    {"one column", "one_column.csv", true, 12,
     13.555833895805028, 16.300638383796617, 2.7448044879915887,
     {-0.53131050033970406, 0.35926836154726344},
     {0.44923136714154016, 0.23215154359464552},
     {0.2369240377679262, 0.12172835252446457},
     {0, 0.79166666666666674},
     {1, 1.8535813682946021},
     16.300638383796617, 13.555833895805028,
     {-0.53131050028503668, 0.35926836146410723},
     {0.44923136712861433, 0.23215154358275009}},
    // three columns, logit: iterate(X, y, FALSE); glm(y ~ ., family = binomial(link = "logit"), control = glm.control(epsilon = 1e-14, maxit = 100))
    {"three columns", "three_columns.csv", false, 13,
     12.249652323045494, 26.920466680370261, 14.670814357324767,
     {-0.63157967093361866, 2.0961763190504668, -1.4249202782303643, 1.1024601703862873},
     {1.3698197853458096, 1.4366520104281972, 0.71684835972505567, 0.99238709043233309},
     {0.64475002763168021, 0.14454575218885415, 0.046838581811793206, 0.26660386864227958},
     {0, 0.0049999999999999897, -0.059999999999999901, 1},
     {1, 0.71796587662645917, 1.852133904446436, 0.89442719099991586},
     26.920466680370261, 12.249652323045494,
     {-0.63157967093361878, 2.0961763190504659, -1.4249202782303634, 1.1024601703862882},
     {1.3698197626915674, 1.4366519947563545, 0.71684834144452292, 0.99238707452454988}},
    // three columns, probit: iterate(X, y, TRUE); glm(y ~ ., family = binomial(link = "probit"), control = glm.control(epsilon = 1e-14, maxit = 100)), probitObservedSe(X, y, coef(fit))
    {"three columns", "three_columns.csv", true, 13,
     12.119071430586875, 26.920466680370257, 14.801395249783383,
     {-0.35552684791112793, 1.2549246126759093, -0.83707417746069646, 0.61739953797451574},
     {0.77477162044018799, 0.83891265246280833, 0.40319098069283865, 0.54084747288373114},
     {0.64632066916682451, 0.13468121508169018, 0.037882551447115671, 0.25364488117234302},
     {0, 0.0049999999999999897, -0.059999999999999901, 1},
     {1, 0.71796587662645917, 1.852133904446436, 0.89442719099991586},
     26.920466680370261, 12.119071430586875,
     {-0.35552684361169407, 1.2549246104709311, -0.83707417489171076, 0.61739953590723273},
     {0.77477161822688623, 0.83891265149579863, 0.40319097884116367, 0.54084747161042035}},
    // five columns, logit: iterate(X, y, FALSE); glm(y ~ ., family = binomial(link = "logit"), control = glm.control(epsilon = 1e-14, maxit = 100))
    {"five columns", "five_columns.csv", false, 12,
     41.881192181633409, 55.451774444795625, 13.570582263162215,
     {-0.59926652977358108, 0.01750200727069404, 0.89875142324275403, -1.7869319271926374, 1.6470418749194284, 0.34304455549027785},
     {1.7476038470214761, 0.12490204467664541, 0.51700337580707978, 0.86080344534834763, 0.87750306204729944, 0.3557035843691938},
     {0.73166802192488145, 0.88856054349755464, 0.082142824332347097, 0.037904269487108011, 0.060522994110018713, 0.33483976015577932},
     {0, 9.9949999999999992, 0.35825000000000001, 0.55000000000000004, 0.082000000000000017, 2.7749999999999999},
     {1, 3.0679439369062793, 0.92982226124136214, 0.49749371855330998, 0.48578390257397369, 1.1508149286483904},
     55.451774444795625, 41.881192181633409,
     {-0.59926652977358197, 0.017502007270694037, 0.89875142324275481, -1.7869319271926389, 1.6470418749194284, 0.34304455549027824},
     {1.7476038470225943, 0.12490204467671027, 0.51700337580776246, 0.86080344534918096, 0.87750306204809503, 0.35570358436948196}},
    // five columns, probit: iterate(X, y, TRUE); glm(y ~ ., family = binomial(link = "probit"), control = glm.control(epsilon = 1e-14, maxit = 100)), probitObservedSe(X, y, coef(fit))
    {"five columns", "five_columns.csv", true, 12,
     41.799671027340409, 55.451774444795625, 13.652103417455216,
     {-0.36747298272817264, 0.010485035572742466, 0.50905674473804474, -1.1012250352228619, 0.97751612018546008, 0.22366838243686421},
     {1.0193007782831811, 0.075429905266846453, 0.27651237954833546, 0.49765031571173751, 0.50738524408487362, 0.20615271167045818},
     {0.71846221546216005, 0.88944722892464356, 0.065622908027579571, 0.026908053374420621, 0.054032519988285094, 0.27793735995449825},
     {0, 9.9949999999999992, 0.35825000000000001, 0.55000000000000004, 0.082000000000000017, 2.7749999999999999},
     {1, 3.0679439369062793, 0.92982226124136214, 0.49749371855330998, 0.48578390257397369, 1.1508149286483904},
     55.451774444795625, 41.799671027340423,
     {-0.36747298269967077, 0.010485035781279708, 0.50905676256243126, -1.1012250230569125, 0.97751613762881551, 0.22366837529795219},
     {1.0193007780616157, 0.075429905305311046, 0.2765123803160458, 0.49765031632097867, 0.50738524531867757, 0.20615271191783829}},
    // birthwt, logit: iterate(X, y, FALSE); glm(y ~ ., family = binomial(link = "logit"), control = glm.control(epsilon = 1e-14, maxit = 100))
    {"birthwt", "birthwt.csv", false, 12,
     208.7710562186918, 234.67199619321849, 25.900939974526693,
     {1.3818633010313925, -0.042225877407178286, -0.014318448181415148, 0.55076498555266762, 0.59315780245704108, 1.8636396847750221, 0.73675079293523738},
     {1.0889150551218685, 0.034585464059308825, 0.0066539559444131367, 0.34364783312273739, 0.34843317798634255, 0.68637603950289305, 0.45650864237598848},
     {0.20443120664302031, 0.22211858161812414, 0.031407594625748422, 0.10900051568895716, 0.088688388791180059, 0.0066238244539402651, 0.10655316047043777},
     {0, 23.238095238095237, 129.81481481481481, 0.39153439153439151, 0.19576719576719576, 0.063492063492063489, 0.14814814814814814},
     {1, 5.2846416758114598, 30.49837522938514, 0.48809344574598146, 0.49203504497619766, 0.24384589675773358, 0.35524677950464589},
     234.67199619321852, 208.7710562186918,
     {1.3818633010313928, -0.042225877407178397, -0.01431844818141513, 0.55076498555266762, 0.59315780245704131, 1.8636396847750216, 0.73675079293523893},
     {1.0889150551197231, 0.034585464059269488, 0.0066539559443928456, 0.34364783312245623, 0.34843317798612194, 0.68637603950196735, 0.45650864237571398}},
    // birthwt, probit: iterate(X, y, TRUE); glm(y ~ ., family = binomial(link = "probit"), control = glm.control(epsilon = 1e-14, maxit = 100)), probitObservedSe(X, y, coef(fit))
    {"birthwt", "birthwt.csv", true, 12,
     208.46478066370764, 234.67199619321849, 26.207215529510847,
     {0.80625100603638034, -0.026975431737193804, -0.0082550195459731423, 0.34521237413935879, 0.33841763844370099, 1.1258085443432166, 0.45883813776551513},
     {0.63393843422833829, 0.020800526931019747, 0.0037484706760441068, 0.20535880073789947, 0.19745406712523755, 0.41038574189671917, 0.27228788319185104},
     {0.20343964503597184, 0.19467836267300076, 0.027648595660611248, 0.092758913610015689, 0.086546057859034117, 0.0060826289246160032, 0.091965152455458568},
     {0, 23.238095238095237, 129.81481481481481, 0.39153439153439151, 0.19576719576719576, 0.063492063492063489, 0.14814814814814814},
     {1, 5.2846416758114598, 30.49837522938514, 0.48809344574598146, 0.49203504497619766, 0.24384589675773358, 0.35524677950464589},
     234.67199619321852, 208.46478066370767,
     {0.80625100734905841, -0.026975431746203919, -0.0082550195197386295, 0.34521237370494717, 0.33841760387889325, 1.1258085479318745, 0.45883813444405303},
     {0.63393843367888003, 0.02080052691868094, 0.0037484706724275904, 0.20535880060357337, 0.19745406736256471, 0.41038574149882451, 0.27228788307052521}},
    // 5000 cases, logit: iterate(X, y, FALSE); glm(y ~ ., family = binomial(link = "logit"), control = glm.control(epsilon = 1e-14, maxit = 100))
    {"5000 cases", "logit5000.csv", false, 12,
     6298.3808640108673, 6687.4808685180942, 389.10000450722691,
     {-2.6535709650635071, 0.044463402706258384, 0.30165598127267218, -0.2370720024833092},
     {0.17189063608944594, 0.0031882500843060423, 0.029901654108083237, 0.027228213598758853},
     {9.1505310584387011e-54, 3.3265314637176829e-44, 6.225658086912388e-24, 3.1243299900565824e-18},
     {0, 49.844875799999997, 1.0242188000000001, 1.4854000000000001},
     {1, 9.8531312952164782, 1.0201747788131992, 1.116327389254604},
     6687.4808685180942, 6298.3808640108673,
     {-2.6535709650635035, 0.044463402706258308, 0.30165598127267268, -0.23707200248330959},
     {0.17189063608941865, 0.0031882500843055548, 0.029901654108080149, 0.027228213598756178}},
    // 5000 cases, probit: iterate(X, y, TRUE); glm(y ~ ., family = binomial(link = "probit"), control = glm.control(epsilon = 1e-14, maxit = 100)), probitObservedSe(X, y, coef(fit))
    {"5000 cases", "logit5000.csv", true, 12,
     6299.3234731352222, 6687.4808685180942, 388.15739538287198,
     {-1.6214354157861111, 0.027106808530873754, 0.1846824753415913, -0.14412587335781943},
     {0.10309073529946902, 0.001917013893698583, 0.018185336750631567, 0.016558816058066424},
     {9.6872429747565612e-56, 2.1491435909507699e-45, 3.1297327576310907e-24, 3.2073889747226991e-18},
     {0, 49.844875799999997, 1.0242188000000001, 1.4854000000000001},
     {1, 9.8531312952164782, 1.0201747788131992, 1.116327389254604},
     6687.4808685180942, 6299.3234731352222,
     {-1.6214354162808389, 0.027106808541225377, 0.18468247541742225, -0.14412587347150591},
     {0.10309073530258926, 0.0019170138937588861, 0.018185336751118369, 0.016558816058435805}},
};

// A fixture: the outcome and the columns, case by case.
struct Data {
    std::vector<uint8_t> y;
    std::vector<std::vector<double>> columns;  // columns[j - 1][i - 1]
    int32_t n() const { return static_cast<int32_t>(y.size()); }
    int32_t p() const { return static_cast<int32_t>(columns.size()); }
};

Data Load(const std::string& file)
{
    Data d;
    std::ifstream in(std::string(QV_TEST_DATA_DIR) + "/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::string line;
    std::getline(in, line);
    const size_t p = static_cast<size_t>(std::count(line.begin(), line.end(), ','));
    d.columns.resize(p);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        std::getline(fields, field, ',');
        d.y.push_back(static_cast<uint8_t>(std::stoi(field)));
        for (size_t j = 0; j < p; ++j) {
            std::getline(fields, field, ',');
            d.columns[j].push_back(std::stod(field));
        }
    }
    return d;
}

Data Make(const std::vector<uint8_t>& y, const std::vector<std::vector<double>>& columns)
{
    return Data{y, columns};
}

// The fit of every column of the data, as the data reading would leave the
// store and the outcome flags.
class Fit {
public:
    explicit Fit(const Data& d, bool inFiles = false) : d_(d)
    {
        if (inFiles) FailColumnStoreAllocation(1);
        EXPECT_TRUE(OpenColumnStore(d.p(), d.n()));
        FailColumnStoreAllocation(0);
        EXPECT_EQ(ColumnStoreInFiles(), inFiles);
        for (int32_t i = 0; i < d.n(); ++i)
            for (int32_t j = 1; j <= d.p(); ++j) ColumnStoreWriteNext(j, d.columns[static_cast<size_t>(j - 1)][static_cast<size_t>(i)]);
        outcome0_.assign(static_cast<size_t>(d.n()) + 1, 0);
        outcome1_.assign(static_cast<size_t>(d.n()) + 1, 0);
        for (int32_t i = 1; i <= d.n(); ++i) {
            const bool one = d.y[static_cast<size_t>(i - 1)] != 0;
            (one ? outcome1_ : outcome0_)[static_cast<size_t>(i)] = 1;
            (one ? n1_ : n0_) += 1;
        }
        caseMatrix_.assign(static_cast<size_t>(d.n() + 1) * static_cast<size_t>(d.p() + 1), -1.0);
        EXPECT_TRUE(AllocateLogisticFit(fit_, d.p()));
        for (int32_t j = 1; j <= d.p(); ++j) {
            fit_.included[j] = 1;
            fit_.modelColumns[j] = j;
        }
    }
    ~Fit()
    {
        FreeLogisticFit(fit_);
        CloseColumnStore();
    }
    bool Run(bool probit) { return Run(probit, d_.n(), n0_, n1_); }
    bool Run(bool probit, int32_t n, int32_t n0, int32_t n1)
    {
        return FitBinaryResponseModel(probit, n, d_.p(), n0, n1, caseMatrix_.data(), outcome0_.data(),
                                      outcome1_.data(), fit_);
    }
    LogisticFit& record() { return fit_; }
    int32_t n0() const { return n0_; }
    int32_t n1() const { return n1_; }

private:
    const Data& d_;
    std::vector<uint8_t> outcome0_, outcome1_;
    std::vector<double> caseMatrix_;
    int32_t n0_ = 0, n1_ = 0;
    LogisticFit fit_{};
};

void ExpectRelative(double actual, double expected, double tolerance, const char* what)
{
    EXPECT_NEAR(actual, expected, tolerance * std::max(std::fabs(expected), 1e-300)) << what;
}

void ExpectEach(const double* actual, const std::vector<double>& expected, double tolerance, const char* what)
{
    for (size_t j = 0; j < expected.size(); ++j) {
        SCOPED_TRACE(std::string(what) + " " + std::to_string(j));
        ExpectRelative(actual[j], expected[j], tolerance, what);
    }
}

// Nothing of a failed fit may pass for a number.
void ExpectNothingLeft(const LogisticFit& fit, int32_t p)
{
    EXPECT_EQ(fit.chiSquared, 0.0);
    for (int32_t j = 0; j <= p + 1; ++j) {
        EXPECT_EQ(fit.coefficients[j], 0.0) << j;
        EXPECT_EQ(fit.standardErrors[j], 0.0) << j;
        EXPECT_EQ(fit.pValues[j], 0.0) << j;
        EXPECT_TRUE(std::isfinite(fit.means[j]) && std::isfinite(fit.standardDeviations[j])) << j;
    }
}

class BinaryResponseFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitColumnStoreModule();
        LongOperation.CancelRequested = false;
    }
    void TearDown() override
    {
        SetBinaryFitIterationLimit(0);
        LongOperation.CancelRequested = false;
    }
};

TEST_F(BinaryResponseFitTest, EveryNumberOfTheRecordIsTheIterationWrittenOutInR)
{
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(std::string(e.name) + (e.probit ? ", probit" : ", logit"));
        const Data d = Load(e.file);
        Fit fit(d);
        ASSERT_TRUE(fit.Run(e.probit));
        const LogisticFit& r = fit.record();
        EXPECT_EQ(r.failure, BinaryFitFailure::kNone);
        EXPECT_EQ(r.probabilityAtBound, 0);
        EXPECT_EQ(r.iterations, e.iterations) << "the steps 0.1, 0.2, ... 1.0 and the stopping rule";
        ExpectRelative(r.minus2LogLikelihood, e.minus2LogLikelihood, 1e-10, "-2 log likelihood");
        ExpectRelative(r.minus2LogLikelihoodNull, e.minus2LogLikelihoodNull, 1e-10, "null -2 log likelihood");
        ExpectRelative(r.chiSquared, e.chiSquared, 1e-10, "chi-squared");
        ExpectEach(r.coefficients, e.coefficients, 1e-10, "coefficient");
        ExpectEach(r.standardErrors, e.standardErrors, 1e-10, "standard error");
        ExpectEach(r.pValues, e.pValues, 1e-10, "P value");
        ExpectEach(r.means, e.means, 1e-10, "mean");
        ExpectEach(r.standardDeviations, e.standardDeviations, 1e-10, "standard deviation");
    }
}

TEST_F(BinaryResponseFitTest, TheFitIsGlmsMaximumLikelihoodFitWithinTheStoppingRule)
{
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(std::string(e.name) + (e.probit ? ", probit" : ", logit"));
        const Data d = Load(e.file);
        Fit fit(d);
        ASSERT_TRUE(fit.Run(e.probit));
        const LogisticFit& r = fit.record();
        ExpectRelative(r.minus2LogLikelihoodNull, e.glmNullDeviance, 1e-8, "fit$null.deviance");
        ExpectRelative(r.minus2LogLikelihood, e.glmDeviance, 1e-8, "deviance(fit)");
        ExpectEach(r.coefficients, e.glmCoefficients, 2e-7, "coef(fit)");
        ExpectEach(r.standardErrors, e.glmStandardErrors, 1e-6, "standard error");
        // The constant-only model's -2 log likelihood, the same for both
        // links: -2 (N1 ln(N1/n) + N0 ln(N0/n)).
        const double n = d.n(), n0 = fit.n0(), n1 = fit.n1();
        ExpectRelative(r.minus2LogLikelihoodNull, -2 * (n1 * std::log(n1 / n) + n0 * std::log(n0 / n)), 1e-12,
                       "null formula");
    }
}

// The store in temporary files gives the same fit as the store in memory.
TEST_F(BinaryResponseFitTest, TheStoreInFilesGivesTheSameFit)
{
    const Expected& e = kExpected[6];  // birthwt, logit
    ASSERT_STREQ(e.file, "birthwt.csv");
    const Data d = Load(e.file);
    Fit fit(d, true);
    ASSERT_TRUE(fit.Run(false));
    ExpectEach(fit.record().coefficients, e.coefficients, 1e-10, "coefficient");
    ExpectEach(fit.record().standardErrors, e.standardErrors, 1e-10, "standard error");
}

// A covariate near 10^9 with a spread of a few units: its standard
// deviation comes from the deviations, so slope and SE keep their digits.
// Taken as sqrt(|sum(x^2)/n - mean^2|) it is exactly 0 for both of these
// (c of the three columns is 0, 1, 2; birthwt's age whole years).
TEST_F(BinaryResponseFitTest, ACovariateFarFromZeroKeepsItsSlope)
{
    struct Shifted {
        const char* file;
        int32_t column;
    };
    for (const Shifted& c : {Shifted{"three_columns.csv", 3}, Shifted{"birthwt.csv", 1}}) {
        const Data d = Load(c.file);
        Data shifted = d;
        for (double& x : shifted.columns[static_cast<size_t>(c.column - 1)]) x += 1e9;
        for (bool probit : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (probit ? ", probit" : ", logit"));
            // One store at a time: each fit's own before the next is opened.
            double slope[2], se[2], deviance[2];
            for (int shift = 0; shift < 2; ++shift) {
                Fit fit(shift ? shifted : d);
                ASSERT_TRUE(fit.Run(probit));
                slope[shift] = fit.record().coefficients[c.column];
                se[shift] = fit.record().standardErrors[c.column];
                deviance[shift] = fit.record().minus2LogLikelihood;
            }
            ExpectRelative(slope[1], slope[0], 1e-9, "slope");
            ExpectRelative(se[1], se[0], 1e-9, "SE");
            ExpectRelative(deviance[1], deviance[0], 1e-12, "-2LL");
        }
    }
}

// Slopes 0 at the optimum: chi-squared 0 (within the tolerance), for both
// links the same null -2 log likelihood.
TEST_F(BinaryResponseFitTest, SlopesZeroAtTheOptimumGiveChiSquaredZero)
{
    // x has the same distribution under both outcomes.
    const Data d = Make({0, 0, 0, 1, 1, 1, 0, 1}, {{1, 2, 3, 1, 2, 3, 5, 5}});
    double nulls[2] = {};
    for (bool probit : {false, true}) {
        Fit fit(d);
        ASSERT_TRUE(fit.Run(probit));
        EXPECT_NEAR(fit.record().chiSquared, 0.0, 1e-7);
        EXPECT_NEAR(fit.record().coefficients[1], 0.0, 1e-12);
        EXPECT_NEAR(fit.record().pValues[1], 1.0, 1e-12);
        nulls[probit] = fit.record().minus2LogLikelihoodNull;
        // The fit's two passes at least: the first gives the null model.
        EXPECT_GE(fit.record().iterations, 1);
    }
    EXPECT_EQ(nulls[0], nulls[1]);
    ExpectRelative(nulls[0], -2 * (4 * std::log(0.5) + 4 * std::log(0.5)), 1e-14, "null");
}

// The design is read from the store once per fit, column by column, whatever
// the number of iterations; the iterations run over the case matrix.
int32_t g_reads = 0;
double (*g_realRead)(int32_t) = nullptr;
double CountingRead(int32_t column)
{
    ++g_reads;
    return g_realRead(column);
}

TEST_F(BinaryResponseFitTest, TheDesignIsReadOncePerFit)
{
    const Data d = Load("three_columns.csv");
    Fit fit(d);
    g_realRead = ColumnStoreReadNext;
    ColumnStoreReadNext = CountingRead;
    g_reads = 0;
    const bool fitted = fit.Run(false);
    ColumnStoreReadNext = g_realRead;
    ASSERT_TRUE(fitted);
    EXPECT_GT(fit.record().iterations, 10);
    EXPECT_EQ(g_reads, d.n() * d.p());
}

struct FailureCase {
    const char* what;
    std::vector<uint8_t> y;
    std::vector<std::vector<double>> columns;
    BinaryFitFailure failure;
    int32_t failedColumn;
};

const FailureCase kFailures[] = {
    {"a constant covariate", {0, 1, 0, 1, 1, 0}, {{1, 2, 3, 4, 5, 7}, {3, 3, 3, 3, 3, 3}},
     BinaryFitFailure::kConstantColumn, 2},
    {"a covariate copying another", {0, 1, 0, 1, 1, 0}, {{1, 2, 3, 4, 5, 7}, {1, 2, 3, 4, 5, 7}},
     BinaryFitFailure::kSingularInformation, 0},
    {"a covariate that is a combination of two", {0, 1, 0, 1, 1, 0, 1, 0},
     {{1, 2, 3, 4, 5, 7, 2, 1}, {0, 1, 1, 0, 2, 1, 3, 1}, {1, 3, 4, 4, 7, 8, 5, 2}},
     BinaryFitFailure::kSingularInformation, 0},
    {"a covariate of +-1e300", {0, 1, 0, 1, 1, 0}, {{1e300, -1e300, 1e300, -1e300, 1e300, 1e300}},
     BinaryFitFailure::kOutOfRange, 1},
    {"outcomes split exactly by x", {0, 0, 0, 1, 1, 1}, {{1, 2, 3, 4, 5, 6}},
     BinaryFitFailure::kCompleteSeparation, 0},
    {"outcomes split exactly by two columns", {0, 1, 0, 1, 0, 1, 1, 0},
     {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 1, 3, 2, 4, 5, 3}},
     BinaryFitFailure::kCompleteSeparation, 0},
    {"one outcome only", {1, 1, 1, 1}, {{1, 2, 3, 4}}, BinaryFitFailure::kSingleOutcome, 0},
    {"one case", {1}, {{1}}, BinaryFitFailure::kSingleOutcome, 0},
};

TEST_F(BinaryResponseFitTest, AFailedFitSaysWhyAndLeavesNoNumbers)
{
    for (const FailureCase& c : kFailures) {
        for (bool probit : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (probit ? ", probit" : ", logit"));
            const Data d = Make(c.y, c.columns);
            Fit fit(d);
            EXPECT_FALSE(fit.Run(probit));
            EXPECT_EQ(fit.record().failure, c.failure);
            EXPECT_EQ(fit.record().failedColumn, c.failedColumn);
            ExpectNothingLeft(fit.record(), d.p());
        }
    }
}

// Quasi-separation: x = 3 holds both outcomes, every other value one only.
// glm(y ~ x, family = binomial) with x <- c(1, 2, 3, 3, 4, 5) and
// y <- c(0, 0, 0, 1, 1, 1) warns "fitted probabilities numerically 0 or 1
// occurred"; the fit converges and says so.
TEST_F(BinaryResponseFitTest, AQuasiSeparatedFitConvergesWithTheFlag)
{
    const Data d = Make({0, 0, 0, 1, 1, 1}, {{1, 2, 3, 3, 4, 5}});
    for (bool probit : {false, true}) {
        SCOPED_TRACE(probit ? "probit" : "logit");
        Fit fit(d);
        ASSERT_TRUE(fit.Run(probit));
        EXPECT_EQ(fit.record().failure, BinaryFitFailure::kNone);
        EXPECT_EQ(fit.record().probabilityAtBound, 1);
        EXPECT_TRUE(std::isfinite(fit.record().coefficients[1]));
        EXPECT_GT(fit.record().coefficients[1], 5.0);
        // Half the middle pair explained: -2 log likelihood 2 ln 4 = 2.77.
        EXPECT_NEAR(fit.record().minus2LogLikelihood, 4 * std::log(2.0), 1e-5);
    }
}

TEST_F(BinaryResponseFitTest, TheIterationStopsAtItsLimit)
{
    const Data d = Load("three_columns.csv");
    // 13 steps are needed (the table); 12 are not enough.
    SetBinaryFitIterationLimit(12);
    Fit fit(d);
    EXPECT_FALSE(fit.Run(false));
    EXPECT_EQ(fit.record().failure, BinaryFitFailure::kNoConvergence);
    ExpectNothingLeft(fit.record(), d.p());
    SetBinaryFitIterationLimit(13);
    EXPECT_TRUE(fit.Run(false));
}

TEST_F(BinaryResponseFitTest, AFailedStoreFailsTheFit)
{
    const Data d = Load("one_column.csv");
    Fit fit(d);
    ColumnStoreWriteNext(9, 1.0);  // a column that does not exist: the sticky failure
    ASSERT_TRUE(ColumnStoreFailed());
    EXPECT_FALSE(fit.Run(false));
    EXPECT_EQ(fit.record().failure, BinaryFitFailure::kStoreFailed);
    ExpectNothingLeft(fit.record(), d.p());
}

TEST_F(BinaryResponseFitTest, EscStopsTheFit)
{
    const Data d = Load("logit5000.csv");
    Fit fit(d);
    BeginLongOperation(-1, true);
    PressEscAtPoll(2);
    EXPECT_FALSE(fit.Run(false));
    EXPECT_TRUE(LongOperation.CancelRequested);
    EndLongOperation();
    PressEscAtPoll(0);
    EXPECT_EQ(fit.record().failure, BinaryFitFailure::kUserStop);
    ExpectNothingLeft(fit.record(), d.p());
}

TEST(BinaryResponseFitRecords, CopyTakesTheNumbersAndTheArrays)
{
    LogisticFit a{}, b{};
    ASSERT_TRUE(AllocateLogisticFit(a, 3));
    ASSERT_TRUE(AllocateLogisticFit(b, 3));
    a.chiSquared = 1.5;
    a.minus2LogLikelihood = 2.5;
    a.minus2LogLikelihoodNull = 4.0;
    for (int32_t j = 0; j <= 4; ++j) {
        a.coefficients[j] = j + 0.25;
        a.standardErrors[j] = j + 0.5;
        a.pValues[j] = j / 8.0;
        a.means[j] = -j;
        a.standardDeviations[j] = j * 2.0;
        a.included[j] = static_cast<uint8_t>(j % 2);
        a.modelColumns[j] = 10 + j;
    }
    ASSERT_TRUE(CopyLogisticFit(b, a));
    EXPECT_EQ(b.chiSquared, 1.5);
    EXPECT_EQ(b.minus2LogLikelihood, 2.5);
    EXPECT_EQ(b.minus2LogLikelihoodNull, 4.0);
    for (int32_t j = 0; j <= 4; ++j) {
        EXPECT_EQ(b.coefficients[j], j + 0.25);
        EXPECT_EQ(b.standardErrors[j], j + 0.5);
        EXPECT_EQ(b.pValues[j], j / 8.0);
        EXPECT_EQ(b.means[j], -j);
        EXPECT_EQ(b.standardDeviations[j], j * 2.0);
        EXPECT_EQ(b.included[j], j % 2);
        EXPECT_EQ(b.modelColumns[j], 10 + j);
    }
    FreeLogisticFit(a);
    FreeLogisticFit(b);
    EXPECT_EQ(a.means, nullptr);
    EXPECT_FALSE(CopyLogisticFit(a, b));
}

TEST(BinaryResponseFitRecords, ProbitProbabilityKeepsAwayFromZeroAndOne)
{
    // pnorm(c(-40, 9, 0, 1.5)): 0 and 1 in doubles for the first two.
    EXPECT_EQ(ProbitProbability(-40), 1e-7);
    EXPECT_EQ(ProbitProbability(9), 0.9999999);
    EXPECT_EQ(ProbitProbability(0), 0.5);
    EXPECT_NEAR(ProbitProbability(1.5), 0.93319279873114191, 1e-15);
}

TEST(StepwiseThresholds, InvalidPairsBecomeTheDefaults)
{
    struct Case {
        double enter, remove, enterAfter, removeAfter;
    };
    const Case cases[] = {
        {0.05, 0.1, 0.05, 0.1}, {0.1, 0.05, 0.05, 0.1}, {0.2, 0.2, 0.05, 0.1},
        {0, 0.3, 0.05, 0.1},    {0.01, 0.02, 0.01, 0.02}, {0.2, 0, 0.05, 0.1},
    };
    for (const Case& c : cases) {
        double enter = c.enter, remove = c.remove;
        ValidateStepwiseThresholds(enter, remove);
        EXPECT_EQ(enter, c.enterAfter) << c.enter << ", " << c.remove;
        EXPECT_EQ(remove, c.removeAfter) << c.enter << ", " << c.remove;
    }
}

} // namespace
