/*
 * Turns names such as P.FILTER into codes and stores the values scripts assign to them, in the
 * argument record, the settings or the program settings. One keyword table drives both steps:
 * GetParameterCode searches it by name prefix, and SetScriptParameter finds the row again by code
 * and lets it decide how the value is read and where it goes. The value being stored sits in one
 * file-wide object that SetScriptParameter fills before storing and clears afterwards; the
 * ReadParameter functions work on that object, so they give the assigned value only in between.
 * Both searches take the first match, so table order matters.
 */
#include "app/script/script_parameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "app/base/number_parse.h"
#include "app/formula/checked_math.h"
#include "app/framework/script_arguments.h"
#include "app/script/parameter_values.h"

namespace {

using A = ScriptArguments;
using S = ScriptSetting;

// A number as a 64-bit integer without undefined conversions: NaN and the
// infinities are 0, values beyond the range the nearest end.
int64_t Saturated(double value)
{
    // The finite test comes first because NaN compares false with both limits below and would
    // reach the cast.
    if (!std::isfinite(value)) return 0;
    // As a double this literal rounds to 2 to the 63rd, one more than INT64_MAX. The test
    // therefore has to include equality, or that value would reach the cast and have no 64-bit
    // result.
    if (value >= 9223372036854775807.0) return INT64_MAX;
    if (value <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(value);
}

// --- the value being stored ----------------------------------------------------

struct CurrentValue {
    std::u16string text;       // quotes removed
    // The kNoParameterNumber mark means that the caller gave no number, and the readers then parse
    // the text instead.
    double number = kNoParameterNumber;
    // Kept with its quotes and a leading "=", which Store removes for the parameters that take the
    // right-hand side as written.
    std::u16string rightHand;
};
// There is one such object for the whole file, so parameters are stored one at a time: a
// SetScriptParameter call made while another is still in Store would replace and then clear the
// value of the outer one.
CurrentValue g_value;

// Takes off one matching pair, single or double. A lone quote character or two different quotes
// stay as they are. The result is a view into the caller's text and lives no longer than that
// text.
std::u16string_view WithoutQuotes(std::u16string_view v)
{
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Returns a copy of its own, so the stored value does not depend on the caller's buffer. Text
// beyond kScriptTextLength units is dropped.
std::u16string Cut(WideView text)
{
    std::u16string_view v = text.view();
    if (v.size() > kScriptTextLength) v = v.substr(0, kScriptTextLength);
    return std::u16string(v);
}

// The number the readers take: the value number, or the text read as one
// (0 when it is none) when no number was given.
double ValueAsNumber(std::u16string_view text)
{
    // A given number wins over the text, even when the two differ.
    if (g_value.number != kNoParameterNumber) return g_value.number;
    bool ok = false;
    const double read = TextToReal(1, WideView(text), ok);
    return ok ? read : 0.0;
}

// Only the first argument is folded to capitals, so upperWord has to be in capitals already.
// Folding covers a to z, and the lengths must agree, so Y does not match YES.
bool EqualsNoCase(std::u16string_view text, std::u16string_view upperWord)
{
    if (text.size() != upperWord.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != upperWord[i]) return false;
    }
    return true;
}

// --- the keyword table ---------------------------------------------------------

enum class Kind : uint8_t {
    // Kind chooses how the value is read and Place, below, where it is put. A table row combines
    // the two, and Store handles them in two separate steps.
    None,    // recognised, stored nowhere
    Text,    // the value text
    Written, // the right-hand side as written
    // From Boolean to Choice the value travels through Store as one double, with 1 and 0 for true
    // and false, and is narrowed only at its destination.
    Boolean,
    Integer,
    Real,
    Choice,
    Program, // a program setting (codes 7000 to 7036)
};

// Where a parameter goes: a field of the record, an entry of one of its
// arrays, up to four settings, or a rule of its own.
enum class Place : uint8_t {
    // Rows with this place hold no destination: they are either refused by SetScriptParameter or,
    // as program settings, handed on before the place is looked at.
    None,
    Text,     // text field
    Flag,     // u8 field
    Integer,  // i32 field
    Real,     // f64 field
    List,     // VariableList[index]
    Values,   // ParameterValues[index]
    Numbers,  // Numbers[index]
    Rules,    // Rules[index]
    Limits,   // ControlLimits[index]
    Settings, // the settings, all set
    Rule,     // a rule of its own
};

// The rules of their own.
enum class Rule : uint8_t {
    // Marks a destination without a rule; ApplyRule answers it with false.
    None,
    TrimPercentage,   // the percentage, and the trimmed mean on when 0 < p < 100
    AllPoints,        // box plot and cumulative, then the mountain plot as the box plot
    KappaWeights,     // weighted = choice != -1; the weights when weighted
    RelativeRisk,     // the relative risk and the number needed to treat
    SurvivalGraph,    // 100_SURVIVAL flag and the record's no-graph flag
    PooledFixed,      // true: 0 when it was 2, else 1
    PooledRandom,     // true: 0 when it was 1, else 2
    BinomialCi,       // the CI method: 0 for true, 1 for false
    Grubbs,           // the bit of the choice added
    AddBit5,          // true adds 32
    AddBit4,          // true adds 16
    MultipleLineType, // 64 or 0
    ErrorBarsMean,    // stored only while the centre setting is 1
    ErrorBarsMedian,  // stored only while it is not 1
    ControlType,      // the number plus 1
};

// An integer count that a procedure runs or allocates by, held to the range
// its dialog takes (where its dialog gives none, 0 to 2^31 - 1), so that no
// stored value wraps into a narrower field.
struct Bounds {
    // Both ends belong to the range, as std::clamp uses them.
    int64_t lowest;
    int64_t highest;
};
// The full 64-bit range, so clamping to it changes nothing. It is the default for rows that name
// no bounds.
constexpr Bounds kUnbounded{INT64_MIN, INT64_MAX};
// A request for 50 bootstrap loops is stored as 100, and one for 2000000 as 1048576.
constexpr Bounds kReplications{100, 1048576};
constexpr Bounds kCount{0, 2147483647};
constexpr Bounds kSubgroupSize{0, 32767};
// Starts at 1 where the other counts start at 0, so a value of 0 or less is stored as 1.
constexpr Bounds kRunLength{1, 32767};

// Place says which of the other members counts; the rest keep their empty defaults. Fields are
// held as pointers to members, not addresses, so the table can be a compile-time constant and is
// applied to whichever record SetScriptParameter obtains.
struct Destination {
    Place place = Place::None;
    uint8_t index = 0;
    const ScriptText* A::*text = nullptr;
    uint8_t A::*flag = nullptr;
    int32_t A::*integer = nullptr;
    double A::*real = nullptr;
    // S::Count marks an unused slot, which WriteAll skips.
    S settings[4] = {S::Count, S::Count, S::Count, S::Count};
    Rule rule = Rule::None;
};

// The type of the member picks the overload, and the overload sets the matching place, so a row
// cannot pair a text field with the place for a number. A field of a new type needs an overload
// here, a place and a case in Store.
constexpr Destination Field(const ScriptText* A::*text)
{
    Destination d;
    d.place = Place::Text;
    d.text = text;
    return d;
}
constexpr Destination Field(uint8_t A::*flag)
{
    Destination d;
    d.place = Place::Flag;
    d.flag = flag;
    return d;
}
constexpr Destination Field(int32_t A::*integer)
{
    Destination d;
    d.place = Place::Integer;
    d.integer = integer;
    return d;
}
constexpr Destination Field(double A::*real)
{
    Destination d;
    d.place = Place::Real;
    d.real = real;
    return d;
}
// For the places that are arrays of the record. Neither this function nor Store compares the index
// with the array's size, so a new row has to name an entry that exists. Indexes count from 0:
// COVARIATE1 goes to entry 0.
constexpr Destination Entry(Place place, int index)
{
    Destination d;
    d.place = place;
    d.index = static_cast<uint8_t>(index);
    return d;
}
// The same value is written to each setting named here, up to four. The last parameter is called e
// because d is the result being built.
constexpr Destination Settings(S a, S b = S::Count, S c = S::Count, S e = S::Count)
{
    Destination d;
    d.place = Place::Settings;
    d.settings[0] = a;
    d.settings[1] = b;
    d.settings[2] = c;
    d.settings[3] = e;
    return d;
}
// Fills the slots through Settings and then replaces the place. ApplyRule addresses the slots by
// position, so their order in a row is part of the rule: the trim rule expects the percentage
// first and the on/off setting second.
constexpr Destination Own(Rule rule, S a = S::Count, S b = S::Count, S c = S::Count)
{
    Destination d = Settings(a, b, c);
    d.place = Place::Rule;
    d.rule = rule;
    return d;
}
constexpr Destination Nowhere() { return Destination{}; }

struct KeywordRow {
    // In capitals and without the leading "P.", because it is compared with the upper-cased rest
    // of the name.
    std::u16string_view keyword;
    // Synonyms share a code. Code 0 is also the answer for an unknown name, so a row with code 0
    // makes its name count as no parameter.
    uint16_t code;
    Kind kind;
    // Read by the Choice rows; the other kinds leave it 0.
    uint8_t list; // the choice list
    Destination where;
    // Applied to Integer rows in Store and to the trim percentage in ApplyRule. The other rules do
    // not look at it, so bounds given to such a row would have no effect.
    Bounds bounds = kUnbounded;
};

// A name matches the first keyword it starts with, so a longer keyword must stand before a shorter
// one that begins it. COVARIATE12 precedes COVARIATE1; the other way round, P.COVARIATE12 would
// give 2301 instead of 2312. TIMEZONE, with code 0, stands before TIME so that it is not taken for
// Variable1. Rows that share a code must also agree on kind and destination, because storing goes
// by the first row with that code: PARAMNAME0 is stored through the COVARIATE1 row.
constexpr KeywordRow kKeywords[] = {
    {u"TIMEZONE", 0, Kind::None, 0, Nowhere()},
    {u"VARIABLEX", 1000, Kind::Text, 0, Field(&A::Variable1)},
    {u"VARIABLE1", 1000, Kind::Text, 0, Field(&A::Variable1)},
    {u"TIME", 1000, Kind::Text, 0, Field(&A::Variable1)},
    {u"VARIABLEY", 1001, Kind::Text, 0, Field(&A::Variable2)},
    {u"VARIABLE2", 1001, Kind::Text, 0, Field(&A::Variable2)},
    {u"ENDPOINT", 1001, Kind::Text, 0, Field(&A::Variable2)},
    {u"VARIABLE3", 1002, Kind::Text, 0, Field(&A::Variable3)},
    {u"VARIABLE", 1000, Kind::Text, 0, Field(&A::Variable1)},
    {u"FILTERX", 1010, Kind::Text, 0, Field(&A::Filter1)},
    {u"FILTER1", 1010, Kind::Text, 0, Field(&A::Filter1)},
    {u"FILTERY", 1011, Kind::Text, 0, Field(&A::Filter2)},
    {u"FILTER2", 1011, Kind::Text, 0, Field(&A::Filter2)},
    {u"FILTER", 1010, Kind::Text, 0, Field(&A::Filter1)},
    {u"SUBGROUPS", 1021, Kind::Text, 0, Field(&A::Factor1)},
    {u"FACTOR1", 1021, Kind::Text, 0, Field(&A::Factor1)},
    {u"FACTOR2", 1022, Kind::Text, 0, Field(&A::Factor2)},
    {u"FACTOR", 1021, Kind::Text, 0, Field(&A::Factor1)},
    {u"FORMULA", 1030, Kind::Text, 0, Field(&A::Formula)},
    {u"FNCT", 1030, Kind::Text, 0, Field(&A::Formula)},
    {u"EQUATION", 1030, Kind::Text, 0, Field(&A::Formula)},
    {u"WEIGHTS", 1040, Kind::Text, 0, Field(&A::Weights)},
    {u"LOGTRANSFORMATIONX", 1500, Kind::Boolean, 0, Field(&A::LogX)},
    {u"LOGX", 1500, Kind::Boolean, 0, Field(&A::LogX)},
    {u"LOGTRANSFORMATIONY", 1501, Kind::Boolean, 0, Field(&A::LogY)},
    {u"LOGY", 1501, Kind::Boolean, 0, Field(&A::LogY)},
    {u"LOGTRANSFORMATION", 1500, Kind::Boolean, 0, Field(&A::LogX)},
    {u"LOG", 1500, Kind::Boolean, 0, Field(&A::LogX)},
    {u"LEGEND", 1550, Kind::Integer, 0, Field(&A::Legend)},
    {u"XMIN", 1600, Kind::Real, 0, Field(&A::XMin)},
    {u"XMAX", 1601, Kind::Real, 0, Field(&A::XMax)},
    {u"YMIN", 1602, Kind::Real, 0, Field(&A::YMin)},
    {u"YMAX", 1603, Kind::Real, 0, Field(&A::YMax)},
    {u"AUTOY", 1604, Kind::Boolean, 0, Field(&A::AutoY)},
    {u"GRAPHTYPE", 1620, Kind::Integer, 0, Field(&A::GraphType)},
    {u"PREVIEW", 1640, Kind::Boolean, 0, Field(&A::Preview)},
    {u"NORMALITYTEST", 2000, Kind::Choice, 1, Settings(S::NormalityTest)},
    {u"TRIMMEDMEANPERCENTAGE", 2010, Kind::Integer, 0, Own(Rule::TrimPercentage, S::TrimPercent, S::TrimmedMean),
     kCount},
    {u"TRIMMEDMEAN", 2011, Kind::Boolean, 0, Settings(S::TrimmedMean)},
    {u"HARMONICMEAN", 2013, Kind::Boolean, 0, Settings(S::HarmonicMean)},
    {u"GEOMETRICMEAN", 2014, Kind::Boolean, 0, Settings(S::GeometricMean)},
    {u"PLOTNORMALCURVE", 2020, Kind::Boolean, 0, Settings(S::HistogramNormalCurve, S::CumulativeNormalCurve)},
    {u"RELATIVE", 2021, Kind::Boolean, 0, Settings(S::HistogramRelative)},
    {u"PLOTALLPOINTS", 2030, Kind::Boolean, 0,
     Own(Rule::AllPoints, S::BoxPlotAllPoints, S::CumulativeAllPoints, S::MountainPlotMarks)},
    {u"POLYGON", 2035, Kind::Boolean, 0, Settings(S::CumulativePolygon)},
    {u"VERTICAL", 2040, Kind::Boolean, 0, Settings(S::BoxPlotVertical)},
    {u"QQPLOT", 2045, Kind::Boolean, 0, Settings(S::NormalPlotQq)},
    {u"LINEOFEQUALITY", 2050, Kind::Boolean, 0, Settings(S::LineOfEquality)},
    {u"RANKCOEFFICIENTS", 2150, Kind::Choice, 2, Settings(S::RankCoefficients)},
    {u"BOOTSTRAPLOOPS", 2100, Kind::Integer, 0,
     Settings(S::RankBootstrapLoops, S::ReferenceBootstrapLoops, S::ResponsivenessBootstrapLoops,
              S::RocBootstrapLoops),
     kReplications},
    {u"RANDOMNRSEED", 2110, Kind::Integer, 0,
     Settings(S::RankBootstrapSeed, S::ReferenceBootstrapSeed, S::ResponsivenessBootstrapSeed, S::RocBootstrapSeed)},
    {u"REGRESSIONMODEL", 2160, Kind::Choice, 3, Settings(S::RegressionModel)},
    {u"SELECTMETHOD", 2162, Kind::Choice, 12, Settings(S::SelectionMethod)},
    {u"P_ENTER", 2164, Kind::Real, 0, Settings(S::PEnter)},
    {u"P_REMOVE", 2166, Kind::Real, 0, Settings(S::PRemove)},
    {u"REPORTVIF", 2168, Kind::Boolean, 0, Settings(S::ReportVif)},
    {u"ZEROORDERCC", 2169, Kind::Boolean, 0, Settings(S::ZeroOrderCorrelations)},
    {u"CUTTOFF", 2180, Kind::Real, 0, Settings(S::ClassificationCutoff)},
    {u"DOSERESPONSEPLOTMARKERS", 2182, Kind::Boolean, 0, Settings(S::DoseResponsePlotMarkers)},
    {u"DOSERESPONSEPLOT", 2183, Kind::Boolean, 0, Settings(S::DoseResponsePlot)},
    {u"PROBITBINARYDATA", 2184, Kind::Boolean, 0, Settings(S::ProbitBinaryData)},
    {u"EQUALVARIANCE", 2190, Kind::Choice, 7, Settings(S::TTestVariant)},
    {u"ANOVAPOSTHOCTEST", 2200, Kind::Choice, 6, Settings(S::AnovaPostHocTest)},
    {u"ALPHA", 2210, Kind::Real, 0,
     Settings(S::AnovaAlpha, S::KruskalWallisAlpha, S::FriedmanAlpha, S::CochranAlpha)},
    {u"JONCKHEERE", 2220, Kind::Boolean, 0, Settings(S::Jonckheere)},
    {u"COVARIATE10", 2310, Kind::Text, 0, Entry(Place::List, 9)},
    {u"COVARIATE11", 2311, Kind::Text, 0, Entry(Place::List, 10)},
    {u"COVARIATE12", 2312, Kind::Text, 0, Entry(Place::List, 11)},
    {u"COVARIATE13", 2313, Kind::Text, 0, Entry(Place::List, 12)},
    {u"COVARIATE14", 2314, Kind::Text, 0, Entry(Place::List, 13)},
    {u"COVARIATE15", 2315, Kind::Text, 0, Entry(Place::List, 14)},
    {u"COVARIATE16", 2316, Kind::Text, 0, Entry(Place::List, 15)},
    {u"COVARIATE17", 2317, Kind::Text, 0, Entry(Place::List, 16)},
    {u"COVARIATE18", 2318, Kind::Text, 0, Entry(Place::List, 17)},
    {u"COVARIATE19", 2319, Kind::Text, 0, Entry(Place::List, 18)},
    {u"COVARIATE20", 2320, Kind::Text, 0, Entry(Place::List, 19)},
    {u"COVARIATE21", 2321, Kind::Text, 0, Entry(Place::List, 20)},
    {u"COVARIATE22", 2322, Kind::Text, 0, Entry(Place::List, 21)},
    {u"COVARIATE23", 2323, Kind::Text, 0, Entry(Place::List, 22)},
    {u"COVARIATE24", 2324, Kind::Text, 0, Entry(Place::List, 23)},
    {u"COVARIATE1", 2301, Kind::Text, 0, Entry(Place::List, 0)},
    {u"COVARIATE2", 2302, Kind::Text, 0, Entry(Place::List, 1)},
    {u"COVARIATE3", 2303, Kind::Text, 0, Entry(Place::List, 2)},
    {u"COVARIATE4", 2304, Kind::Text, 0, Entry(Place::List, 3)},
    {u"COVARIATE5", 2305, Kind::Text, 0, Entry(Place::List, 4)},
    {u"COVARIATE6", 2306, Kind::Text, 0, Entry(Place::List, 5)},
    {u"COVARIATE7", 2307, Kind::Text, 0, Entry(Place::List, 6)},
    {u"COVARIATE8", 2308, Kind::Text, 0, Entry(Place::List, 7)},
    {u"COVARIATE9", 2309, Kind::Text, 0, Entry(Place::List, 8)},
    {u"PARAMNAME0", 2301, Kind::Text, 0, Entry(Place::List, 0)},
    {u"PARAMNAME1", 2302, Kind::Text, 0, Entry(Place::List, 1)},
    {u"PARAMNAME2", 2303, Kind::Text, 0, Entry(Place::List, 2)},
    {u"PARAMNAME3", 2304, Kind::Text, 0, Entry(Place::List, 3)},
    {u"PARAMNAME4", 2305, Kind::Text, 0, Entry(Place::List, 4)},
    {u"PARAMNAME5", 2306, Kind::Text, 0, Entry(Place::List, 5)},
    {u"PARAMVAL0", 2350, Kind::Written, 0, Entry(Place::Values, 0)},
    {u"PARAMVAL1", 2351, Kind::Written, 0, Entry(Place::Values, 1)},
    {u"PARAMVAL2", 2352, Kind::Written, 0, Entry(Place::Values, 2)},
    {u"PARAMVAL3", 2353, Kind::Written, 0, Entry(Place::Values, 3)},
    {u"PARAMVAL4", 2354, Kind::Written, 0, Entry(Place::Values, 4)},
    {u"PARAMVAL5", 2355, Kind::Written, 0, Entry(Place::Values, 5)},
    {u"KAPPAWEIGHTS", 2400, Kind::Choice, 4, Own(Rule::KappaWeights, S::KappaWeighted, S::KappaWeights)},
    {u"FREQUENCYCHARTTYPE", 2420, Kind::Choice, 5, Settings(S::FrequencyChartType)},
    {u"RELRISK", 2430, Kind::Boolean, 0, Own(Rule::RelativeRisk, S::RelativeRisk, S::NumberNeededToTreat)},
    {u"ODDSRATIO", 2432, Kind::Boolean, 0, Settings(S::OddsRatio)},
    {u"TESTVALUE", 2500, Kind::Real, 0, Field(&A::TestValue)},
    {u"LINEARTREND", 2600, Kind::Boolean, 0, Field(&A::LinearTrend)},
    {u"SURVIVALGRAPH", 2602, Kind::Choice, 13, Own(Rule::SurvivalGraph, S::HundredMinusSurvival)},
    {u"INCLUDE95CI", 2604, Kind::Boolean, 0, Settings(S::SurvivalConfidenceBand)},
    {u"MARKCENSOREDDATA", 2606, Kind::Boolean, 0, Settings(S::MarkCensored)},
    {u"NUMBERATRISKTABLE", 2607, Kind::Boolean, 0, Settings(S::NumberAtRiskTable)},
    {u"FORESTRELATIVEMARKERSIZE", 2620, Kind::Boolean, 0, Settings(S::ForestMarkerSizeByWeight)},
    {u"FORESTDIAMONDS", 2621, Kind::Boolean, 0, Settings(S::ForestDiamonds)},
    {u"FORESTPLOTRANDOMWEIGHTS", 2622, Kind::Boolean, 0, Settings(S::ForestRandomWeights)},
    {u"FORESTPLOT", 2623, Kind::Boolean, 0, Settings(S::ForestPlot)},
    {u"PLOTPOOLEDEFFECTSFIXED", 2624, Kind::Boolean, 0, Own(Rule::PooledFixed, S::PooledEffects)},
    {u"PLOTPOOLEDEFFECTSRANDOM", 2625, Kind::Boolean, 0, Own(Rule::PooledRandom, S::PooledEffects)},
    {u"FUNNELPLOT", 2626, Kind::Boolean, 0, Settings(S::FunnelPlot)},
    {u"POLARPLOTANGLEUNIT", 2680, Kind::Integer, 0, Settings(S::PolarAngleUnit)},
    {u"POLARCOUNTERCLOCKWISE", 2681, Kind::Boolean, 0, Settings(S::PolarCounterClockwise)},
    {u"POLARPLOTORIENTATION", 2682, Kind::Integer, 0, Settings(S::PolarOrientation)},
    {u"POLARPLOTCONNECTPOINTS", 2683, Kind::Boolean, 0, Settings(S::PolarConnectPoints)},
    {u"BA_X_AXIS", 3000, Kind::Choice, 8, Settings(S::BlandAltmanXAxis)},
    {u"BA_METHOD", 3002, Kind::Choice, 9, Settings(S::BlandAltmanMethod)},
    {u"BA_LINEOFEQUALITY", 3004, Kind::Boolean, 0, Settings(S::BlandAltmanLineOfEquality)},
    {u"BA_CIMEAN", 3006, Kind::Boolean, 0, Settings(S::BlandAltmanMeanInterval)},
    {u"BA_CILIMITS", 3008, Kind::Boolean, 0, Settings(S::BlandAltmanLimitIntervals)},
    {u"BA_REGRESSIONCI", 3012, Kind::Boolean, 0, Settings(S::BlandAltmanRegressionInterval)},
    {u"BA_REGRESSION", 3010, Kind::Boolean, 0, Settings(S::BlandAltmanRegression)},
    {u"CVFROMDUPLICATES", 3050, Kind::Integer, 0, Settings(S::CvDuplicatesMethod)},
    {u"PB_SCATTERDIAGRAM", 3100, Kind::Boolean, 0, Settings(S::PassingBablokScatter)},
    {u"PB_RESIDUALSBYRANK", 3106, Kind::Boolean, 0, Settings(S::PassingBablokByRank)},
    {u"PB_RESIDUALS", 3102, Kind::Boolean, 0, Settings(S::PassingBablokResiduals)},
    {u"PB_PERPENDICULARRESIDUALS", 3104, Kind::Boolean, 0, Settings(S::PassingBablokPerpendicular)},
    {u"ROCC_PREVALENCERATIO", 3400, Kind::Boolean, 0, Field(&A::PrevalenceRatio)},
    {u"ROCC_PREVALENCE", 3500, Kind::Real, 0, Field(&A::Prevalence)},
    {u"ROCC_METHOD", 3510, Kind::Choice, 10, Settings(S::RocMethod)},
    {u"ROCC_BINOMIALCI", 3512, Kind::Boolean, 0, Own(Rule::BinomialCi, S::RocCiMethod)},
    {u"ROCC_CRITERIONLIST", 3520, Kind::Boolean, 0, Settings(S::RocCriterionList)},
    {u"ROCC_LISTSENSSPECCI", 3522, Kind::Boolean, 0, Settings(S::RocSensSpecCi)},
    {u"ROCC_LISTSENSSPEC", 3521, Kind::Boolean, 0, Field(&A::ListSensSpec)},
    {u"ROCC_LISTLRATIOSCI", 3524, Kind::Boolean, 0, Settings(S::RocLikelihoodRatioCi)},
    {u"ROCC_LISTLRATIOS", 3523, Kind::Boolean, 0, Field(&A::ListLikelihoodRatios)},
    {u"ROCC_LISTPREDICTCI", 3526, Kind::Boolean, 0, Settings(S::RocPredictiveValueCi)},
    {u"ROCC_LISTPREDICT", 3525, Kind::Boolean, 0, Field(&A::ListPredictiveValues)},
    {u"ROCC_BOOTSTRAPYOUDEN", 3530, Kind::Boolean, 0, Settings(S::RocBootstrapYouden)},
    {u"ROCC_SHOWSUMMARYTABLE", 3532, Kind::Boolean, 0, Settings(S::RocSummaryTable)},
    {u"ROCC_CALCOPTCUTOFF", 3534, Kind::Boolean, 0, Settings(S::RocOptimalCost)},
    {u"ROCC_SHOWGRAPH", 3600, Kind::Boolean, 0, Settings(S::RocShowGraph, S::RocComparisonShowGraph)},
    {u"ROCC_MARKPOINTS", 3602, Kind::Boolean, 0, Settings(S::RocMarkPoints)},
    {u"ROCC_GRAPHCI", 3604, Kind::Boolean, 0, Settings(S::RocGraphCi)},
    {u"GRUBBSALPHA", 3710, Kind::Integer, 0, Settings(S::OutlierLevelIndex)},
    {u"GRUBBS", 3712, Kind::Choice, 14, Own(Rule::Grubbs, S::OutlierMethods)},
    {u"GENERALIZEDESDTEST", 3716, Kind::Boolean, 0, Own(Rule::AddBit5, S::OutlierMethods)},
    {u"MAXOUTLIERS", 3718, Kind::Integer, 0, Settings(S::MaxOutliers), kCount},
    {u"OUTLIERSTUKEY", 3720, Kind::Boolean, 0, Own(Rule::AddBit4, S::OutlierMethods)},
    {u"ICCMODEL", 3750, Kind::Choice, 15, Settings(S::IccModel)},
    {u"ICCTYPE", 3752, Kind::Choice, 16, Settings(S::IccType)},
    {u"CORRECTFORSCALEREVERSAL", 3760, Kind::Boolean, 0, Settings(S::CronbachScaleReversal)},
    {u"PAIRED", 3780, Kind::Boolean, 0, Settings(S::ResponsivenessPaired, S::MultipleLineCompleteCases)},
    {u"COMPLETECASESONLY", 3780, Kind::Boolean, 0, Settings(S::ResponsivenessPaired, S::MultipleLineCompleteCases)},
    {u"FIRSTMINUSSECOND", 3782, Kind::Boolean, 0, Settings(S::ResponsivenessFirstMinusSecond)},
    {u"INTERVALSIDES", 3800, Kind::Integer, 0, Settings(S::ReferenceIntervalSides)},
    {u"INTERVAL", 3802, Kind::Integer, 0, Settings(S::ReferenceIntervalLevel)},
    {u"REFINTERVALOUTLIERTEST", 3804, Kind::Integer, 0, Settings(S::ReferenceOutlierTest)},
    {u"FOLLOWCLSI", 3806, Kind::Boolean, 0, Settings(S::FollowClsi)},
    {u"ROBUSTMETHOD", 3808, Kind::Boolean, 0, Settings(S::RobustMethod)},
    {u"BOXCOXTRANSFORM", 3810, Kind::Boolean, 0, Settings(S::BoxCoxTransform)},
    {u"LAMBDA", 3812, Kind::Real, 0, Field(&A::Lambda)},
    {u"SHIFT", 3814, Kind::Real, 0, Field(&A::Shift)},
    {u"MULTILINEGRAPHTYPE", 3840, Kind::Boolean, 0, Own(Rule::MultipleLineType, S::MultipleLineType)},
    {u"MGRAPH_NOTCHED", 3842, Kind::Boolean, 0, Field(&A::Notched)},
    {u"MGRAPH_MARKERS", 3843, Kind::Boolean, 0, Field(&A::Markers)},
    {u"MGRAPH_BARTYPE", 3844, Kind::Integer, 0, Field(&A::BarType)},
    {u"MGRAPH_MEANMEDIAN", 3845, Kind::Integer, 0, Settings(S::MultipleGraphCentre)},
    {u"MGRAPH_ERRORBARSMEAN", 3846, Kind::Integer, 0, Own(Rule::ErrorBarsMean, S::MultipleGraphErrorBars)},
    {u"MGRAPH_ERRORBARSMEDIAN", 3847, Kind::Integer, 0, Own(Rule::ErrorBarsMedian, S::MultipleGraphErrorBars)},
    {u"CTRL_TYPE", 3900, Kind::Integer, 0, Own(Rule::ControlType)},
    {u"CTRL_N", 3901, Kind::Integer, 0, Field(&A::ControlN), kSubgroupSize},
    {u"CTRL_MEAN", 3902, Kind::Real, 0, Entry(Place::Numbers, 0)},
    {u"CTRL_SD", 3903, Kind::Real, 0, Entry(Place::Numbers, 1)},
    {u"CTRL_UCLIM", 3904, Kind::Real, 0, Entry(Place::Limits, 0)},
    {u"CTRL_UWLIM", 3905, Kind::Real, 0, Entry(Place::Limits, 1)},
    {u"CTRL_REFVAL", 3906, Kind::Real, 0, Entry(Place::Limits, 2)},
    {u"CTRL_LWLIM", 3907, Kind::Real, 0, Entry(Place::Limits, 3)},
    {u"CTRL_LCLIM", 3908, Kind::Real, 0, Entry(Place::Limits, 4)},
    {u"CTRL_APPLYRULES", 3909, Kind::Boolean, 0, Entry(Place::Rules, 0)},
    {u"CTRL_RULE12S", 3910, Kind::Boolean, 0, Entry(Place::Rules, 1)},
    {u"CTRL_RULE13S", 3911, Kind::Boolean, 0, Entry(Place::Rules, 2)},
    {u"CTRL_RULE22S", 3912, Kind::Boolean, 0, Entry(Place::Rules, 3)},
    {u"CTRL_RULE41S", 3913, Kind::Boolean, 0, Entry(Place::Rules, 4)},
    {u"CTRL_RULE12X", 3914, Kind::Boolean, 0, Entry(Place::Rules, 5)},
    {u"CTRL_RULE12N", 3915, Kind::Integer, 0, Field(&A::Rule12N), kRunLength},
    {u"NLRTOLERANCE", 4000, Kind::Real, 0, Settings(S::NonlinearTolerance)},
    {u"NLRITERATIONS", 4001, Kind::Integer, 0, Settings(S::NonlinearIterations), kCount},
    {u"NLRREGRESSIONPLOT", 4002, Kind::Boolean, 0, Settings(S::NonlinearRegressionPlot)},
    {u"NLRRESIDUALSPLOT", 4003, Kind::Boolean, 0, Settings(S::NonlinearResidualsPlot)},
    {u"LANGUAGE", 7000, Kind::Program, 0, Nowhere()},
    {u"COLORSCHEME", 7010, Kind::Program, 0, Nowhere()},
    {u"DISPLAYGRID", 7020, Kind::Program, 0, Nowhere()},
    {u"PLOTAREABORDERXYONLY", 7021, Kind::Program, 0, Nowhere()},
    {u"OUTSIDETICKMARKS", 7022, Kind::Program, 0, Nowhere()},
    {u"GRAPHFONTSIZE", 7028, Kind::Program, 0, Nowhere()},
    {u"GRAPHFONT", 7030, Kind::Program, 0, Nowhere()},
    {u"ALLOWEXPNOTATION", 7032, Kind::Program, 0, Nowhere()},
    {u"ALOWEXPNOTATION", 7032, Kind::Program, 0, Nowhere()},
    {u"SIDEMARGINS", 7034, Kind::Program, 0, Nowhere()},
    {u"DIGITGROUPING", 7036, Kind::Program, 0, Nowhere()},
    {u"IMPORTSQLTABLE", 8020, Kind::None, 0, Nowhere()},
};

// Finds the first row with the code, which may belong to a synonym of the name the script used.
// Code 0 is turned away first, since the TIMEZONE row carries it.
const KeywordRow* RowOfCode(uint32_t code)
{
    if (code == 0) return nullptr;
    for (const KeywordRow& row : kKeywords)
        if (row.code == code) return &row;
    return nullptr;
}

// The field comes by reference so that the record's own pointer can be changed, not a copy of it.
bool StoreText(const ScriptText*& field, std::u16string_view text)
{
    return SetScriptArgumentText(field, WideView(text));
}

// One keyword may serve several procedures: ALPHA sets the levels of four tests at once.
void WriteAll(const Destination& where, double value)
{
    for (S setting : where.settings)
        if (setting != S::Count) WriteScriptSetting(setting, value);
}

// Each rule reads the value itself, in the form it needs. True means that the rule was carried
// out, even where the value led to no change; false comes back only for a row without a rule.
bool ApplyRule(const KeywordRow& row, ScriptArguments& record)
{
    const Destination& where = row.where;
    switch (where.rule) {
    case Rule::TrimPercentage: {
        // 10 stores 10 and turns the trimmed mean on. 0 and 150 are stored too but turn it off,
        // and -5 is first raised to 0.
        const int64_t percent = std::clamp(ReadParameterInteger(), row.bounds.lowest, row.bounds.highest);
        WriteScriptSetting(where.settings[0], static_cast<double>(percent));
        WriteScriptSetting(where.settings[1], percent > 0 && percent < 100 ? 1 : 0);
        return true;
    }
    case Rule::AllPoints: {
        const double on = ReadParameterBoolean() ? 1 : 0;
        WriteScriptSetting(where.settings[0], on);
        WriteScriptSetting(where.settings[1], on);
        // Copies what the first setting now holds rather than the value just read, so the mountain
        // plot follows the box plot as stored.
        WriteScriptSetting(where.settings[2], ReadScriptSetting(where.settings[0]));
        return true;
    }
    case Rule::KappaWeights: {
        const int32_t choice = ReadParameterChoice(row.list);
        WriteScriptSetting(where.settings[0], choice != -1 ? 1 : 0);
        // With choice -1 the weights setting keeps its earlier value; just the weighted switch
        // goes off.
        if (choice != -1) WriteScriptSetting(where.settings[1], choice);
        return true;
    }
    case Rule::RelativeRisk: {
        const double on = ReadParameterBoolean() ? 1 : 0;
        WriteScriptSetting(where.settings[0], on);
        WriteScriptSetting(where.settings[1], on);
        return true;
    }
    case Rule::SurvivalGraph: {
        const int32_t choice = ReadParameterChoice(row.list);
        // Choice 2 sets the first flag and choice 0 the no-graph flag. Both are written each time,
        // so a later statement also clears what an earlier one set.
        WriteScriptSetting(where.settings[0], choice == 2 ? 1 : 0);
        record.NoGraph = choice == 0 ? 1 : 0;
        return true;
    }
    case Rule::PooledFixed:
        // The two pooled rules share one setting. Starting from 0, fixed makes it 1 and random
        // then turns the 1 into 0; in the other order it goes through 2 and also ends at 0. A
        // false value leaves the setting alone.
        if (ReadParameterBoolean()) WriteScriptSetting(where.settings[0], ReadScriptSetting(where.settings[0]) == 2 ? 0 : 1);
        return true;
    case Rule::PooledRandom:
        if (ReadParameterBoolean()) WriteScriptSetting(where.settings[0], ReadScriptSetting(where.settings[0]) == 1 ? 0 : 2);
        return true;
    case Rule::BinomialCi: WriteScriptSetting(where.settings[0], ReadParameterBoolean() ? 0 : 1); return true;
    case Rule::Grubbs: {
        const int32_t bit = ReadParameterChoice(row.list);
        const uint32_t methods = static_cast<uint32_t>(ReadScriptSetting(where.settings[0]));
        // The new bit joins the methods already chosen: choice 2 adds 4, so 16 becomes 20. Masking
        // with 3 keeps the shift between 0 and 3, even for a choice of -1.
        WriteScriptSetting(where.settings[0], methods | (1u << (bit & 3)));
        return true;
    }
    case Rule::AddBit5:
    case Rule::AddBit4:
        // True adds the bit and false leaves the setting as it is, without taking the bit away.
        // With methods at 4, AddBit5 gives 36.
        if (ReadParameterBoolean()) {
            const uint32_t methods = static_cast<uint32_t>(ReadScriptSetting(where.settings[0]));
            WriteScriptSetting(where.settings[0], methods | (where.rule == Rule::AddBit5 ? 32u : 16u));
        }
        return true;
    case Rule::MultipleLineType: WriteScriptSetting(where.settings[0], ReadParameterBoolean() ? 64 : 0); return true;
    case Rule::ErrorBarsMean:
    case Rule::ErrorBarsMedian: {
        // Looks at the centre setting as it stands now, so a script has to assign
        // MGRAPH_MEANMEDIAN before the error bars. The keyword that does not fit the centre is
        // ignored, though the call still returns true.
        const bool meanShown = ReadScriptSetting(S::MultipleGraphCentre) == 1;
        if (meanShown == (where.rule == Rule::ErrorBarsMean))
            WriteScriptSetting(where.settings[0], static_cast<double>(ReadParameterInteger()));
        return true;
    }
    case Rule::ControlType: {
        // Held within 32 bits before the 1 is added.
        const int64_t n = std::clamp<int64_t>(ReadParameterInteger(), INT32_MIN, INT32_MAX - 1);
        record.ControlChartType = static_cast<int32_t>(n + 1);
        return true;
    }
    case Rule::None: break;
    }
    return false;
}

// Program settings and rules leave first, because both deal with the value in their own way. For
// all other rows the value is read by kind, as a text or a double, and then put where the place
// says. The result is false when nothing could be stored.
bool Store(const KeywordRow& row, ScriptArguments& record)
{
    const Destination& where = row.where;
    if (row.kind == Kind::Program) return SetProgramSettingParameter(row.code);
    if (where.place == Place::Rule) return ApplyRule(row, record);
    // Declared outside the block because the view named text may point into it until the end of
    // the function.
    std::u16string written;
    if (row.kind == Kind::Written) {
        // The assignment's own "=" is not part of what was written; the
        // input statement's line (no number given) is taken whole.
        std::u16string_view rhs = g_value.rightHand;
        if (g_value.number != kNoParameterNumber && !rhs.empty() && rhs.front() == u'=') rhs.remove_prefix(1);
        // The quotes come off after the "=", since before that the first character would not be a
        // quote.
        written = std::u16string(WithoutQuotes(rhs));
    }
    const std::u16string_view text = row.kind == Kind::Written ? std::u16string_view(written) : g_value.text;
    // Stays 0 for the text kinds, whose places do not use it.
    double number = 0;
    switch (row.kind) {
    case Kind::Boolean: number = ReadParameterBoolean() ? 1 : 0; break;
    case Kind::Integer:
        // Clamped while still an integer, so the limits hold exactly before the value becomes a
        // double.
        number = static_cast<double>(std::clamp(ReadParameterInteger(), row.bounds.lowest, row.bounds.highest));
        break;
    case Kind::Real: number = ReadParameterReal(); break;
    case Kind::Choice: number = ReadParameterChoice(row.list); break;
    default: break;
    }
    switch (where.place) {
    // The member pointer from the row is applied to this record, giving a reference to the field
    // itself.
    case Place::Text: return StoreText(record.*where.text, text);
    case Place::List: return StoreText(record.VariableList[where.index], text);
    case Place::Values: return StoreText(record.ParameterValues[where.index], text);
    case Place::Flag: record.*where.flag = number != 0 ? 1 : 0; return true;
    case Place::Integer:
        // Rows without bounds may bring a number as large as 64 bits allow, and casting a double
        // outside the 32-bit range is undefined. A legend value of 3000000000 is therefore stored
        // as 2147483647.
        record.*where.integer = static_cast<int32_t>(std::clamp<double>(number, INT32_MIN, INT32_MAX));
        return true;
    case Place::Real: record.*where.real = number; return true;
    case Place::Numbers: record.Numbers[where.index] = number; return true;
    case Place::Rules: record.Rules[where.index] = number != 0 ? 1 : 0; return true;
    case Place::Limits: record.ControlLimits[where.index] = number; return true;
    case Place::Settings: WriteAll(where, number); return true;
    // Reached by a row whose place is None.
    default: return false;
    }
}

} // namespace

ParameterCode GetParameterCode(WideView name)
{
    std::u16string upper;
    for (char16_t c : name.view()) {
        // Longer names are cut, not refused; a keyword at the front is still found.
        if (upper.size() >= kScriptTextLength) break;
        upper += c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    }
    // The prefix may be typed in either case, because the name is in capitals by now. A text
    // without it is no parameter and gives 0.
    if (upper.size() < 2 || upper[0] != u'P' || upper[1] != u'.') return 0;
    const std::u16string_view rest = std::u16string_view(upper).substr(2);
    // Only the beginning has to fit, and whatever follows the keyword is ignored: P.FILTERED
    // passes FILTERX, FILTER1, FILTERY and FILTER2 and then matches FILTER, giving 1010. "P."
    // alone matches nothing, as no keyword is empty.
    for (const KeywordRow& row : kKeywords)
        if (rest.starts_with(row.keyword)) return row.code;
    return 0;
}

// The code is written in both cases, so it holds 0 after a false result.
bool IsParameterName(WideView name, ParameterCode& code)
{
    code = GetParameterCode(name);
    return code != 0;
}

// Pass kNoParameterNumber when there is only text. A false result covers a missing record, an
// unknown code, a keyword that is recognised but stored nowhere, and a store that failed.
bool SetScriptParameter(ParameterCode code, WideView valueText, double valueNumber, WideView rightHandText)
{
    ScriptArguments* record = EnsureScriptArguments();
    if (!record) return false;
    const KeywordRow* row = RowOfCode(code);
    if (!row || row->kind == Kind::None) return false;
    // WithoutQuotes gives a view into the temporary string made by Cut. Building the new string in
    // the same expression copies the characters before that temporary is gone.
    g_value.text = std::u16string(WithoutQuotes(Cut(valueText)));
    g_value.number = valueNumber;
    g_value.rightHand = Cut(rightHandText);
    const bool stored = Store(*row, *record);
    // Cleared once the store is over, so a reader called later finds empty text and no number
    // instead of the last parameter's value.
    g_value = CurrentValue{};
    return stored;
}

bool ReadParameterBoolean()
{
    // The listed words are tried first, whatever number was given, and blanks around them do not
    // matter. Other input counts as true when its number is almost 1: 1.0 is true, while a word
    // such as ON without a number reads as 0 and is false.
    std::u16string_view word = WithoutQuotes(g_value.text);
    while (!word.empty() && word.front() == u' ') word.remove_prefix(1);
    while (!word.empty() && word.back() == u' ') word.remove_suffix(1);
    struct Word {
        std::u16string_view text;
        bool value;
    };
    constexpr Word kWords[] = {{u"YES", true}, {u"NO", false},   {u"1", true},
                               {u"0", false},  {u"TRUE", true}, {u"FALSE", false}};
    for (const Word& w : kWords)
        if (EqualsNoCase(word, w.text)) return w.value;
    return IsAlmostEqual(ValueAsNumber(word), 1.0);
}

int64_t ReadParameterInteger()
{
    const double number = ValueAsNumber(g_value.text);
    // NaN and the infinities count as 0 before the rounding step.
    if (!std::isfinite(number)) return 0;
    // Adds just under a half and cuts off the fraction, so 2.5 gives 2 and 2.6 gives 3. The cut
    // goes toward zero, which makes -2.6 give -2. Numbers too large for 64 bits end at the nearest
    // limit.
    return Saturated(std::trunc(number + 0.4999));
}

// Neither rounded nor limited here; text that is not a number gives 0.
double ReadParameterReal() { return ValueAsNumber(g_value.text); }

// Refers to the shared value without its outer quotes, so use it only while SetScriptParameter is
// storing; the text is cleared when that call ends.
WideView CurrentParameterText() { return WideView(std::u16string_view(g_value.text)); }

// --- the settings ---------------------------------------------------------------

