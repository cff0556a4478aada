/*
 * Converts a number between two named units by way of their category's base unit: divide by the
 * source factor, multiply by the target factor. The constant tables are copied to allocated memory
 * on first use, and lookups read only those copies. A lookup tries the whole name first and splits
 * off a metric prefix only when that fails, folding the prefix into the factor it returns.
 * Temperatures take a longer path, since their scales differ in zero point as well as in degree
 * size.
 */
#include "app/formula/unit_conversion.h"

#include "app/base/string_compare.h"
#include "app/formula/checked_math.h"
#include "support/memory.h"

namespace {

// Constant form of a table row, copied into a UnitEntry by BuildUnitTables. A name must leave room
// for a terminator in the kUnitNameCapacity units of UnitEntry::Name; survey_mi, with 9 units,
// just fits in the 10.
struct UnitData {
    // Holds a UnitCategory value; two units convert into each other only when these numbers are
    // equal.
    int32_t Category;
    const char16_t* Name;
    double Factor;
    bool Prefixable;
};

// Category, name, how many of the unit make one base unit, prefixable. The
// base units: C, g, m, yr, Pa and N, J, W, T, l, m2, m/s, bit.
constexpr UnitData kUnits[kUnitCount] = {
    {1, u"C", 1, false},
    {1, u"cel", 1, false},
    {1, u"Reau", 0.8, false},
    {1, u"Rank", 1.8, false},
    {1, u"F", 1.8, false},
    {1, u"fah", 1.8, false},
    {1, u"K", 1, true},
    {1, u"kel", 1, true},
    {2, u"g", 1, true},
    {2, u"sg", 6.85217658567918e-05, false},
    {2, u"lbm", 0.0022046226218487798, false},
    {2, u"u", 6.02214179421676e+23, true},
    {2, u"ozm", 0.03527396194958041, false},
    {2, u"grain", 15.4323583529414, false},
    {2, u"cwt", 2.2046226218487802e-05, false},
    {2, u"shweight", 2.2046226218487802e-05, false},
    {2, u"uk_cwt", 1.96841305522212e-05, false},
    {2, u"lcwt", 1.96841305522212e-05, false},
    {2, u"hweight", 1.96841305522212e-05, false},
    {2, u"stone", 0.00015747304441777001, false},
    {2, u"ton", 1.10231131092439e-06, false},
    {2, u"uk_ton", 9.84206527611061e-07, false},
    {2, u"LTON", 9.84206527611061e-07, false},
    {2, u"brton", 9.84206527611061e-07, false},
    {3, u"m", 1, true},
    {3, u"mi", 0.000621371192237334, false},
    {3, u"Nmi", 0.0005399568034557239, false},
    {3, u"in", 39.3700787401575, false},
    {3, u"ft", 3.28083989501312, false},
    {3, u"yd", 1.0936132983377098, false},
    {3, u"ang", 10000000000, true},
    {3, u"ell", 0.8748906386701663, false},
    {3, u"ly", 1.05700083402462e-16, true},
    {3, u"parsec", 3.24077928966473e-17, true},
    {3, u"pc", 3.24077928966473e-17, true},
    {3, u"Picapt", 2834.64566929134, false},
    {3, u"Pica", 2834.64566929134, false},
    {3, u"pica", 236.220472440945, false},
    {3, u"survey_mi", 0.0006213699494949498, false},
    {4, u"yr", 1, false},
    {4, u"day", 365.25, false},
    {4, u"d", 365.25, false},
    {4, u"hr", 8766, false},
    {4, u"mn", 525960, false},
    {4, u"min", 525960, false},
    {4, u"sec", 31557600, true},
    {4, u"s", 31557600, true},
    {5, u"Pa", 1, true},
    {5, u"p", 1, true},
    {5, u"atm", 9.869232667160134e-06, true},
    {5, u"at", 9.869232667160134e-06, true},
    {5, u"mmHg", 0.007500637554192109, true},
    {5, u"psi", 0.00014503773773020905, false},
    {5, u"Torr", 0.007500616827041701, false},
    {5, u"N", 1, true},
    {5, u"dyn", 100000, true},
    {5, u"dy", 100000, true},
    {5, u"lbf", 0.22480894309971, false},
    {5, u"pond", 101.971621297793, true},
    {6, u"J", 1, true},
    {6, u"e", 10000000, true},
    {6, u"c", 0.23900573613766704, true},
    {6, u"cal", 0.23884589662749606, true},
    {6, u"eV", 6.24150964712042e+18, true},
    {6, u"ev", 6.24150964712042e+18, true},
    {6, u"HPh", 3.72506135998619e-07, false},
    {6, u"hh", 3.72506135998619e-07, false},
    {6, u"Wh", 0.0002777777777777781, true},
    {6, u"wh", 0.0002777777777777781, true},
    {6, u"flb", 0.7375621492772646, false},
    {7, u"W", 1, true},
    {7, u"w", 1, true},
    {7, u"HP", 0.0013410220895950298, false},
    {7, u"h", 0.0013410220895950298, false},
    {7, u"PS", 0.0013596216173038997, false},
    {8, u"T", 1, true},
    {8, u"ga", 10000, true},
    {9, u"l", 1, true},
    {9, u"L", 1, true},
    {9, u"lt", 1, true},
    {9, u"tsp", 202.884136211058, false},
    {9, u"tspm", 200, false},
    {9, u"tbs", 67.62804540368597, false},
    {9, u"oz", 33.81402270184299, false},
    {9, u"cup", 4.22675283773038, false},
    {9, u"pt", 2.1133764188651902, false},
    {9, u"us_pt", 2.1133764188651902, false},
    {9, u"uk_pt", 1.7597539863927, false},
    {9, u"qt", 1.05668820943259, false},
    {9, u"uk_qt", 0.879876993196351, false},
    {9, u"gal", 0.264172052358148, false},
    {9, u"uk_gal", 0.21996924829908804, false},
    {9, u"ang3", 9.999999999999999e+26, true},
    {9, u"ang^3", 9.999999999999999e+26, true},
    {9, u"barrel", 0.00628981077043211, false},
    {9, u"bushel", 0.028377593258401702, false},
    {9, u"ft3", 0.0353146667214886, false},
    {9, u"ft^3", 0.0353146667214886, false},
    {9, u"in3", 61.023744094732294, false},
    {9, u"in^3", 61.023744094732294, false},
    {9, u"ly3", 1.1809349884417105e-51, false},
    {9, u"ly^3", 1.1809349884417105e-51, false},
    {9, u"m3", 0.001, true},
    {9, u"m^3", 0.001, true},
    {9, u"mi3", 2.39912758578928e-13, false},
    {9, u"mi^3", 2.39912758578928e-13, false},
    {9, u"yd3", 0.0013079506193143901, false},
    {9, u"yd^3", 0.0013079506193143901, false},
    {9, u"Nmi3", 1.5742621468581099e-13, false},
    {9, u"Nmi^3", 1.5742621468581099e-13, false},
    {9, u"Picapt3", 22776990.435870595, false},
    {9, u"Picapt^3", 22776990.435870595, false},
    {9, u"Pica3", 22776990.435870595, false},
    {9, u"Pica^3", 22776990.435870595, false},
    {9, u"GRT", 0.00035314666721488597, false},
    {9, u"regton", 0.00035314666721488597, false},
    {9, u"MTON", 0.000882866668037215, false},
    {10, u"m2", 1, true},
    {10, u"m^2", 1, true},
    {10, u"uk_acre", 0.00024710538146716505, false},
    {10, u"us_acre", 0.000247104393046628, false},
    {10, u"ang2", 1e+20, true},
    {10, u"ang^2", 1e+20, true},
    {10, u"ar", 0.01, false},
    {10, u"ft2", 10.7639104167097, false},
    {10, u"ft^2", 10.7639104167097, false},
    {10, u"ha", 0.0001, false},
    {10, u"in2", 1550.0031000062, false},
    {10, u"in^2", 1550.0031000062, false},
    {10, u"ly2", 1.1172507631287304e-32, false},
    {10, u"ly^2", 1.1172507631287304e-32, false},
    {10, u"Morgen", 0.0004, false},
    {10, u"mi2", 3.86102158542446e-07, false},
    {10, u"mi^2", 3.86102158542446e-07, false},
    {10, u"Nmi2", 2.9155334959812296e-07, false},
    {10, u"Nmi^2", 2.9155334959812296e-07, false},
    {10, u"Picapt2", 8035216.07043214, false},
    {10, u"Pica2", 8035216.07043214, false},
    {10, u"Pica^2", 8035216.07043214, false},
    {10, u"Picapt^2", 8035216.07043214, false},
    {10, u"yd2", 1.19599004630108, false},
    {10, u"yd^2", 1.19599004630108, false},
    {11, u"m/s", 1, true},
    {11, u"m/sec", 1, true},
    {11, u"m/h", 3600, true},
    {11, u"m/hr", 3600, true},
    {11, u"admkn", 1.94260256941567, false},
    {11, u"kn", 1.9438444924405995, false},
    {11, u"mph", 2.2369362920544003, false},
    {12, u"bit", 1, true},
    {12, u"byte", 0.125, true},
};

// Factor is the size of the prefix, so it divides a unit's factor: k is 1e3, and a metre holds
// 1/1000 km. FindUnit compares the characters exactly, which keeps m (0.001) apart from M (1e6).
struct PrefixData {
    char16_t First;
    char16_t Second; // 0 for a one-character prefix
    double Factor;
};

// Tried in this order: da comes before d, so dam is decametres.
constexpr PrefixData kPrefixes[kUnitPrefixCount] = {
    {u'Y', 0, 1e24},  {u'Z', 0, 1e21},  {u'E', 0, 1e18},  {u'P', 0, 1e15},  {u'T', 0, 1e12},
    {u'G', 0, 1e9},   {u'M', 0, 1e6},   {u'k', 0, 1e3},   {u'h', 0, 1e2},   {u'd', u'a', 10},
    {u'e', 0, 10},    {u'd', 0, 0.1},   {u'c', 0, 0.01},  {u'm', 0, 0.001}, {u'u', 0, 1e-6},
    {u'n', 0, 1e-9},  {u'p', 0, 1e-12}, {u'f', 0, 1e-15}, {u'a', 0, 1e-18}, {u'z', 0, 1e-21},
    {u'y', 0, 1e-24},
};

// The allocated copy of a PrefixData row; a zero in Chars[1] again marks a one-character prefix.
struct UnitPrefix {
    WCHAR Chars[2];
    double Factor;
};

// Both tables are owned here and are null until built. BuildUnitTables sets the two pointers
// together, after both allocations have succeeded, and InitUnitTables clears them together.
UnitEntry* gUnits = nullptr;
UnitPrefix* gPrefixes = nullptr;

// Needs the tables built, as it reads gUnits unchecked. The first equal row wins, and entry stays
// untouched when none is found.
bool FindExact(WideView name, UnitEntry& entry)
{
    for (uint32_t i = 0; i < kUnitCount; ++i) {
        if (StringsEqual(name, WideView(gUnits[i].Name))) {
            entry = gUnits[i];
            return true;
        }
    }
    return false;
}

// The offset of a temperature scale's zero from the zero of Celsius, in
// degrees of that scale. The kelvin offset is the double one unit in the
// last place above the one nearest to 273.15.
double TemperatureOffset(const UnitEntry& unit)
{
    // The choice goes by name, so this needs an entry whose Name is the plain unit. FindUnit keeps
    // that name for prefixed units as well.
    const WideView name(unit.Name);
    if (StringsEqual(name, u"Rank")) return 491.67;
    if (StringsEqual(name, u"F") || StringsEqual(name, u"fah")) return 32.0;
    if (StringsEqual(name, u"K") || StringsEqual(name, u"kel")) return 273.15000000000003;
    // C, cel and Reau share the zero point of Celsius and differ in degree size at most: 10 Reau
    // is 10 / 0.8 = 12.5 C.
    return 0.0;
}

} // namespace

void InitUnitTables()
{
    // Run again (as the tests do), it gives back tables built before.
    void* units = gUnits;
    // DEALLOCATE is given the addresses of local copies, so the globals are cleared separately
    // below. Otherwise BuildUnitTables would take the old pointers for finished tables. The sizes
    // repeat those passed to ALLOCATE.
    void* prefixes = gPrefixes;
    DEALLOCATE(&units, static_cast<int32_t>(sizeof(UnitEntry) * kUnitCount));
    DEALLOCATE(&prefixes, static_cast<int32_t>(sizeof(UnitPrefix) * kUnitPrefixCount));
    gUnits = nullptr;
    gPrefixes = nullptr;
}

bool BuildUnitTables()
{
    // Every lookup comes through here, so once the tables stand the call costs no more than this
    // test.
    if (gUnits != nullptr && gPrefixes != nullptr) return true;
    void* units = nullptr;
    void* prefixes = nullptr;
    if (ALLOCATE(&units, static_cast<int32_t>(sizeof(UnitEntry) * kUnitCount)) == nullptr) return false;
    if (ALLOCATE(&prefixes, static_cast<int32_t>(sizeof(UnitPrefix) * kUnitPrefixCount)) == nullptr) {
        // The first block is given back and the globals are still null, so a later call starts
        // again from the beginning.
        DEALLOCATE(&units, static_cast<int32_t>(sizeof(UnitEntry) * kUnitCount));
        return false;
    }
    gUnits = static_cast<UnitEntry*>(units);
    gPrefixes = static_cast<UnitPrefix*>(prefixes);
    for (uint32_t i = 0; i < kUnitCount; ++i) {
        UnitEntry& u = gUnits[i];
        u.Category = kUnits[i].Category;
        CopyString(WideSpan(u.Name), WideView(std::u16string_view(kUnits[i].Name)));
        u.Factor = kUnits[i].Factor;
        u.Prefixable = kUnits[i].Prefixable;
    }
    for (uint32_t i = 0; i < kUnitPrefixCount; ++i) {
        gPrefixes[i].Chars[0] = kPrefixes[i].First;
        gPrefixes[i].Chars[1] = kPrefixes[i].Second;
        gPrefixes[i].Factor = kPrefixes[i].Factor;
    }
    return true;
}

bool FindUnit(WideView name, UnitEntry& entry)
{
    if (!BuildUnitTables()) return false;
    // The whole name goes first because some names also read as prefix plus unit: pc is the
    // distance unit in the table, not p before the energy unit c.
    if (FindExact(name, entry)) return true;
    const WCHAR first = name.at(0);
    const WCHAR second = name.at(1);
    if (first == 0) return false;
    // Only the first prefix that fits is tried.
    const UnitPrefix* prefix = nullptr;
    // A two-character row needs both characters to match: dm passes over da, because its second
    // character is m, and stops at d.
    for (uint32_t i = 0; i < kUnitPrefixCount && prefix == nullptr; ++i)
        if (gPrefixes[i].Chars[0] == first && (gPrefixes[i].Chars[1] == 0 || gPrefixes[i].Chars[1] == second))
            prefix = &gPrefixes[i];
    if (prefix == nullptr) return false;
    const uint32_t skip = prefix->Chars[1] == 0 ? 1 : 2;
    const uint32_t n = name.length();
    // A name that is nothing but a prefix, such as k or da, leaves no unit behind it.
    if (n <= skip) return false;
    const WideView rest(name.data() + skip, n - skip);
    UnitEntry base{};
    // The remainder must be a table name itself, so prefixes do not stack. kft is refused here
    // because ft is not prefixable.
    if (!FindExact(rest, base) || !base.Prefixable) return false;
    double factor = prefix->Factor;
    const WCHAR last = rest.at(n - skip - 1);
    // The prefix belongs to the length inside the unit, so it is raised with it: km3 uses 1000
    // cubed, giving 0.001 / 1e9 = 1e-12 per litre. ml does not end in 3 and keeps the plain 0.001,
    // giving 1000 per litre.
    if (base.Category == kUnitVolume && last == u'3') factor = IntegerPower(factor, 3);
    else if (base.Category == kUnitArea && last == u'2') factor = CheckedSquare(factor);
    entry = base;
    // Only the factor differs from the table row. Name stays the unprefixed one, which ConvertUnit
    // relies on to find the scale of a prefixed temperature.
    entry.Factor = base.Factor / factor;
    return true;
}

// The whole conversion runs on the two entries from FindUnit, whose factors already contain the
// prefixes. ok turns true only after both names are found and their categories agree, so a result
// of 0 with ok true is a real value.
double ConvertUnit(double value, WideView fromName, WideView toName, bool& ok)
{
    ok = false;
    if (!BuildUnitTables()) return 0.0;
    UnitEntry from{};
    UnitEntry to{};
    if (!FindUnit(fromName, from) || !FindUnit(toName, to) || from.Category != to.Category) return 0.0;
    ok = true;
    // Division brings the value to the base unit, multiplication to the target: 1 mi to km is 1 /
    // 0.000621371192237334 * 0.001, about 1.609344.
    if (from.Category != kUnitTemperature) return value / from.Factor * to.Factor;
    // The prefixed value is first brought to its scale's own unit, so the
    // offsets apply to whole kelvins (1 mK is 0.001 K, not 1 K less 273.15).
    const double scaleFrom = from.Factor;
    // These receive the unprefixed rows. The scales are then compared by factor and offset, not by
    // name, so K and kel count as one scale, while C and K share the factor 1 but differ in
    // offset.
    UnitEntry fromBase{};
    UnitEntry toBase{};
    // The result is not checked, because Name was copied from a table row and is therefore found
    // again.
    FindExact(WideView(from.Name), fromBase);
    FindExact(WideView(to.Name), toBase);
    // Two units of one scale differ by their prefixes alone.
    if (fromBase.Factor == toBase.Factor && TemperatureOffset(fromBase) == TemperatureOffset(toBase))
        return value / from.Factor * to.Factor;
    // Takes the source prefix out. For 1000 mK scaleFrom is 1 / 0.001 = 1000, so inFrom becomes 1
    // K.
    const double inFrom = value * fromBase.Factor / scaleFrom;
    // The offset is in degrees of the source scale, so it is subtracted before dividing: 212 F
    // gives (212 - 32) / 1.8 = 100 C.
    const double celsius = (inFrom - TemperatureOffset(fromBase)) / fromBase.Factor;
    // The mirror image of the step above, scaling first and shifting after: 300 K is 26.85 C, and
    // 26.85 * 1.8 + 32 gives 80.33 F.
    const double inTo = celsius * toBase.Factor + TemperatureOffset(toBase);
    // Puts the target prefix in. Without one the two factors are equal and cancel; 0 C to mK gives
    // 273.15 / 1 * 1000 = 273150.
    return inTo / toBase.Factor * to.Factor;
}
