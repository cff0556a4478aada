// The Levenberg-Marquardt minimiser against R's nls and lm on R's own data
// sets, its reasons for stopping, the covariance it must not report, and
// the LU routines it solves with.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/base/number_format.h"
#include "app/statsupport/least_squares.h"

namespace {

// One curve y = f(p, t) over the abscissae t, counting its evaluations.
struct Curve {
    std::vector<double> t;
    // The model as a plain function of the parameters and one abscissa, so one callback serves
    // every curve.
    double (*f)(const double* p, double t);
    // Calls of the callback, each for a whole curve, not for single points. The tests compare it
    // with the count the minimiser reports, or show that the model was never reached.
    int calls = 0;
    // p[0] beyond this fails (a non-number), to stand for a model that
    // cannot be evaluated there.
    double failAbove = HUGE_VAL;
};

// The callback handed to the minimiser, which passes the Curve through as data. It fills all n
// places of hx; past failAbove they are all NaN, as p[0] does not change within a call. The
// comparison is strict, so p[0] equal to the limit still works.
void EvaluateCurve(const double* p, double* hx, int32_t, int32_t n, void* data)
{
    Curve* c = static_cast<Curve*>(data);
    ++c->calls;
    for (int32_t i = 0; i < n; ++i)
        hx[i] = p[0] > c->failAbove ? std::nan("") : c->f(p, c->t[static_cast<size_t>(i)]);
}

double Line(const double* p, double t) { return p[0] + p[1] * t; }
// Tends to p[0] for large t and reaches half of it at t = p[1].
double MichaelisMenten(const double* p, double t) { return p[0] * t / (p[1] + t); }
double ExponentialRise(const double* p, double t) { return p[0] * (1.0 - std::exp(-p[1] * t)); }
// Runs between p[0] and p[1] and stands halfway, at p[0] + (p[1] - p[0]) / 2, where log(t) equals
// p[2]. It takes the logarithm of t, so the abscissae must be above 0.
double Logistic4(const double* p, double t)
{
    return p[0] + (p[1] - p[0]) / (1.0 + std::exp((p[2] - std::log(t)) / p[3]));
}
// p[1] is left out on purpose: its column of the Jacobian is zero, so the normal equations have no
// unique solution.
double SecondIgnored(const double* p, double t) { return p[0] * t; }

// The outcome of one run. The result is below 0 when the run failed, and info then holds the
// reason.
struct Fit {
    int32_t result;
    std::vector<double> p;
    double info[kMinimizerInfoSize];
    // m by m values; variances stand on the diagonal at j * m + j.
    std::vector<double> covariance;
};

// Takes the start by value because the minimiser works in place: the vector goes in as the start
// and comes out as the estimates. Info and covariance are filled with -1 first, so places the
// minimiser never writes can be told from the missing value it reports.
Fit Minimize(Curve& curve, const std::vector<double>& y, std::vector<double> start,
        int32_t limit = 1000, double epsilon = 1e-10)
{
    Fit fit;
    const int32_t m = static_cast<int32_t>(start.size());
    fit.covariance.assign(static_cast<size_t>(m * m), -1.0);
    std::fill(fit.info, fit.info + kMinimizerInfoSize, -1.0);
    fit.result = MinimizeLeastSquares(EvaluateCurve, start.data(), y.data(), m,
                                      static_cast<int32_t>(y.size()), limit, epsilon, fit.info,
                                      kMinimizerInfoSize, fit.covariance.data(), &curve);
    fit.p = start;
    return fit;
}

// For the line the scaling can be followed by hand: a residual sum of 1.64419 over 6 - 2 = 4
// degrees of freedom is 0.41105; divided by 17.5, the sum of squares of t about its mean 3.5, it
// gives 0.023489, whose root is the slope's standard error of 0.15326.
TEST(LeastSquares, EstimatesErrorsAndCorrelationsMatchR)
{
    // R: s <- summary(f <- nls(...), correlation = TRUE)
    //    coef(f), sqrt(diag(vcov(f))), s$correlation[lower.tri(s$correlation)], deviance(f)
    // line: f <- lm(y ~ t), t = 1:6
    // Puromycin: nls(rate ~ SSmicmen(conc, Vm, K), subset(Puromycin, state == "treated"),
    //            control = nls.control(tol = 1e-8))
    // BOD: nls(demand ~ A * (1 - exp(-b * Time)), BOD, start = c(A = 20, b = 0.5),
    //            control = nls.control(tol = 1e-8))
    // DNase run 1: nls(density ~ A + (B - A) / (1 + exp((xmid - log(conc)) / scal)),
    //            subset(DNase, Run == 1), start = c(A = 0, B = 2, xmid = 1, scal = 1),
    //            control = nls.control(tol = 1e-7))
    // The forward differences move the estimates by about 2e-6 of their
    // size; they must agree to 6 significant digits or within 1e-4 of a
    // standard error (the lower asymptote of DNase lies near 0).
    struct Case {
        const char* name;
        double (*f)(const double*, double);
        std::vector<double> t, y, start, estimates, errors, correlations;
        double rss;
    };
    const double c0 = 0.04882812;
    const Case cases[] = {
        {"line", Line, {1, 2, 3, 4, 5, 6}, {2.1, 7.8, 14.1, 20.2, 25.5, 30.0}, {1, 2},
         {-3.25333333333333, 5.67714285714286}, {0.59685951, 0.15325937}, {-0.89871703}, 1.64419047619048},
        {"Puromycin", MichaelisMenten,
         {0.02, 0.02, 0.06, 0.06, 0.11, 0.11, 0.22, 0.22, 0.56, 0.56, 1.10, 1.10},
         {76, 47, 97, 107, 123, 139, 159, 152, 191, 201, 207, 200}, {200, 0.1},
         {212.683743, 0.06412128142}, {6.94716, 0.00828095}, {0.765084}, 1195.448814},
        {"BOD", ExponentialRise, {1, 2, 3, 4, 5, 7}, {8.3, 10.3, 19.0, 16.0, 15.6, 19.8}, {20, 0.5},
         {19.14257533, 0.5310913727}, {2.49592, 0.203082}, {-0.852802}, 25.99026728},
        {"DNase", Logistic4,
         {c0, c0, 0.1953125, 0.1953125, 0.390625, 0.390625, 0.78125, 0.78125, 1.5625, 1.5625,
          3.125, 3.125, 6.25, 6.25, 12.5, 12.5},
         {0.017, 0.018, 0.121, 0.124, 0.206, 0.215, 0.377, 0.374, 0.614, 0.609, 1.019, 1.001,
          1.334, 1.364, 1.730, 1.710},
         {0, 2, 1, 1},
         {-0.007897170072, 2.377238845, 1.507402907, 1.062578622},
         {0.0171997, 0.109516, 0.10208, 0.0569961},
         {-0.637494, -0.517628, -0.803004, 0.981101, 0.926622, 0.879569},
         0.004707254958},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fields left out take their defaults: no calls yet, and a limit at infinity that no
        // finite p[0] exceeds.
        Curve curve{c.t, c.f};
        const Fit fit = Minimize(curve, c.y, c.start);
        ASSERT_GE(fit.result, 0) << "reason " << fit.info[kInfoReason];
        const int32_t m = static_cast<int32_t>(c.start.size());
        EXPECT_NEAR(fit.info[kInfoFinalError], c.rss, 1e-6 * c.rss);
        // R's column-major lower triangle, row by row of its columns.
        size_t pair = 0;
        // The pairs must be visited in the order of the listed correlations. For four parameters
        // these are (1,0), (2,0), (3,0), (2,1), (3,1), (3,2).
        for (int32_t j = 0; j < m; ++j) {
            // The second term carries estimates near 0. For the first DNase parameter, 5e-6 of
            // 0.0079 would allow only 4e-8, while 1e-4 of its standard error adds 1.7e-6.
            EXPECT_NEAR(fit.p[j], c.estimates[j], 5e-6 * std::fabs(c.estimates[j]) + 1e-4 * c.errors[j]);
            const double se = std::sqrt(fit.covariance[j * m + j]);
            EXPECT_NEAR(se, c.errors[j], 1e-4 * c.errors[j]);
            for (int32_t i = j + 1; i < m; ++i, ++pair) {
                // Starts at false, so the check shows that the function itself set it to true.
                bool ok = false;
                EXPECT_NEAR(CorrelationFromCovariance(fit.covariance.data(), m, i, j, ok),
                            c.correlations[pair], 1e-4);
                EXPECT_TRUE(ok);
            }
        }
        // The count reported has to include every call of the model, those for the differences of
        // the Jacobian as well as those for trial steps.
        EXPECT_EQ(fit.info[kInfoEvaluations], curve.calls);
    }
}

double Misra1a(const double* b, double x) { return b[0] * (1.0 - std::exp(-b[1] * x)); }
double Mgh09(const double* b, double x) { return b[0] * (x * x + x * b[1]) / (x * x + x * b[2] + b[3]); }
double Chwirut2(const double* b, double x) { return std::exp(-b[0] * x) / (b[1] + b[2] * x); }
// Changing the signs of b[0] and b[1] together changes nothing: the quotient in front stays the
// same and z enters only as a square. The test below has to allow for that.
double Eckerle4(const double* b, double x)
{
    const double z = (x - b[2]) / b[1];
    return b[0] / b[1] * std::exp(-0.5 * z * z);
}
// A cubic over a cubic with seven parameters, the largest problem in the table. Its value at x = 0
// is b[0].
double Thurber(const double* b, double x)
{
    return (b[0] + b[1] * x + b[2] * x * x + b[3] * x * x * x) /
           (1.0 + b[4] * x + b[5] * x * x + b[6] * x * x * x);
}

// Each data set runs from a distant and from a nearer start. The outcome is checked against the
// certified numbers, or against the reason for stopping where the table names one.
TEST(LeastSquares, NistCertifiedNonlinearRegressions)
{
    // NIST StRD nonlinear regression: the data, both starting values and
    // the certified estimates of Misra1a, BoxBOD (same model as Misra1a),
    // MGH09, Chwirut2, Eckerle4 and Thurber. Standard errors: the certified
    // ones for Misra1a, Chwirut2, Eckerle4 and Thurber; for BoxBOD and MGH09 R's
    //   sqrt(diag(vcov(nls(model, data, start = <certified>,
    //        control = nls.control(maxiter = 0, warnOnly = TRUE)))))
    // which agree with the certified ones to 6 digits. Run with epsilon
    // 1e-15. A start may end otherwise; the table names the reason: from
    // Misra1a's first start the damping, one multiple of the identity for
    // parameters of sizes 500 and 1e-4, holds the large one still while
    // the small one settles, and the step test stops there (reason 2, short
    // of the certified values); BoxBOD's first step overflows (reason 7).
    const std::vector<double> misraX = {77.6, 114.9, 141.1, 190.8, 239.9, 289.0, 332.8,
                                        378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0};
    const std::vector<double> misraY = {10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02,
                                        44.82, 50.76, 55.05, 61.01, 66.40, 75.47, 81.78};
    const std::vector<double> boxX = {1, 2, 3, 5, 7, 10};
    const std::vector<double> boxY = {109, 149, 149, 191, 213, 224};
    const std::vector<double> mghX = {4, 2, 1, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625};
    const std::vector<double> mghY = {1.957000E-01, 1.947000E-01, 1.735000E-01, 1.600000E-01,
                                      8.440000E-02, 6.270000E-02, 4.560000E-02, 3.420000E-02,
                                      3.230000E-02, 2.350000E-02, 2.460000E-02};
    const std::vector<double> thurberX = {
        -3.067, -2.981, -2.921, -2.912, -2.840, -2.797, -2.702, -2.699, -2.633, -2.481,
        -2.363, -2.322, -1.501, -1.460, -1.274, -1.212, -1.100, -1.046, -0.915, -0.714,
        -0.566, -0.545, -0.400, -0.309, -0.109, -0.103, 0.010,  0.119,  0.377,  0.790,
        0.963,  1.006,  1.115,  1.572,  1.841,  2.047,  2.200};
    const std::vector<double> thurberY = {
        80.574,   84.248,   87.264,   87.195,   89.076,   89.608,   89.868,   90.101,
        92.405,   95.854,   100.696,  101.060,  401.672,  390.724,  567.534,  635.316,
        733.054,  759.087,  894.206,  990.785,  1090.109, 1080.914, 1122.643, 1178.351,
        1260.531, 1273.514, 1288.339, 1327.543, 1353.863, 1414.509, 1425.208, 1421.384,
        1442.962, 1464.350, 1468.705, 1447.894, 1457.628};
    const std::vector<double> chwirutX = {
        0.5,  1.0,  1.75, 3.75, 5.75, 0.875, 2.25, 3.25, 5.25, 0.75, 1.75, 2.75, 4.75, 0.625,
        1.25, 2.25, 4.25, 0.5,  3.0,  0.75,  3.0,  1.5,  6.0,  3.0,  6.0,  1.5,  3.0,  0.5,
        2.0,  4.0,  0.75, 2.0,  5.0,  0.75,  2.25, 3.75, 5.75, 3.0,  0.75, 2.5,  4.0,  0.75,
        2.5,  4.0,  0.75, 2.5,  4.0,  0.5,   6.0,  3.0,  0.5,  2.75, 0.5,  1.75};
    const std::vector<double> chwirutY = {
        92.9,  57.1, 31.05, 11.5875, 8.025, 63.6,  21.4,  14.25, 8.475, 63.8,  26.8,
        16.4625, 7.125, 67.3, 41.0, 21.15, 8.175, 81.5,  13.12, 59.9,  14.62, 32.9,
        5.44,  12.56, 5.44,  32.0,  13.95, 75.8,  20.0,  10.42, 59.5,  21.67, 8.55,
        62.0,  20.2,  7.76,  3.75,  11.81, 54.7,  23.7,  11.55, 61.3,  17.7,  8.74,
        59.2,  16.3,  8.62,  81.0,  4.87,  14.62, 81.7,  17.17, 81.3,  28.9};
    const std::vector<double> chwirutB = {1.6657666537E-01, 5.1653291286E-03, 1.2150007096E-02};
    const std::vector<double> chwirutSe = {3.8303286810E-02, 6.6621605126E-04, 1.5304234767E-03};
    const std::vector<double> eckerleX = {
        400.0, 405.0, 410.0, 415.0, 420.0, 425.0, 430.0, 435.0, 436.5, 438.0, 439.5, 441.0,
        442.5, 444.0, 445.5, 447.0, 448.5, 450.0, 451.5, 453.0, 454.5, 456.0, 457.5, 459.0,
        460.5, 462.0, 463.5, 465.0, 470.0, 475.0, 480.0, 485.0, 490.0, 495.0, 500.0};
    const std::vector<double> eckerleY = {
        0.0001575, 0.0001699, 0.0002350, 0.0003102, 0.0004917, 0.0008710, 0.0017418,
        0.0046400, 0.0065895, 0.0097302, 0.0149002, 0.0237310, 0.0401683, 0.0712559,
        0.1264458, 0.2073413, 0.2902366, 0.3445623, 0.3698049, 0.3668534, 0.3106727,
        0.2078154, 0.1164354, 0.0616764, 0.0337200, 0.0194023, 0.0117831, 0.0074357,
        0.0022732, 0.0008800, 0.0004579, 0.0002345, 0.0001586, 0.0001143, 0.0000710};
    const std::vector<double> eckerleB = {1.5543827178E+00, 4.0888321754E+00, 4.5154121844E+02};
    const std::vector<double> eckerleSe = {1.5408051163E-02, 4.6803020753E-02, 4.6800518816E-02};
    const std::vector<double> misraB = {2.3894212918E+02, 5.5015643181E-04};
    const std::vector<double> misraSe = {2.7070075241E+00, 7.2668688436E-06};
    const std::vector<double> boxB = {2.1380940889E+02, 5.4723748542E-01};
    const std::vector<double> boxSe = {1.235452e+01, 1.045599e-01};
    const std::vector<double> mghB = {1.9280693458E-01, 1.9128232873E-01, 1.2305650693E-01,
                                      1.3606233068E-01};
    const std::vector<double> mghSe = {1.143532e-02, 1.963323e-01, 8.084203e-02, 9.002558e-02};
    const std::vector<double> thurberB = {1.2881396800E+03, 1.4910792535E+03, 5.8323836877E+02,
                                          7.5416644291E+01, 9.6629502864E-01, 3.9797285797E-01,
                                          4.9727297349E-02};
    const std::vector<double> thurberSe = {4.6647963344E+00, 3.9571156086E+01, 2.8698696102E+01,
                                           5.5675370270E+00, 3.1333340687E-02, 1.4984928198E-02,
                                           6.5842344623E-03};
    // The data and certified values are held by reference, so the vectors above must outlive the
    // table. The start is a copy of its own, as it differs from case to case.
    struct Case {
        const char* name;
        double (*f)(const double*, double);
        const std::vector<double>& x;
        const std::vector<double>& y;
        std::vector<double> start;
        const std::vector<double>& estimates;
        const std::vector<double>& errors;
        int32_t failReason;  // 0: reaches the certified values
    };
    const Case cases[] = {
        {"Misra1a start 1", Misra1a, misraX, misraY, {500, 1e-4}, misraB, misraSe, kStopSmallStep},
        {"Misra1a start 2", Misra1a, misraX, misraY, {250, 5e-4}, misraB, misraSe, 0},
        {"BoxBOD start 1", Misra1a, boxX, boxY, {1, 1}, boxB, boxSe, kStopInvalidValue},
        {"BoxBOD start 2", Misra1a, boxX, boxY, {100, 0.75}, boxB, boxSe, 0},
        {"MGH09 start 1", Mgh09, mghX, mghY, {25, 39, 41.5, 39}, mghB, mghSe, 0},
        {"MGH09 start 2", Mgh09, mghX, mghY, {0.25, 0.39, 0.415, 0.39}, mghB, mghSe, 0},
        {"Chwirut2 start 1", Chwirut2, chwirutX, chwirutY, {0.1, 0.01, 0.02}, chwirutB, chwirutSe, 0},
        {"Chwirut2 start 2", Chwirut2, chwirutX, chwirutY, {0.15, 0.008, 0.010}, chwirutB, chwirutSe, 0},
        {"Eckerle4 start 1", Eckerle4, eckerleX, eckerleY, {1, 10, 500}, eckerleB, eckerleSe, 0},
        {"Eckerle4 start 2", Eckerle4, eckerleX, eckerleY, {1.5, 5, 450}, eckerleB, eckerleSe, 0},
        {"Thurber start 1", Thurber, thurberX, thurberY, {1000, 1000, 400, 40, 0.7, 0.3, 0.03},
         thurberB, thurberSe, 0},
        {"Thurber start 2", Thurber, thurberX, thurberY, {1300, 1500, 500, 75, 1.0, 0.4, 0.05},
         thurberB, thurberSe, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Curve curve{c.x, c.f};
        // The limit is 5000 iterations, more than the helper's default of 1000, so a slow start is
        // not cut off early.
        const Fit fit = Minimize(curve, c.y, c.start, 5000, 1e-15);
        // For a start that ends otherwise only the reason is checked; its estimates are short of
        // the certified ones and must not be compared.
        if (c.failReason != 0) {
            EXPECT_EQ(fit.info[kInfoReason], c.failReason);
            continue;
        }
        EXPECT_GE(fit.result, 0) << "reason " << fit.info[kInfoReason];
        // Skips to the next case instead of leaving the test, so one failed fit does not hide the
        // results of the others.
        if (fit.result < 0) continue;
        const int32_t m = static_cast<int32_t>(c.start.size());
        // Eckerle4's b1 and b2 are determined up to a common sign.
        const bool signFree = c.f == Eckerle4 && fit.p[0] < 0 && fit.p[1] < 0;
        for (int32_t j = 0; j < m; ++j) {
            // Only the first two estimates are turned; the third, the centre of the peak, has a
            // sign of its own.
            const double estimate = signFree && j < 2 ? -fit.p[j] : fit.p[j];
            EXPECT_NEAR(estimate, c.estimates[j], 5e-6 * std::fabs(c.estimates[j]) + 1e-4 * c.errors[j]);
            EXPECT_NEAR(std::sqrt(fit.covariance[j * m + j]), c.errors[j], 1e-4 * c.errors[j]);
        }
    }
}

// Each case breaks one precondition: at least one parameter, no more parameters than measurements,
// a limit of 0 or more, an epsilon above 0, and room for 10 values in info. The comparison on
// epsilon must also turn away NaN, for which every ordering test is false.
TEST(LeastSquares, RefusedRunsNeverCallTheModel)
{
    struct Case {
        const char* name;
        int32_t m, n, limit;
        double epsilon;
        int32_t capacity;
    };
    const Case cases[] = {
        {"more parameters than measurements", 3, 2, 100, 1e-10, 10},
        {"no parameter", 0, 6, 100, 1e-10, 10},
        {"negative limit", 2, 6, -1, 1e-10, 10},
        {"zero epsilon", 2, 6, 100, 0.0, 10},
        {"epsilon not a number", 2, 6, 100, std::nan(""), 10},
        {"small info", 2, 6, 100, 1e-10, 9},
    };
    const std::vector<double> y(6, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Curve curve{{1, 2, 3, 4, 5, 6}, Line};
        // Three places serve the largest m in the table. The covariance is passed as null, so a
        // run without it has to be possible.
        double p[3] = {1, 2, 3};
        double info[kMinimizerInfoSize] = {};
        EXPECT_EQ(MinimizeLeastSquares(EvaluateCurve, p, y.data(), c.m, c.n, c.limit, c.epsilon,
                                       info, c.capacity, nullptr, &curve),
                  -1);
        EXPECT_EQ(curve.calls, 0);
        // A refused run leaves the reason at 0, unlike the runs below that end with a named
        // reason.
        EXPECT_EQ(info[kInfoReason], 0.0);
    }
}

TEST(LeastSquares, ReasonsForStopping)
{
    const std::vector<double> t = {1, 2, 3, 4, 5, 6};
    const std::vector<double> y = {2.1, 7.8, 14.1, 20.2, 25.5, 30.0};
    {
        SCOPED_TRACE("a limit of 0");
        Curve curve{t, Line};
        // With no iteration allowed the run is still valid: the result is 0 and not -1, the start
        // comes back unchanged, and the error at the start is also the final one. The covariance
        // is reported as missing.
        const Fit fit = Minimize(curve, y, {1, 2}, 0);
        EXPECT_EQ(fit.result, 0);
        EXPECT_EQ(fit.info[kInfoReason], kStopIterationLimit);
        EXPECT_EQ(fit.p, (std::vector<double>{1, 2}));
        EXPECT_EQ(fit.info[kInfoFinalError], fit.info[kInfoStartError]);
        EXPECT_EQ(fit.covariance[0], kMissingReal);
    }
    {
        SCOPED_TRACE("not a number at the start");
        // p[0] starts at 1, above the limit of 0.5, so the first evaluation already fails and must
        // be the last.
        Curve curve{t, Line, 0, 0.5};
        const Fit fit = Minimize(curve, y, {1, 2});
        EXPECT_EQ(fit.result, -1);
        EXPECT_EQ(fit.info[kInfoReason], kStopInvalidValue);
        EXPECT_EQ(fit.info[kInfoIterations], 0);
        EXPECT_EQ(curve.calls, 1);
    }
    {
        SCOPED_TRACE("not a number at p(0) + d, while the Jacobian is formed");
        // The start of 1 is not above the limit of 1, so the first evaluation succeeds. The small
        // step added to p[0] for the difference quotient then crosses it.
        Curve curve{t, Line, 0, 1.0};
        const Fit fit = Minimize(curve, y, {1, 2});
        EXPECT_EQ(fit.result, -1);
        EXPECT_EQ(fit.info[kInfoReason], kStopInvalidValue);
        // A failure in the Jacobian comes before any step was taken, so the parameters still have
        // to be those of the start.
        EXPECT_EQ(fit.p, (std::vector<double>{1, 2}));
        for (double c : fit.covariance) EXPECT_EQ(c, kMissingReal);
    }
    {
        SCOPED_TRACE("an exact fit");
        Curve curve{t, Line};
        // The data are exactly 1 + 2t, so the residuals go towards 0. That must end as a success.
        const Fit fit = Minimize(curve, {3, 5, 7, 9, 11, 13}, {0, 0});
        EXPECT_GE(fit.result, 0);
        EXPECT_NEAR(fit.p[0], 1.0, 1e-6);
        EXPECT_NEAR(fit.p[1], 2.0, 1e-6);
    }
}

TEST(LeastSquares, NoCovarianceIsReportedWhereThereIsNone)
{
    {
        SCOPED_TRACE("the second parameter has no effect");
        Curve curve{{1, 2, 3, 4, 5, 6}, SecondIgnored};
        // The slope can be fitted, the second parameter cannot. The result still counts as usable,
        // with the singular system as the reason, so a caller must check the covariance
        // separately.
        const Fit fit = Minimize(curve, {2.1, 3.9, 6.2, 7.8, 10.1, 12.0}, {1, 1});
        EXPECT_GE(fit.result, 0);
        EXPECT_EQ(fit.info[kInfoReason], kStopSingular);
        for (double c : fit.covariance) EXPECT_EQ(c, kMissingReal);
    }
    {
        SCOPED_TRACE("n = m");
        Curve curve{{1, 2}, Line};
        // Two points fix the line exactly, with slope 4 through 3 and 7. No degrees of freedom are
        // left (2 - 2 = 0), so the residual variance cannot be estimated.
        const Fit fit = Minimize(curve, {3, 7}, {0, 0});
        EXPECT_GE(fit.result, 0);
        EXPECT_NEAR(fit.p[1], 4.0, 1e-4);
        for (double c : fit.covariance) EXPECT_EQ(c, kMissingReal);
    }
}

TEST(LeastSquares, BlockedNormalEquationsFitALargeCurve)
{
    // 400 points x 4 parameters take the blocked product; data made from
    // known parameters are fitted back to them.
    Curve curve;
    curve.f = Logistic4;
    std::vector<double> y;
    // In the order of Logistic4: the two asymptotes, the log of the midpoint, and the scale.
    const double truth[4] = {0.05, 2.2, 1.1, 0.9};
    // Starts at 1 because the curve takes the logarithm of t; the abscissae run from 0.02 to 8.
    for (int i = 1; i <= 400; ++i) {
        curve.t.push_back(0.02 * i);
        // A small scatter that is the same in every run: the remainder 0 to 10 less 5 gives -0.005
        // to 0.005. For i = 1, 37 % 11 is 4 and the shift is -0.001.
        y.push_back(Logistic4(truth, 0.02 * i) + 0.001 * ((i * 37) % 11 - 5));
    }
    const Fit fit = Minimize(curve, y, {0, 2, 1, 1});
    ASSERT_GE(fit.result, 0);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(fit.p[j], truth[j], 0.01);
    EXPECT_GT(fit.covariance[0], 0.0);
}

TEST(LeastSquares, WorkArraysNotHad)
{
    // Lets 0, 3 or 10 allocations succeed before one fails. In each case the model must not have
    // been called, so all work arrays have to be had before the first evaluation.
    for (int32_t successes : {0, 3, 10}) {
        SCOPED_TRACE(successes);
        Curve curve{{1, 2, 3, 4, 5, 6}, Line};
        FailLeastSquaresAllocationsAfter(successes);
        const Fit fit = Minimize(curve, {2.1, 7.8, 14.1, 20.2, 25.5, 30.0}, {1, 2});
        // -1 takes the fault away. This is done before the checks, so the setting does not carry
        // over into the next round.
        FailLeastSquaresAllocationsAfter(-1);
        EXPECT_EQ(fit.result, -1);
        EXPECT_EQ(fit.info[kInfoReason], kStopNoMemory);
        EXPECT_EQ(curve.calls, 0);
        for (double c : fit.covariance) EXPECT_EQ(c, kMissingReal);
    }
    {
        SCOPED_TRACE("a Jacobian beyond the allocator's reach");
        Curve curve{{1, 2, 3, 4, 5, 6}, Line};
        double p[64] = {};
        // One value is enough although n is 8388608, because the run has to end before any
        // measurement is read.
        const double x[1] = {0};
        double info[kMinimizerInfoSize] = {};
        // The Jacobian would need 64 * 2^23 = 2^29 doubles, which is 2^32 bytes. That size does
        // not fit in 32 bits and must not wrap round to a small allocation.
        EXPECT_EQ(MinimizeLeastSquares(EvaluateCurve, p, x, 64, 1 << 23, 10, 1e-10, info,
                                       kMinimizerInfoSize, nullptr, &curve),
                  -1);
        EXPECT_EQ(info[kInfoReason], kStopNoMemory);
        EXPECT_EQ(curve.calls, 0);
    }
    const double a[4] = {2, 1, 1, 3};
    const double b[2] = {1, 2};
    double x[2] = {-1, -1}, inverse[4] = {};
    // The solver gets one array and fails on the next, the inverse below gets two. Both must
    // answer false, and the same system solves once the fault is gone.
    FailLeastSquaresAllocationsAfter(1);
    EXPECT_FALSE(SolveLinearSystemLU(a, b, x, 2));
    FailLeastSquaresAllocationsAfter(2);
    EXPECT_FALSE(InvertMatrixLU(a, inverse, 2));
    FailLeastSquaresAllocationsAfter(-1);
    EXPECT_TRUE(SolveLinearSystemLU(a, b, x, 2));
}

TEST(LeastSquares, LinearSystemsByCrout)
{
    // R: A <- matrix(c(4, -2, 1, 3, 6, -4, 2, 1, 8), 3, byrow = TRUE)
    //    solve(A, c(12, -25, 32)); solve(A) (row by row)
    //    B <- matrix(c(0, 2, 1, 1, 0, 3, 5, 1, 0), 3, byrow = TRUE); solve(B, c(1, 2, 3))
    const double a[9] = {4, -2, 1, 3, 6, -4, 2, 1, 8};
    // The solution 1, -2, 4 can be checked by hand: the first row gives 4*1 + (-2)*(-2) + 1*4 =
    // 12. Matrices are stored row by row.
    const double b[3] = {12, -25, 32};
    const double inverseA[9] = {0.19771863117870722, 0.064638783269961975, 0.0076045627376425916,
                                -0.12167300380228137, 0.11406844106463879, 0.072243346007604584,
                                -0.034220532319391636, -0.030418250950570346, 0.1140684410646388};
    double x[3] = {}, inverse[9] = {};
    ASSERT_TRUE(SolveLinearSystemLU(a, b, x, 3));
    EXPECT_NEAR(x[0], 1, 1e-14);
    EXPECT_NEAR(x[1], -2, 1e-14);
    EXPECT_NEAR(x[2], 4, 1e-14);
    ASSERT_TRUE(InvertMatrixLU(a, inverse, 3));
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(inverse[i], inverseA[i], 1e-15);
    // A zero on the diagonal needs the row exchanges.
    const double bPivot[9] = {0, 2, 1, 1, 0, 3, 5, 1, 0};
    const double rhs[3] = {1, 2, 3};
    // The exact solution is 17/31, 8/31, 15/31: the first row gives 2 * 8/31 + 15/31 = 1. Without
    // an exchange the first pivot would be the 0 in the corner.
    ASSERT_TRUE(SolveLinearSystemLU(bPivot, rhs, x, 3));
    EXPECT_NEAR(x[0], 0.54838709677419362, 1e-15);
    EXPECT_NEAR(x[1], 0.25806451612903225, 1e-15);
    EXPECT_NEAR(x[2], 0.48387096774193544, 1e-15);
    const double zeroRow[4] = {1, 2, 0, 0};
    // A row of zeros makes the matrix singular, and both routines have to say so instead of
    // dividing by a zero pivot.
    EXPECT_FALSE(SolveLinearSystemLU(zeroRow, rhs, x, 2));
    EXPECT_FALSE(InvertMatrixLU(zeroRow, inverse, 2));

    bool ok = true;
    // No covariance at all gives the missing value, which keeps it apart from the 0 returned below
    // for a variance of 0.
    EXPECT_EQ(CorrelationFromCovariance(nullptr, 2, 0, 1, ok), kMissingReal);
    const double zeroVariance[4] = {0, 1, 1, 4};
    // The correlation divides by the root of 0 * 4. The answer is a plain 0 with ok set to false,
    // so a caller has to test ok to tell it from a true correlation of 0.
    EXPECT_EQ(CorrelationFromCovariance(zeroVariance, 2, 0, 1, ok), 0.0);
    EXPECT_FALSE(ok);
}

} // namespace
