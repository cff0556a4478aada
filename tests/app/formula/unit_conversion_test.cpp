/*
 * Checks unit conversion from two sides: a large table of conversions compared with values from
 * LibreOffice, and small tests that pin prefix parsing, temperature arithmetic and refusals. The
 * table test feeds each row to ConvertUnit and judges the number together with the ok flag, while
 * the prefix test looks at the entries FindUnit fills in. A factor counts how many of a unit make
 * one base unit, so a conversion divides by the source factor and multiplies by the target one.
 * The tests each call InitUnitTables before any lookup, so they can run alone or in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/formula/unit_conversion.h"

namespace {

// NaN marks a row whose conversion must be refused. It equals nothing, not even itself, so the
// loop has to detect it with std::isnan and not with a comparison.
constexpr double kFails = std::numeric_limits<double>::quiet_NaN();
// Infinity is kept distinct from the NaN marker because such a row still converts here; only the
// peer lacks a value. These rows must carry a Note, since a row without one has Expected compared
// with Peer.
constexpr double kNoPeerValue = std::numeric_limits<double>::infinity();

// One conversion with this program's result and the peer's side by side, so that a deliberate
// difference is recorded in the data and not hidden by a wide tolerance.
struct ConvertRow {
    double Value;
    // Unit names are case sensitive: km is a kilometre while KM is refused, and Pica and pica are
    // units of different length.
    const char16_t* From;
    const char16_t* To;
    // Compared with a relative tolerance of 1e-12, so the digits written here need not match the
    // computed double to the last bit.
    double Expected;   // what ConvertUnit gives; NaN: ok false
    double Peer;       // LibreOffice's value; infinite: it has none
    // Also works as a switch: null claims that both programs agree, and the test then requires
    // Expected and Peer to be equal to the last bit. A new row whose values differ at all needs a
    // text here.
    const char* Note;  // why the two differ
};

// Peer: LibreOffice Calc 7.4 headless, =CONVERT(value;from;to) for every
// unit of the table to the base unit of its category (forces to "N", which
// LibreOffice keeps apart from pressures), then the prefix and temperature
// cases (data/libreoffice_convert.py over data/unit_table.json). Where it
// takes another factor, or knows no such unit, the expected value is the
// one of this program's factors (value / from-factor x to-factor) and the
// note says so.
const ConvertRow kConvert[] = {
    {1.0, u"C", u"C", 1.0, 1.0, nullptr},
    {1.0, u"cel", u"C", 1.0, 1.0, nullptr},
    {1.0, u"Reau", u"C", 1.25, 1.25, nullptr},
    {1.0, u"Rank", u"C", -272.59444444444443, -272.59444444444443, nullptr},
    {1.0, u"F", u"C", -17.22222222222223, -17.22222222222223, nullptr},
    {1.0, u"fah", u"C", -17.22222222222223, -17.22222222222223, nullptr},
    {1.0, u"K", u"C", -272.15, -272.15, nullptr},
    {1.0, u"kel", u"C", -272.15, -272.15, nullptr},
    {1.0, u"g", u"g", 1.0, 1.0, nullptr},
    {1.0, u"sg", u"g", 14593.902937206354, 14593.842418928725, "LibreOffice takes another factor"},
    {1.0, u"lbm", u"g", 453.59236999999916, 453.59230974881064, "LibreOffice takes another factor"},
    {1.0, u"u", u"g", 1.660538782000001e-24, 1.6605401039531317e-24, "LibreOffice takes another factor"},
    {1.0, u"ozm", u"g", 28.349523125000005, 28.349515207973194, "LibreOffice takes another factor"},
    {1.0, u"grain", u"g", 0.06479891000000013, 0.0647989030841686, "LibreOffice takes another factor"},
    {1.0, u"cwt", u"g", 45359.237, 45359.237, nullptr},
    {1.0, u"shweight", u"g", 45359.23699999991, 45359.22921968971, "LibreOffice takes another factor"},
    {1.0, u"uk_cwt", u"g", 50802.34544, 50802.34544, nullptr},
    {1.0, u"lcwt", u"g", 50802.34544, 50802.34544, nullptr},
    {1.0, u"hweight", u"g", 50802.34544000003, 50802.34686521579, "LibreOffice takes another factor"},
    {1.0, u"stone", u"g", 6350.293179999987, 6350.294971201412, "LibreOffice takes another factor"},
    {1.0, u"ton", u"g", 907184.7399999982, 907184.9958859162, "LibreOffice takes another factor"},
    {1.0, u"uk_ton", u"g", 1016046.9088, 1016046.9088, nullptr},
    {1.0, u"LTON", u"g", 1016046.9088, 1016046.9088, nullptr},
    {1.0, u"brton", u"g", 1016046.9087999997, 1016046.9373043159, "LibreOffice takes another factor"},
    {1.0, u"m", u"m", 1.0, 1.0, nullptr},
    {1.0, u"mi", u"m", 1609.344, 1609.344, nullptr},
    {1.0, u"Nmi", u"m", 1852.0, 1852.0, nullptr},
    {1.0, u"in", u"m", 0.0254, 0.0254, nullptr},
    {1.0, u"ft", u"m", 0.3048, 0.3048, nullptr},
    {1.0, u"yd", u"m", 0.9144, 0.9144, nullptr},
    {1.0, u"ang", u"m", 1e-10, 1e-10, nullptr},
    {1.0, u"ell", u"m", 1.143, 1.1430000505206024, "LibreOffice takes another factor"},
    {1.0, u"ly", u"m", 9460730472580760.0, 9460528000000000.0, "LibreOffice takes another factor"},
    {1.0, u"parsec", u"m", 3.085677581281549e+16, 3.0856778570831268e+16, "LibreOffice takes another factor"},
    {1.0, u"pc", u"m", 3.085677581281549e+16, 3.0856778570831268e+16, "LibreOffice takes another factor"},
    {1.0, u"Picapt", u"m", 0.00035277777777777765, kNoPeerValue, "LibreOffice has no such unit"},
    {1.0, u"Pica", u"m", 0.0003527777777777778, 0.0003527777777777778, nullptr},
    {1.0, u"pica", u"m", 0.004233333333332346, 0.004233333333332346, nullptr},
    {1.0, u"survey_mi", u"m", 1609.3472186944375, 1609.3472186944375, nullptr},
    {1.0, u"yr", u"yr", 1.0, 1.0, nullptr},
    {1.0, u"day", u"yr", 0.0027378507871321013, 0.0027378507871321013, nullptr},
    {1.0, u"d", u"yr", 0.0027378507871321013, 0.0027378507871321013, nullptr},
    {1.0, u"hr", u"yr", 0.0001140771161305042, 0.0001140771161305042, nullptr},
    {1.0, u"mn", u"yr", 1.901285268841737e-06, 1.901285268841737e-06, nullptr},
    {1.0, u"min", u"yr", 1.901285268841737e-06, 1.901285268841737e-06, nullptr},
    {1.0, u"sec", u"yr", 3.168808781402895e-08, 3.168808781402895e-08, nullptr},
    {1.0, u"s", u"yr", 3.168808781402895e-08, 3.168808781402895e-08, nullptr},
    {1.0, u"Pa", u"Pa", 1.0, 1.0, nullptr},
    {1.0, u"p", u"Pa", 1.0, kNoPeerValue, "LibreOffice has no such unit"},
    {1.0, u"atm", u"Pa", 101324.99999999994, 101324.99658300001, "LibreOffice takes another factor"},
    {1.0, u"at", u"Pa", 101324.99999999994, 101324.99658300001, "LibreOffice takes another factor"},
    {1.0, u"mmHg", u"Pa", 133.32199999999995, 133.32236392499996, "LibreOffice takes another factor"},
    {1.0, u"psi", u"Pa", 6894.757293168369, 6894.759086775369, "LibreOffice takes another factor"},
    {1.0, u"Torr", u"Pa", 133.32236842105257, 133.32199207587408, "LibreOffice takes another factor"},
    {1.0, u"N", u"N", 1.0, 1.0, nullptr},
    {1.0, u"dyn", u"N", 1e-05, 1e-05, nullptr},
    {1.0, u"dy", u"N", 1e-05, 1e-05, nullptr},
    {1.0, u"lbf", u"N", 4.448221615260509, 4.448222000000003, "LibreOffice takes another factor"},
    {1.0, u"pond", u"N", 0.009806649999999983, 0.009806652048217348, "LibreOffice takes another factor"},
    {1.0, u"J", u"J", 1.0, 1.0, nullptr},
    {1.0, u"e", u"J", 1e-07, 1e-07, nullptr},
    {1.0, u"c", u"J", 4.184000000000005, 4.183991013636712, "LibreOffice takes another factor"},
    {1.0, u"cal", u"J", 4.186799999999998, 4.186794846139294, "LibreOffice takes another factor"},
    {1.0, u"eV", u"J", 1.6021764869999993e-19, 1.6021900014692083e-19, "LibreOffice takes another factor"},
    {1.0, u"ev", u"J", 1.6021764869999993e-19, 1.6021900014692083e-19, "LibreOffice takes another factor"},
    {1.0, u"HPh", u"J", 2684519.5376961716, 2684519.717051622, "LibreOffice takes another factor"},
    {1.0, u"hh", u"J", 2684519.5376961716, 2684519.717051622, "LibreOffice takes another factor"},
    {1.0, u"Wh", u"J", 3600.0, 3600.0, nullptr},
    {1.0, u"wh", u"J", 3600.0, 3600.0, nullptr},
    {1.0, u"flb", u"J", 1.355817948331402, 0.04214000032364231, "LibreOffice takes another factor"},
    {1.0, u"W", u"W", 1.0, 1.0, nullptr},
    {1.0, u"w", u"W", 1.0, 1.0, nullptr},
    {1.0, u"HP", u"W", 745.6998715822691, 745.6999214032282, "LibreOffice takes another factor"},
    {1.0, u"h", u"W", 745.6998715822691, 745.6999214032282, "LibreOffice takes another factor"},
    {1.0, u"PS", u"W", 735.4987500000025, 735.4985429773864, "LibreOffice takes another factor"},
    {1.0, u"T", u"T", 1.0, 1.0, nullptr},
    {1.0, u"ga", u"T", 0.0001, 0.0001, nullptr},
    {1.0, u"l", u"l", 1.0, 1.0, nullptr},
    {1.0, u"L", u"l", 1.0, 1.0, nullptr},
    {1.0, u"lt", u"l", 1.0, 1.0, nullptr},
    {1.0, u"tsp", u"l", 0.00492892159375, 0.00492892159375, nullptr},
    {1.0, u"tspm", u"l", 0.005, 0.005, nullptr},
    {1.0, u"tbs", u"l", 0.014786764781250001, 0.014786764781250001, nullptr},
    {1.0, u"oz", u"l", 0.029573529562500003, 0.029573529562500003, nullptr},
    {1.0, u"cup", u"l", 0.23658823650000002, 0.23658823650000002, nullptr},
    {1.0, u"pt", u"l", 0.47317647300000004, 0.47317647300000004, nullptr},
    {1.0, u"us_pt", u"l", 0.47317647300000004, 0.47317647300000004, nullptr},
    {1.0, u"uk_pt", u"l", 0.56826125, 0.56826125, nullptr},
    {1.0, u"qt", u"l", 0.9463529459999999, 0.9463529459999999, nullptr},
    {1.0, u"uk_qt", u"l", 1.1365225, 1.1365225, nullptr},
    {1.0, u"gal", u"l", 3.7854117839999994, 3.7854117839999994, nullptr},
    {1.0, u"uk_gal", u"l", 4.54609, 4.54609, nullptr},
    {1.0, u"ang3", u"l", 1e-27, 1e-27, nullptr},
    {1.0, u"ang^3", u"l", 1e-27, 1e-27, nullptr},
    {1.0, u"barrel", u"l", 158.987294928, 158.987294928, nullptr},
    {1.0, u"bushel", u"l", 35.239070166880055, 35.239074213137904, "LibreOffice takes another factor"},
    {1.0, u"ft3", u"l", 28.316846591999997, 28.316846591999997, nullptr},
    {1.0, u"ft^3", u"l", 28.316846591999997, 28.316846591999997, nullptr},
    {1.0, u"in3", u"l", 0.016387064, 0.016387064, nullptr},
    {1.0, u"in^3", u"l", 0.016387064, 0.016387064, nullptr},
    {1.0, u"ly3", u"l", 8.467866646237137e+50, 8.467322986064371e+50, "LibreOffice takes another factor"},
    {1.0, u"ly^3", u"l", 8.467866646237137e+50, 8.467322986064371e+50, "LibreOffice takes another factor"},
    {1.0, u"m3", u"l", 1000.0, 1000.0, nullptr},
    {1.0, u"m^3", u"l", 1000.0, 1000.0, nullptr},
    {1.0, u"mi3", u"l", 4168181825440.579, 4168181825440.579, nullptr},
    {1.0, u"mi^3", u"l", 4168181825440.579, 4168181825440.579, nullptr},
    {1.0, u"yd3", u"l", 764.5548579839999, 764.5548579839999, nullptr},
    {1.0, u"yd^3", u"l", 764.5548579839999, 764.5548579839999, nullptr},
    {1.0, u"Nmi3", u"l", 6352182208000.0, 6352182208000.0, nullptr},
    {1.0, u"Nmi^3", u"l", 6352182208000.0, 6352182208000.0, nullptr},
    {1.0, u"Picapt3", u"l", 4.390395661865577e-08, kNoPeerValue, "LibreOffice has no such unit"},
    {1.0, u"Picapt^3", u"l", 4.390395661865577e-08, kNoPeerValue, "LibreOffice has no such unit"},
    {1.0, u"Pica3", u"l", 4.390395661865569e-08, 4.390395661865569e-08, nullptr},
    {1.0, u"Pica^3", u"l", 4.390395661865569e-08, 4.390395661865569e-08, nullptr},
    {1.0, u"GRT", u"l", 2831.6846591999993, 2831.6843963146193, "LibreOffice takes another factor"},
    {1.0, u"regton", u"l", 2831.6846591999993, 2831.6843963146193, "LibreOffice takes another factor"},
    {1.0, u"MTON", u"l", 1132.6738636799996, 0.7079211648, "LibreOffice takes another factor"},
    {1.0, u"m2", u"m2", 1.0, 1.0, nullptr},
    {1.0, u"m^2", u"m2", 1.0, 1.0, nullptr},
    {1.0, u"uk_acre", u"m2", 4046.8564224, 4046.8564224, nullptr},
    {1.0, u"us_acre", u"m2", 4046.872609874252, 4046.872609874252, nullptr},
    {1.0, u"ang2", u"m2", 1e-20, 1e-20, nullptr},
    {1.0, u"ang^2", u"m2", 1e-20, 1e-20, nullptr},
    {1.0, u"ar", u"m2", 100.0, 100.0, nullptr},
    {1.0, u"ft2", u"m2", 0.09290304, 0.09290304, nullptr},
    {1.0, u"ft^2", u"m2", 0.09290304, 0.09290304, nullptr},
    {1.0, u"ha", u"m2", 10000.0, 10000.0, nullptr},
    {1.0, u"in2", u"m2", 0.00064516, 0.00064516, nullptr},
    {1.0, u"in^2", u"m2", 0.00064516, 0.00064516, nullptr},
    {1.0, u"ly2", u"m2", 8.95054210748191e+31, 8.9501590038784e+31, "LibreOffice takes another factor"},
    {1.0, u"ly^2", u"m2", 8.95054210748191e+31, 8.9501590038784e+31, "LibreOffice takes another factor"},
    {1.0, u"Morgen", u"m2", 2500.0, 2500.0, nullptr},
    {1.0, u"mi2", u"m2", 2589988.1103359996, 2589988.1103359996, nullptr},
    {1.0, u"mi^2", u"m2", 2589988.1103359996, 2589988.1103359996, nullptr},
    {1.0, u"Nmi2", u"m2", 3429904.0, 3429904.0, nullptr},
    {1.0, u"Nmi^2", u"m2", 3429904.0, 3429904.0, nullptr},
    {1.0, u"Picapt2", u"m2", 1.2445216049382718e-07, kNoPeerValue, "LibreOffice has no such unit"},
    {1.0, u"Pica2", u"m2", 1.2445216049382718e-07, 1.2445216049382718e-07, nullptr},
    {1.0, u"Pica^2", u"m2", 1.2445216049382718e-07, 1.2445216049382718e-07, nullptr},
    {1.0, u"Picapt^2", u"m2", 1.2445216049382718e-07, kNoPeerValue, "LibreOffice has no such unit"},
    {1.0, u"yd2", u"m2", 0.8361273600000001, 0.8361273600000001, nullptr},
    {1.0, u"yd^2", u"m2", 0.8361273600000001, 0.8361273600000001, nullptr},
    {1.0, u"m/s", u"m/s", 1.0, 1.0, nullptr},
    {1.0, u"m/sec", u"m/s", 1.0, 1.0, nullptr},
    {1.0, u"m/h", u"m/s", 0.0002777777777777778, 0.0002777777777777778, nullptr},
    {1.0, u"m/hr", u"m/s", 0.0002777777777777778, 0.0002777777777777778, nullptr},
    {1.0, u"admkn", u"m/s", 0.514773333333332, 0.5144444, "LibreOffice takes another factor"},
    {1.0, u"kn", u"m/s", 0.5144444444444444, 0.5144444444444444, nullptr},
    {1.0, u"mph", u"m/s", 0.44703999999999994, 0.44703999999999994, nullptr},
    {1.0, u"bit", u"bit", 1.0, 1.0, nullptr},
    {1.0, u"byte", u"bit", 8.0, 8.0, nullptr},
    {1.0, u"dam", u"m", 10.0, 10.0, nullptr},
    {1.0, u"dm", u"m", 0.1, 0.1, nullptr},
    {1.0, u"mi", u"m", 1609.344, 1609.344, nullptr},
    {1.0, u"min", u"yr", 1.901285268841737e-06, 1.901285268841737e-06, nullptr},
    {1.0, u"cm3", u"l", 0.001, 0.001, nullptr},
    {1.0, u"cL", u"l", 0.01, 0.01, nullptr},
    {1.0, u"km", u"mi", 0.621371192237334, 0.621371192237334, nullptr},
    {1.0, u"atm", u"N", 101324.99999999994, kNoPeerValue, "LibreOffice has no such unit"},
    {1.0, u"mK", u"K", 0.001, 0.001, nullptr},
    {1.0, u"mK", u"C", -273.149, -273.149, nullptr},
    {100.0, u"C", u"F", 212.0, 212.0, nullptr},
    {0.0, u"K", u"C", -273.15, -273.15, nullptr},
    {1.0, u"kK", u"K", 1000.0, 1000.0, nullptr},
    {1.0, u"kmi", u"m", kFails, kFails, "not a conversion here either"},
    {1.0, u"kyr", u"yr", kFails, kFails, "not a conversion here either"},
    {1.0, u"KM", u"m", kFails, kFails, "not a conversion here either"},
    {1.0, u"g", u"m", kFails, kFails, "not a conversion here either"},
    {300.0, u"K", u"F", 80.33000000000003, 80.33000000000003, nullptr},
    {-40.0, u"F", u"C", -40.0, -40.0, nullptr},
    {10.0, u"Reau", u"C", 12.5, 12.5, nullptr},
    {500.0, u"Rank", u"K", 277.77777777777777, 277.77777777777777, nullptr},
    {1.0, u"km2", u"m2", 1000000.0, 1000000.0, nullptr},
    {1.0, u"Gbyte", u"bit", 8000000000.0, 8000000000.0, nullptr},
};

// Runs the whole table and then checks that enough rows converted to cover the unit table, so a
// shrunken table cannot pass unnoticed.
TEST(UnitConversion, EveryUnitAgainstThePeer)
{
    // The lookups read tables that this call sets up, so it has to come before the first
    // conversion. Every test in the file repeats it, so it must tolerate being called again in the
    // same process.
    InitUnitTables();
    // Counts rows that converted, not distinct units: mi and min stand in the table twice, and
    // prefixed names such as dam count as well.
    uint32_t units = 0;
    for (const ConvertRow& row : kConvert) {
        // Names the row in failure output. Copying char16_t units into a std::string narrows each
        // one to a char, which keeps the names readable because the table uses only ASCII ones.
        SCOPED_TRACE(std::string(row.From, row.From + std::u16string_view(row.From).size()) + " -> " +
                     std::string(row.To, row.To + std::u16string_view(row.To).size()));
        // Starts as false so that a successful conversion has to set it; a ConvertUnit that forgot
        // to would stop at the assertion below.
        bool ok = false;
        const double got = ConvertUnit(row.Value, WideView(std::u16string_view(row.From)),
                                       WideView(std::u16string_view(row.To)), ok);
        // A refused conversion has to report it twice, through ok and through a result of exactly
        // 0. The 0 alone would be ambiguous, since 0 can also be a genuine converted value.
        if (std::isnan(row.Expected)) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(got, 0.0);
            // Skips the numeric comparison, where a NaN would fail against anything, and keeps
            // refused rows out of the coverage count.
            continue;
        }
        // Ends the whole test at the first row that is refused unexpectedly, because its result
        // would be meaningless to compare.
        ASSERT_TRUE(ok);
        // The allowance scales with the expected value, as the table runs from about 1e-27 to
        // 1e+50. For ang to m it is 1e-12 x 1e-10 = 1e-22; a fixed allowance of 1e-12 would accept
        // almost anything there. A row expecting 0 would get no allowance at all.
        EXPECT_NEAR(got, row.Expected, 1e-12 * std::fabs(row.Expected));
        // This compares two literals of the row and not the computed result. It guards the table
        // itself: a changed Expected value without a Note fails here even if ConvertUnit agrees
        // with it.
        if (row.Note == nullptr) {
            EXPECT_EQ(row.Expected, row.Peer);
        }
        ++units;
    }
    // A lower bound and not an equality, because the prefix, temperature and repeated rows are
    // counted on top of the plain units. A unit added to the program should get its row in
    // kConvert.
    EXPECT_GE(units, kUnitCount);
}

// Looks at the entry FindUnit returns for a prefixed name: it keeps the unit's own name, while the
// prefix is folded into Factor. A larger unit gets a smaller factor, since fewer of them make one
// base unit.
TEST(UnitConversion, PrefixRules)
{
    InitUnitTables();
    UnitEntry entry{};
    // The lookups assert where the next line reads the entry, since after a failed one it would
    // say nothing about the name asked for. Here the two-letter prefix da has to be recognised,
    // leaving m as the unit.
    ASSERT_TRUE(FindUnit(u"dam", entry));
    EXPECT_EQ(std::u16string_view(entry.Name), u"m");
    // One metre is 0.1 dam, so ten times the size gives a tenth of the factor; ConvertUnit then
    // yields 1 / 0.1 = 10 m. The dm below is the mirror case with factor 10.
    EXPECT_DOUBLE_EQ(entry.Factor, 0.1);
    ASSERT_TRUE(FindUnit(u"dm", entry));
    EXPECT_DOUBLE_EQ(entry.Factor, 10.0);
    // A complete unit name wins over a split into prefix and unit, so this stays the mile and does
    // not become an m prefix before something else.
    ASSERT_TRUE(FindUnit(u"mi", entry));
    EXPECT_EQ(std::u16string_view(entry.Name), u"mi");
    // The telling case for that rule: min could also be read as m plus in, a thousandth of an
    // inch. The time category proves that the minute was chosen.
    ASSERT_TRUE(FindUnit(u"min", entry));
    EXPECT_EQ(entry.Category, kUnitTime);
    ASSERT_TRUE(FindUnit(u"cm3", entry));
    // A prefix on a cubed unit is cubed too. One litre is 0.001 m3 and centi cubed is 0.01 x 0.01
    // x 0.01 = 1e-6, giving a factor of 1000, so 1 cm3 converts to 0.001 l.
    EXPECT_DOUBLE_EQ(entry.Factor, 0.001 / 1e-6);
    ASSERT_TRUE(FindUnit(u"cL", entry));
    // The litre is a volume but carries no exponent in its name, so centi applies once: 100 cL
    // make a litre, not a million.
    EXPECT_DOUBLE_EQ(entry.Factor, 100.0);
    ASSERT_TRUE(FindUnit(u"km2", entry));
    // Here the prefix is squared: 1 / (1000 x 1000) = 1e-6, which makes 1 km2 equal to 1000000 m2.
    EXPECT_DOUBLE_EQ(entry.Factor, 1e-6);
    EXPECT_TRUE(FindUnit(u"kK", entry));
    EXPECT_TRUE(FindUnit(u"mK", entry));
    // Names that must not resolve: mi, yr and grain take no prefix, KM has the wrong case, k and
    // da are prefixes with no unit behind them, m/ is cut short, and the empty name has to be
    // refused without trouble. The failure message gives the length of the name.
    for (const char16_t* no : {u"kmi", u"kyr", u"KM", u"", u"k", u"da", u"xyz", u"m/", u"kgrain"})
        EXPECT_FALSE(FindUnit(WideView(std::u16string_view(no)), entry)) << std::u16string_view(no).size();
}

// Temperatures have an offset as well as a factor, so the order matters: the prefix applies to the
// value first and the offset follows. For 1 mK that gives 0.001 - 273.15 = -273.149 C; scaling
// after the shift would give (1 - 273.15) x 0.001 = -0.27215.
TEST(UnitConversion, TemperaturesScaleThePrefixedValueFirst)
{
    InitUnitTables();
    bool ok = false;
    EXPECT_DOUBLE_EQ(ConvertUnit(1, u"mK", u"K", ok), 0.001);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(ConvertUnit(1, u"mK", u"C", ok), -273.149, 1e-12 * 273.149);
    // Checked for exact equality: 100 x 1.8 + 32 has to come out as 212 with no rounding residue.
    EXPECT_EQ(ConvertUnit(100, u"C", u"F", ok), 212.0);
    // The literal is the double next to -273.15, so this pins the rounding of the computation as
    // well as its value. Reordering the arithmetic can break this line while the same conversion
    // in kConvert still passes, as its tolerance there is about 2.7e-10.
    EXPECT_EQ(ConvertUnit(0, u"K", u"C", ok), -273.15000000000003);
    EXPECT_DOUBLE_EQ(ConvertUnit(1, u"kK", u"K", ok), 1000.0);
    // The kilo prefix multiplies the miles per metre by 1000, giving about 0.6214 miles. The
    // target mi is looked up as a whole name here too.
    EXPECT_DOUBLE_EQ(ConvertUnit(1, u"km", u"mi", ok), 1000 * 0.000621371192237334);
    // Pressure and force units convert into each other here, with N standing at the same factor as
    // Pa, so an atmosphere comes out as about 101325. The peer keeps the two apart, which is why
    // this pair has no peer value in kConvert.
    EXPECT_DOUBLE_EQ(ConvertUnit(1, u"atm", u"N", ok), 1 / 9.869232667160134e-06);
}

// Covers the ways a conversion is refused: units of different categories, an unknown name, an
// empty name, a prefix on a unit that takes none, and wrong case.
TEST(UnitConversion, WhatIsNoConversion)
{
    InitUnitTables();
    struct Bad {
        const char16_t* From;
        const char16_t* To;
    };
    // Bad names appear on either side, as the source in nosuch to m and as the target in m to the
    // empty name, so both lookups have to be checked. In m to g, C to m and bit to J both names
    // are valid and only the categories clash.
    for (const Bad& bad : {Bad{u"m", u"g"}, Bad{u"C", u"m"}, Bad{u"nosuch", u"m"}, Bad{u"m", u""},
                           Bad{u"kmi", u"m"}, Bad{u"KM", u"m"}, Bad{u"bit", u"J"}}) {
        // Starts as true, the opposite of the table test, so a refusal has to clear it actively.
        bool ok = true;
        // The value 5 is not zero, so returning the input unchanged would be noticed; a refusal
        // must give exactly 0.
        EXPECT_EQ(ConvertUnit(5, WideView(std::u16string_view(bad.From)),
                              WideView(std::u16string_view(bad.To)), ok),
                  0.0);
        EXPECT_FALSE(ok);
    }
}

} // namespace
