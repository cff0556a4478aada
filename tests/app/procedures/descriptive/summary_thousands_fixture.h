// The Summary statistics fixture of a few thousand rows that both the
// compute test and the headless run test use, with R's values for each of
// its four sections (r/summary_statistics_report.R).
//
// Row i (1..2,400) holds the text "n/a" when i % 97 == 0, nothing when
// i % 89 == 0, and otherwise floor((s - 6) * 40) / 4 with s the sum of
// twelve draws of the generator u = 69069 u + 1 (mod 2^32, from u = 1,
// twelve a row, each divided by 2^32, added in order): nearly normal,
// with ties and negative values. The category of row i is a, b or c by
// (i * 31) % 7.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace summary_thousands {

struct Row {
    enum Kind { kNumber, kText, kEmpty } kind;
    double value;
    char category;
};

inline std::vector<Row> Rows()
{
    std::vector<Row> rows;
    uint32_t u = 1;
    const char category[7] = {'a', 'a', 'a', 'b', 'b', 'c', 'c'};
    for (int32_t i = 1; i <= 2400; ++i) {
        double s = 0.0;
        for (int k = 0; k < 12; ++k) {
            u = u * 69069u + 1u;
            s = s + u / 4294967296.0;
        }
        const Row::Kind kind = i % 97 == 0 ? Row::kText : i % 89 == 0 ? Row::kEmpty : Row::kNumber;
        rows.push_back({kind, std::floor((s - 6.0) * 40.0) / 4.0, category[(i * 31) % 7]});
    }
    return rows;
}

// One section as R gives it (r/summary_statistics_report.R).
struct ExpectedSection {
    const char* what;
    int32_t n;
    double minimum;
    int32_t minimumRow;
    double maximum;
    int32_t maximumRow;
    double mean, meanLow, meanHigh;
    double median, medianLow, medianHigh;
    double variance, sd, relativeSd, se;
    double skewness, skewnessP, kurtosis, kurtosisP, normalityP;
    double percentile[8];
    double percentileLow[8], percentileHigh[8];
};

// Rscript summary_statistics_report.R: length, min, rows[which.min],
// max, rows[which.max]; mean -+ qt(0.975, n - 1) * sd / sqrt(n); median
// quantile(type = 5) and its interval between interpolated order
// statistics (percentile_interval(x, 0.5)); var, sd, sd / mean, sd /
// sqrt(n); G1, G2 with D'Agostino's and Anscombe-Glynn's z written out, 2 *
// pnorm(-abs(z)), pchisq(zs^2 + zk^2, 2, lower.tail = FALSE); quantile(x, p
// / 100, type = 5) and percentile_interval(x, p / 100) for p = 2.5, 5, 10,
// 25, 75, 90, 95, 97.5. By category through x[g == k]. On these data of
// quarters an interpolated limit is a quarter where its rank falls between
// equal values.
inline const ExpectedSection kThousands[4] = {
    {"all values", 2350, -31.5, 848, 40.5, 183,
     -0.24202127659574468, -0.63944081978724387, 0.15539826659575445,
     -0.25, -0.75, 0.25,
     96.521142145140985, 9.8245174001139102, -40.593610356514617, 0.20266431961433382,
     0.040825852994115168, 0.41812699771006728, 0.011016465387824415, 0.87387505590180781, 0.71149583363159263,
     {-19.9375, -16.25, -12.75, -7, 6.25, 12.25, 16, 19.6875},
     {-20.778075244599634, -17.25, -13.5, -7.5, 5.75, 11.5, 15, 18.25},
     {-18.871403607358584, -15.719990872185242, -12, -6.5, 7, 12.903706572577562, 16.75, 20.75}},
    {"category a", 1007, -30, 675, 29.5, 259,
     -0.24205561072492551, -0.84132659459659265, 0.35721537314674157,
     0, -0.75, 0.75,
     93.914822509826834, 9.6909660256254551, -40.036114001250603, 0.30538825876202075,
     -0.00150304805328362, 0.98437417497322532, -0.078090884988029519, 0.64760179580832689, 0.90063038991787892,
     // R's -19.331249999999997 is -19.33125 within the last bits: its
     // four decimals fall on the half, so the exact value is written here.
     {-19.33125, -16.324999999999999, -13, -6.75, 6.1875, 12.25, 16, 18.912499999999966},
     {-21, -17.563973319802415, -14, -7.5, 5.5, 11.444199366948112, 14.297260544523482, 17.5},
     {-17.798388219878667, -15.5, -11.75, -6, 6.8588662856000724, 13.25, 17.313973319802415, 21.137826049776663}},
    {"category b", 671, -31.5, 848, 40.5, 183,
     -0.23658718330849479, -0.96650433573850936, 0.49332996912151972,
     -0.5, -1.5, 0.25,
     92.726312365148914, 9.6294502628732097, -40.701487410317625, 0.37174080429977552,
     0.12943501777701147, 0.16910293458440379, 0.42181842694238103, 0.047404979102001511, 0.054425791732427821,
     {-19.862499999999997, -15, -12.25, -6.5, 6.25, 12.099999999999994, 15.25, 19.043750000000017},
     {-21.039723859683306, -17.140016564737167, -13, -8, 4.75, 10.75, 14, 16.691641764902386},
     {-16.537462647353586, -13.620888046965883, -11.25, -5.6350151483169242, 7.3714427186911564, 13.308188635733671, 17, 21.829447719366613}},
    {"category c", 672, -26.75, 2256, 30, 1726,
     -0.24739583333333334, -1.0217097726910664, 0.52691810602439981,
     -0.125, -1.4737707644720359, 0.75,
     104.50548873727024, 10.222792609520662, -41.321603811115097, 0.39435278640418836,
     0.0212109221369121, 0.82090225597331379, -0.21253128369902363, 0.23569563704061117, 0.48253452684483611,
     {-20.75, -16.975000000000001, -13.5, -7.5, 7, 12.5, 16.5, 20.424999999999983},
     {-22.5, -19.5, -14.75, -8.25, 6, 11.25, 15, 18.25},
     {-19.33808895651908, -16, -11.924069614089102, -6.5, 8, 13.536028777432449, 19.129582894372987, 22.604876303986771}},
};

// All values, trimmed by 10%: mean(x, trim = 10 / 200) with h = 2116
// values kept, and Yuen's interval from the winsorized sample w,
// sqrt(sum((w - mean(w))^2)) / sqrt(h (h - 1)) times qt(0.975, h - 1).
struct Trimmed {
    int32_t kept;
    double mean, low, high;
};
inline constexpr Trimmed kTrimmed10 = {2116, -0.26240548204158781, -0.66366522447438847, 0.13885426039121285};

} // namespace summary_thousands
