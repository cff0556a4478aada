// The procedure parameters of scripts: which names are parameters and what
// each stores where, how the value text and number are read, the value
// lists and the program settings, and the bounds on counts that drive a
// loop or an allocation.
#include "app/script/script_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/framework/script_arguments.h"
#include "app/graphs/colour_schemes.h"
#include "app/script/parameter_values.h"

namespace script_parameters_test {
namespace {

using S = ScriptSetting;

// A missing text gets its own marker, so that a field never set does not compare equal to a text
// of length 0.
std::u16string Text(const ScriptText* text)
{
    if (!text) return u"<none>";
    return std::u16string(text->characters, text->length);
}

// Sets parameters in the two ways a script can and reads back where they landed. A keyword is
// turned into a code, SetScriptParameter stores under that code, and the result is found in the
// argument record or in a setting. The record, the settings and the program services outlive a
// test, so they are reset both before and after it; the reset afterwards also drops the font
// pointer that ProgramSettings hands over.
class ScriptParameters : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeScriptArguments();
        ResetOwnScriptSettings();
        SetProgramSettingServices({});
    }
    void TearDown() override
    {
        FreeScriptArguments();
        ResetOwnScriptSettings();
        SetProgramSettingServices({});
    }
    // Adds the P. that the scripts write, so the tests name the bare keyword. The joined name is a
    // temporary and lives until the call has returned.
    static uint32_t Code(std::u16string_view keyword)
    {
        return GetParameterCode(WideView(std::u16string_view(u"P." + std::u16string(keyword))));
    }
    // As the assignment statement stores: a text value with the number 0,
    // a number value with its text, and "=" with the expression.
    static bool Assign(std::u16string_view keyword, std::u16string_view text, double number = 0.0,
                       std::u16string_view written = {})
    {
        // The right-hand side may differ from the value it evaluates to: Assign(PARAMVAL0, 7, 7, 3
        // + 4) passes the text 7, the number 7 and the expression =3 + 4. Without an expression
        // the text is used for both.
        const std::u16string rhs = u"=" + std::u16string(written.empty() ? text : written);
        return SetScriptParameter(Code(keyword), WideView(text), number, WideView(std::u16string_view(rhs)));
    }
    static bool AssignNumber(std::u16string_view keyword, double number)
    {
        char digits[32];
        // Seventeen significant digits are enough to get the same finite double back from its
        // text, so the text and the number passed along with it agree.
        const int n = std::snprintf(digits, sizeof digits, "%.17g", number);
        const std::u16string text(digits, digits + n);
        return Assign(keyword, text, number);
    }
    // As the input statement stores: the typed line, no number.
    static bool Input(std::u16string_view keyword, std::u16string_view line)
    {
        // kNoParameterNumber makes the number be read from the line itself. That is why LEGEND
        // takes 1000 from an input line but 0 from an assigned text 1000, whose number is 0.
        return SetScriptParameter(Code(keyword), WideView(line), kNoParameterNumber, WideView(line));
    }
    // The pointer is null until a first parameter has been set, so a test must store something
    // before it calls this.
    static const ScriptArguments& Record() { return *CurrentScriptArguments(); }
};

TEST_F(ScriptParameters, NamesAreParametersByTheBeginningOfTheirKeyword)
{
    struct Case {
        std::u16string_view name;
        uint32_t code;
    };
    // A keyword may be followed by more letters, so P.FILTERS is FILTER, but the longer keyword
    // goes first: P.INTERVALSIDES is 3800 and not the 3802 of P.INTERVAL. P.TIMEZONE is refused
    // although P.TIMEX is accepted as TIME. The covariate number is added to 2300, so COVARIATE12
    // gives 2312, while PARAMNAME2 gives 2303 and so shares its code with COVARIATE3.
    const Case cases[] = {
        {u"p.filter", 1010},      {u"P.FILTERS", 1010},      {u"P.VARIABLES", 1000},
        {u"P.TIMEZONE", 0},       {u"P.TIMEX", 1000},        {u"P.COVARIATE12", 2312},
        {u"P.COVARIATE1", 2301},  {u"P.PARAMNAME2", 2303},   {u"P.COVARIATE3", 2303},
        {u"P.VARIABLE3", 1002},   {u"P.LOGTRANSFORMATIONY", 1501}, {u"P.LOGX", 1500},
        {u"P.INTERVALSIDES", 3800}, {u"P.INTERVAL", 3802},   {u"P.ROCC_LISTSENSSPECCI", 3522},
        {u"P.ROCC_LISTSENSSPEC", 3521}, {u"P.BA_REGRESSIONCI", 3012}, {u"P.PB_RESIDUALSBYRANK", 3106},
        {u"P.ALOWEXPNOTATION", 7032}, {u"P.IMPORTSQLTABLE", 8020}, {u"P.NOSUCHPARAMETER", 0},
        {u"PFILTER", 0},          {u"Q.FILTER", 0},          {u"P.", 0},
        {u"FILTER", 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no row expects, which shows that the code is set to 0 for a refused
        // name rather than left alone.
        uint32_t code = 99;
        EXPECT_EQ(IsParameterName(WideView(c.name), code), c.code != 0) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(code, c.code) << std::string(c.name.begin(), c.name.end());
    }
}

TEST_F(ScriptParameters, TheRecordIsMadeByTheFirstParameterWithItsInitialValues)
{
    EXPECT_EQ(CurrentScriptArguments(), nullptr);
    // NORMALITYTEST goes to a setting and fills none of the record's texts, yet it makes the
    // record.
    ASSERT_TRUE(Assign(u"NORMALITYTEST", u"NONE"));
    ASSERT_NE(CurrentScriptArguments(), nullptr);
    EXPECT_EQ(Record().Variable1, nullptr);
    EXPECT_EQ(Record().XMin, -1.0);
    EXPECT_EQ(Record().XMax, 1.0);
    EXPECT_EQ(Record().YMin, 0.0);
    EXPECT_EQ(Record().YMax, 0.0);
    EXPECT_EQ(Record().AutoY, 0);
    EXPECT_EQ(Record().TestValue, 0.0);
}

// Every text keyword lands in its field and no other.
TEST_F(ScriptParameters, EachTextKeywordFillsItsOwnField)
{
    using A = ScriptArguments;
    struct Case {
        std::u16string_view keyword;
        // A member pointer lets a row name the field it expects, so that one loop can check them
        // all.
        const ScriptText* A::*field;
    };
    const Case cases[] = {
        {u"VARIABLEX", &A::Variable1}, {u"VARIABLE1", &A::Variable1}, {u"TIME", &A::Variable1},
        {u"variable", &A::Variable1},  {u"VARIABLEY", &A::Variable2}, {u"VARIABLE2", &A::Variable2},
        {u"ENDPOINT", &A::Variable2},  {u"VARIABLE3", &A::Variable3}, {u"FILTERX", &A::Filter1},
        {u"FILTER1", &A::Filter1},     {u"FILTER", &A::Filter1},      {u"FILTERY", &A::Filter2},
        {u"FILTER2", &A::Filter2},     {u"SUBGROUPS", &A::Factor1},   {u"FACTOR1", &A::Factor1},
        {u"FACTOR", &A::Factor1},      {u"FACTOR2", &A::Factor2},     {u"FORMULA", &A::Formula},
        {u"FNCT", &A::Formula},        {u"EQUATION", &A::Formula},    {u"WEIGHTS", &A::Weights},
    };
    const ScriptText* A::*all[] = {&A::Variable1, &A::Variable2, &A::Variable3, &A::Filter1, &A::Filter2,
                                   &A::Factor1,   &A::Factor2,   &A::Formula,   &A::Weights};
    for (const Case& c : cases) {
        // The record keeps earlier texts, so without a new one the count of filled fields below
        // would grow with the rows.
        FreeScriptArguments();
        const std::u16string value = u"value of " + std::u16string(c.keyword);
        ASSERT_TRUE(Assign(c.keyword, value));
        EXPECT_EQ(Text(Record().*c.field), value);
        int given = 0;
        // Counts the filled fields among the nine: a keyword that also wrote a neighbouring field
        // would give 2.
        for (auto field : all) given += Record().*field != nullptr;
        EXPECT_EQ(given, 1) << "only its own field";
    }
}

TEST_F(ScriptParameters, TheVariableListTakesCovariatesAndParameterNames)
{
    ASSERT_TRUE(Assign(u"COVARIATE12", u"twelve"));
    // The number in the keyword counts from 1 and the list from 0, so COVARIATE12 is entry 11.
    EXPECT_EQ(Text(Record().VariableList[11]), u"twelve");
    EXPECT_EQ(Record().VariableList[0], nullptr);
    ASSERT_TRUE(Assign(u"COVARIATE3", u"three"));
    // Parameter names sit one entry further on than covariates with the same number: PARAMNAME2 is
    // entry 2 and overwrites the text three.
    ASSERT_TRUE(Assign(u"PARAMNAME2", u"b"));
    EXPECT_EQ(Text(Record().VariableList[2]), u"b") << "PARAMNAME2 and COVARIATE3 are one entry";
    ASSERT_TRUE(Assign(u"COVARIATE24", u"last"));
    EXPECT_EQ(Text(Record().VariableList[23]), u"last");
    EXPECT_EQ(Record().VariableList[24], nullptr) << "the 25th entry is never set";
    // A reader that walks to the first empty entry stops after the first
    // name when COVARIATE2 was never set.
    ASSERT_TRUE(Assign(u"COVARIATE1", u"first"));
    // Entries 0, 2, 11 and 23 are filled by now, but entry 1 is empty, so the walk ends with 1.
    // Covariates must be given without gaps to be read by such a loop.
    int read = 0;
    while (read < kScriptVariableListSize && Record().VariableList[read] != nullptr) ++read;
    EXPECT_EQ(read, 1);
}

TEST_F(ScriptParameters, TextsLoseOnePairOfQuotesAndAreCutTo263Characters)
{
    ASSERT_TRUE(Input(u"FILTER", u"\"Age > 30\""));
    EXPECT_EQ(Text(Record().Filter1), u"Age > 30");
    // One pair goes, the outer single quotes; the double quotes inside belong to the text.
    ASSERT_TRUE(Input(u"VARIABLE", u"'\"x\"'"));
    EXPECT_EQ(Text(Record().Variable1), u"\"x\"");
    const std::u16string long263(263, u'a');
    ASSERT_TRUE(Assign(u"VARIABLE", long263));
    EXPECT_EQ(Text(Record().Variable1), long263);
    // 263 + 3 characters are given and the last three are dropped, with the call still answering
    // true.
    ASSERT_TRUE(Assign(u"VARIABLE", long263 + u"bcd"));
    EXPECT_EQ(Text(Record().Variable1), long263);
    // An empty text is a text of length 0, not none.
    ASSERT_TRUE(Assign(u"FILTER2", u""));
    ASSERT_NE(Record().Filter2, nullptr);
    EXPECT_EQ(Record().Filter2->length, 0u);
    // The record keeps a parameter for every later procedure.
    ASSERT_TRUE(Assign(u"TESTVALUE", u"5", 5));
    EXPECT_EQ(Text(Record().Filter1), u"Age > 30");
}

TEST_F(ScriptParameters, BooleansAreTheirWordsOrTheNumberOne)
{
    struct Case {
        std::u16string_view text;
        double number;
        uint8_t flag;
    };
    const double none = kNoParameterNumber;
    // Where a number is given, 2 and -1 are false, while 1.0000000000000002, the next double above
    // 1, still counts as 1. With no number the text is read after its quotes are removed, so 1.0
    // is true and 1.5 false. Words ignore case, and an unknown or empty word is false.
    const Case cases[] = {
        {u"2", 2, 0},         {u"yes", 0, 1},       {u"YeS", 0, 1},       {u"1.0000000000000002", 1.0000000000000002, 1},
        {u"TRUE", 0, 1},      {u"false", 0, 0},     {u"NO", 0, 0},        {u"0", 0, 0},
        {u"-1", -1, 0},       {u"0.5", 0.5, 0},     {u"maybe", 0, 0},     {u"", 0, 0},
        {u"\"YES\"", none, 1}, {u"1.0", none, 1},   {u"1.5", none, 0},    {u"maybe", none, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetScriptParameter(Code(u"LOG"), WideView(c.text), c.number, WideView(c.text)));
        EXPECT_EQ(Record().LogX, c.flag) << std::string(c.text.begin(), c.text.end());
    }
}

TEST_F(ScriptParameters, IntegersRoundAsTheLanguageDoesAndNeverConvertOutOfRange)
{
    struct Case {
        double number;
        int32_t stored;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The finite results come out as if a little under one half were added and the fraction then
    // dropped: 2.5 becomes 2, 2.5001 becomes 3, and -2.3 goes to about -1.8 and then to -1.
    // Infinities and NaN give 0, and finite values beyond 32 bits stop at the nearest limit.
    const Case cases[] = {{2.5, 2},   {2.5001, 3},  {-0.6, 0},          {-2.3, -1},
                          {inf, 0},   {-inf, 0},    {std::nan(""), 0},   {1e300, INT32_MAX},
                          {-1e300, INT32_MIN}};
    for (const Case& c : cases) {
        ASSERT_TRUE(AssignNumber(u"LEGEND", c.number));
        EXPECT_EQ(Record().Legend, c.stored) << c.number;
    }
    // A text in quotes is a text: its number is 0 through the assignment,
    // and the text itself through the input statement.
    ASSERT_TRUE(Assign(u"LEGEND", u"1000"));
    EXPECT_EQ(Record().Legend, 0);
    ASSERT_TRUE(Input(u"LEGEND", u"1000"));
    EXPECT_EQ(Record().Legend, 1000);
    ASSERT_TRUE(Input(u"LEGEND", u"\"1000\""));
    EXPECT_EQ(Record().Legend, 1000);
    ASSERT_TRUE(Input(u"LEGEND", u"abc"));
    EXPECT_EQ(Record().Legend, 0);
}

TEST_F(ScriptParameters, RealsAndTheRecordsNumbers)
{
    // Compared exactly: a real must arrive with all its bits, not by way of a shortened text.
    ASSERT_TRUE(AssignNumber(u"TESTVALUE", 1.0 / 3.0));
    EXPECT_EQ(Record().TestValue, 1.0 / 3.0);
    ASSERT_TRUE(Input(u"XMIN", u"-2.5e1"));
    EXPECT_EQ(Record().XMin, -25.0);
    // A value this close to zero must be kept and not turned into 0.
    ASSERT_TRUE(AssignNumber(u"CTRL_MEAN", -1e-300));
    ASSERT_TRUE(AssignNumber(u"CTRL_SD", 2));
    EXPECT_EQ(Record().Numbers[0], -1e-300);
    EXPECT_EQ(Record().Numbers[1], 2.0);
    const std::u16string_view limits[] = {u"CTRL_UCLIM", u"CTRL_UWLIM", u"CTRL_REFVAL", u"CTRL_LWLIM", u"CTRL_LCLIM"};
    // Stores 10, 9, 8, 7 and 6, different values, so that two exchanged limits would show.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(AssignNumber(limits[i], 10 - i));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Record().ControlLimits[i], 10.0 - i);
    const std::u16string_view rules[] = {u"CTRL_APPLYRULES", u"CTRL_RULE12S", u"CTRL_RULE13S",
                                         u"CTRL_RULE22S",    u"CTRL_RULE41S", u"CTRL_RULE12X"};
    // Odd places get YES and even ones NO, so a rule that landed one place off would show.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(Assign(rules[i], i % 2 ? u"YES" : u"NO"));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Record().Rules[i], i % 2);
    ASSERT_TRUE(AssignNumber(u"CTRL_TYPE", 2));
    EXPECT_EQ(Record().ControlChartType, 3) << "the number plus 1";
    // One keyword serves two places: NONE sets the record's NoGraph, and another choice clears it
    // again and goes to the setting.
    ASSERT_TRUE(Assign(u"SURVIVALGRAPH", u"NONE"));
    EXPECT_EQ(Record().NoGraph, 1);
    ASSERT_TRUE(Assign(u"SURVIVALGRAPH", u"100_SURVIVAL"));
    EXPECT_EQ(Record().NoGraph, 0);
    EXPECT_EQ(ReadScriptSetting(S::HundredMinusSurvival), 1);
}

// PARAMVAL keeps the right-hand side unevaluated, without the
// assignment's "=", and the input statement's line whole.
TEST_F(ScriptParameters, ParameterValuesAreKeptAsWritten)
{
    // The evaluated 7 is passed along as text and number, but the field takes the right-hand side,
    // so a procedure sees the expression 3 + 4.
    ASSERT_TRUE(Assign(u"PARAMVAL0", u"7", 7, u"3 + 4"));
    EXPECT_EQ(Text(Record().ParameterValues[0]), u"3 + 4");
    // Quotes around the whole expression are removed as for other texts.
    ASSERT_TRUE(Assign(u"PARAMVAL5", u"x", 0, u"\"a*b\""));
    EXPECT_EQ(Text(Record().ParameterValues[5]), u"a*b");
    ASSERT_TRUE(Input(u"PARAMVAL1", u"=1/2"));
    EXPECT_EQ(Text(Record().ParameterValues[1]), u"=1/2");
}

TEST_F(ScriptParameters, SettingsKeywordsWriteTheirSettingsWithTheirWidths)
{
    struct Case {
        std::u16string_view keyword;
        std::u16string_view text;
        double number;
        // A list, because one keyword can write several settings: ALPHA sets the level of four
        // procedures.
        std::vector<S> settings;
        double stored;
    };
    const double none = kNoParameterNumber;
    // A word that a list does not know gives that list's own fallback, as SOMETIMES gives 2 for
    // EQUALVARIANCE. ROCC_BINOMIALCI runs the other way round from the other switches: YES stores
    // 0 and NO stores 1. Among the narrow fields, 258 is 256 + 2 and leaves 2, and 65537 is 65536
    // + 1 and leaves 1.
    const std::vector<Case> cases = {
        {u"NORMALITYTEST", u"shapirowilk", 0, {S::NormalityTest}, 4},
        {u"NORMALITYTEST", u"SHAPIROWILKTEST", 0, {S::NormalityTest}, 4},
        {u"NORMALITYTEST", u"", 0, {S::NormalityTest}, 0},
        {u"PLOTNORMALCURVE", u"NO", 0, {S::HistogramNormalCurve, S::CumulativeNormalCurve}, 0},
        {u"RELATIVE", u"YES", 0, {S::HistogramRelative}, 1},
        {u"POLYGON", u"NO", 0, {S::CumulativePolygon}, 0},
        {u"VERTICAL", u"YES", 0, {S::BoxPlotVertical}, 1},
        {u"QQPLOT", u"YES", 0, {S::NormalPlotQq}, 1},
        {u"LINEOFEQUALITY", u"YES", 0, {S::LineOfEquality}, 1},
        {u"RANKCOEFFICIENTS", u"KENDALL", 0, {S::RankCoefficients}, 2},
        {u"REGRESSIONMODEL", u"LOGLOG", 0, {S::RegressionModel}, 5},
        {u"REGRESSIONMODEL", u"QUADRATIC", 0, {S::RegressionModel}, 1},
        {u"SELECTMETHOD", u"STEPWISE", 0, {S::SelectionMethod}, 3},
        {u"P_ENTER", u"0.01", 0.01, {S::PEnter}, 0.01},
        {u"P_REMOVE", u"0.2", none, {S::PRemove}, 0.2},
        {u"CUTTOFF", u"0.7", 0.7, {S::ClassificationCutoff}, 0.7},
        {u"DOSERESPONSEPLOTMARKERS", u"YES", 0, {S::DoseResponsePlotMarkers}, 1},
        {u"EQUALVARIANCE", u"BOTH", 0, {S::TTestVariant}, 3},
        {u"EQUALVARIANCE", u"SOMETIMES", 0, {S::TTestVariant}, 2},
        {u"ANOVAPOSTHOCTEST", u"TUKEYKRAMER", 0, {S::AnovaPostHocTest}, 1},
        {u"ANOVAPOSTHOCTEST", u"BONFERRONI", 0, {S::AnovaPostHocTest}, 2},
        {u"ALPHA", u"0.01", 0.01, {S::AnovaAlpha, S::KruskalWallisAlpha, S::FriedmanAlpha, S::CochranAlpha}, 0.01},
        {u"FREQUENCYCHARTTYPE", u"100%STACKED", 0, {S::FrequencyChartType}, 4},
        {u"ODDSRATIO", u"NO", 0, {S::OddsRatio}, 0},
        {u"RELRISK", u"NO", 0, {S::RelativeRisk, S::NumberNeededToTreat}, 0},
        {u"BA_METHOD", u"DIFFERENCES%", 0, {S::BlandAltmanMethod}, 2},
        {u"BA_METHOD", u"DIFFERENCES", 0, {S::BlandAltmanMethod}, 1},
        {u"BA_METHOD", u"RATIO", 0, {S::BlandAltmanMethod}, 1},
        {u"BA_X_AXIS", u"GEOMETRICMEAN", 0, {S::BlandAltmanXAxis}, 3},
        {u"ROCC_METHOD", u"HANLEY", 0, {S::RocMethod}, 0},
        {u"ROCC_BINOMIALCI", u"NO", 0, {S::RocCiMethod}, 1},
        {u"ROCC_BINOMIALCI", u"YES", 0, {S::RocCiMethod}, 0},
        {u"ROCC_SHOWGRAPH", u"NO", 0, {S::RocShowGraph, S::RocComparisonShowGraph}, 0},
        {u"ICCMODEL", u"RANDOM", 0, {S::IccModel}, 1},
        {u"ICCTYPE", u"CONSISTENCY", 0, {S::IccType}, 1},
        {u"PAIRED", u"NO", 0, {S::ResponsivenessPaired, S::MultipleLineCompleteCases}, 0},
        {u"COMPLETECASESONLY", u"YES", 0, {S::ResponsivenessPaired, S::MultipleLineCompleteCases}, 1},
        {u"FIRSTMINUSSECOND", u"YES", 0, {S::ResponsivenessFirstMinusSecond}, 1},
        {u"MULTILINEGRAPHTYPE", u"NO", 0, {S::MultipleLineType}, 0},
        {u"MULTILINEGRAPHTYPE", u"YES", 0, {S::MultipleLineType}, 64},
        {u"CVFROMDUPLICATES", u"2", 2, {S::CvDuplicatesMethod}, 2},
        // An integer keeps the low bits of a narrower field.
        {u"CVFROMDUPLICATES", u"258", 258, {S::CvDuplicatesMethod}, 2},
        {u"INTERVAL", u"65537", 65537, {S::ReferenceIntervalLevel}, 1},
        {u"NLRTOLERANCE", u"1e-8", 1e-8, {S::NonlinearTolerance}, 1e-8},
    };
    for (const Case& c : cases) {
        // Without the reset a row could pass on the value of the row before it; both Shapiro-Wilk
        // spellings, for example, expect 4.
        ResetOwnScriptSettings();
        ASSERT_TRUE(SetScriptParameter(Code(c.keyword), WideView(c.text), c.number, WideView(c.text)))
            << std::string(c.keyword.begin(), c.keyword.end());
        for (S setting : c.settings)
            EXPECT_EQ(ReadScriptSetting(setting), c.stored)
                << std::string(c.keyword.begin(), c.keyword.end()) << " " << std::string(c.text.begin(), c.text.end());
    }
}

// Responsiveness remembers its paired flag and the direction of the
// difference: every form of a boolean reaches them, and a later line sets
// them back either way.
TEST_F(ScriptParameters, TheResponsivenessFlagsTakeEveryBooleanBothWays)
{
    struct Case {
        std::u16string_view text;
        uint8_t flag;
    };
    const Case cases[] = {{u"YES", 1}, {u"yes", 1}, {u"True", 1}, {u"1", 1},  {u"\"YES\"", 1}, {u"NO", 0},
                          {u"false", 0}, {u"0", 0},  {u"2", 0},    {u"-1", 0}, {u"maybe", 0},     {u"", 0}};
    for (const Case& c : cases) {
        const std::string shown(c.text.begin(), c.text.end());
        for (std::u16string_view paired : {u"PAIRED", u"COMPLETECASESONLY"}) {
            // The opposite value goes in first, so the line under test has to change the setting
            // and cannot pass by doing nothing.
            ASSERT_TRUE(Input(paired, c.flag ? u"NO" : u"YES"));
            ASSERT_TRUE(Input(paired, c.text));
            EXPECT_EQ(ReadScriptSetting(S::ResponsivenessPaired), c.flag) << shown;
        }
        ASSERT_TRUE(Input(u"FIRSTMINUSSECOND", c.flag ? u"NO" : u"YES"));
        ASSERT_TRUE(Input(u"FIRSTMINUSSECOND", c.text));
        EXPECT_EQ(ReadScriptSetting(S::ResponsivenessFirstMinusSecond), c.flag) << shown;
        // The paired flag now gets the opposite of the direction flag, so a keyword that wrote
        // both would be seen in the second check.
        ASSERT_TRUE(Input(u"PAIRED", c.flag ? u"NO" : u"YES"));
        EXPECT_EQ(ReadScriptSetting(S::ResponsivenessPaired), c.flag ? 0 : 1) << shown;
        EXPECT_EQ(ReadScriptSetting(S::ResponsivenessFirstMinusSecond), c.flag) << "PAIRED leaves the direction alone";
    }
}

TEST_F(ScriptParameters, KappaWeightsAreWeightedUnlessNone)
{
    // Two settings work together: KappaWeighted says whether weights are used at all, and
    // KappaWeights which kind, 1 for quadratic and 0 for linear.
    ASSERT_TRUE(Assign(u"KAPPAWEIGHTS", u"QUADRATIC"));
    EXPECT_EQ(ReadScriptSetting(S::KappaWeighted), 1);
    EXPECT_EQ(ReadScriptSetting(S::KappaWeights), 1);
    ASSERT_TRUE(Assign(u"KAPPAWEIGHTS", u"LINEAR"));
    EXPECT_EQ(ReadScriptSetting(S::KappaWeighted), 1);
    EXPECT_EQ(ReadScriptSetting(S::KappaWeights), 0);
    // Makes the kind 1 again before the unknown word; after LINEAR it was 0, and a kind reset to 0
    // could not be told from one left alone.
    ASSERT_TRUE(Assign(u"KAPPAWEIGHTS", u"QUADRATIC"));
    ASSERT_TRUE(Assign(u"KAPPAWEIGHTS", u"cubic"));
    EXPECT_EQ(ReadScriptSetting(S::KappaWeighted), 0) << "an unknown word: unweighted";
    EXPECT_EQ(ReadScriptSetting(S::KappaWeights), 1) << "the kind is left as it was";
}

TEST_F(ScriptParameters, TheTrimmingPercentageSwitchesTheTrimmedMeanStrictlyInsideTheRange)
{
    struct Case {
        double number;
        double percent;
        double on;
    };
    // The percentage is rounded and held to the range of the field first: 2.5 gives 2, -5 gives 0
    // and 4e9 gives 2147483647. The trimmed mean is on for 2, 10 and 99, and off for 0, for 100
    // and for anything beyond.
    const Case cases[] = {{10, 10, 1}, {0, 0, 0}, {99, 99, 1}, {100, 100, 0}, {2.5, 2, 1}, {-5, 0, 0}, {4e9, 2147483647, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(AssignNumber(u"TRIMMEDMEANPERCENTAGE", c.number));
        EXPECT_EQ(ReadScriptSetting(S::TrimPercent), c.percent) << c.number;
        EXPECT_EQ(ReadScriptSetting(S::TrimmedMean), c.on) << c.number;
    }
    ASSERT_TRUE(Assign(u"HARMONICMEAN", u"YES"));
    ASSERT_TRUE(Assign(u"GEOMETRICMEAN", u"1"));
    EXPECT_EQ(ReadScriptSetting(S::HarmonicMean), 1);
    EXPECT_EQ(ReadScriptSetting(S::GeometricMean), 1);
}

TEST_F(ScriptParameters, OutlierParametersAddBitsAndNeverClearOne)
{
    // The setting starts with bit 16 on, and the later values are this one with more bits added.
    EXPECT_EQ(ReadScriptSetting(S::OutlierMethods), 16);
    // Even NO adds a bit for GRUBBS, namely 1, and RIGHT then adds 4 beside it. For OUTLIERSTUKEY
    // and GENERALIZEDESDTEST a NO changes nothing, so a script cannot take a method out again with
    // these keywords.
    ASSERT_TRUE(Assign(u"GRUBBS", u"NO"));
    EXPECT_EQ(ReadScriptSetting(S::OutlierMethods), 16 | 1);
    ASSERT_TRUE(Assign(u"GRUBBS", u"RIGHT"));
    EXPECT_EQ(ReadScriptSetting(S::OutlierMethods), 16 | 1 | 4);
    ASSERT_TRUE(Assign(u"OUTLIERSTUKEY", u"NO"));
    ASSERT_TRUE(Assign(u"GENERALIZEDESDTEST", u"NO"));
    EXPECT_EQ(ReadScriptSetting(S::OutlierMethods), 16 | 1 | 4);
    ASSERT_TRUE(Assign(u"GENERALIZEDESDTEST", u"YES"));
    ASSERT_TRUE(Assign(u"GRUBBS", u"DOUBLE"));
    // The last two lines together add 8 and 32, which brings the value to 16 + 1 + 4 + 8 + 32 =
    // 61.
    EXPECT_EQ(ReadScriptSetting(S::OutlierMethods), 16 | 1 | 4 | 8 | 32);
    ASSERT_TRUE(AssignNumber(u"GRUBBSALPHA", 3));
    EXPECT_EQ(ReadScriptSetting(S::OutlierLevelIndex), 3);
}

TEST_F(ScriptParameters, ThePooledEffectsSequences)
{
    // Fixed then random, from each of the three settings.
    const double ends[] = {0, 0, 2};
    for (int start = 0; start < 3; ++start) {
        // The start value is written straight into the setting, so the pair of keywords is tried
        // from each state and not just from the one a reset gives. Starting from 0 or 1 it ends at
        // 0, and from 2 it stays at 2.
        WriteScriptSetting(S::PooledEffects, start);
        ASSERT_TRUE(Assign(u"PLOTPOOLEDEFFECTSFIXED", u"YES"));
        ASSERT_TRUE(Assign(u"PLOTPOOLEDEFFECTSRANDOM", u"YES"));
        EXPECT_EQ(ReadScriptSetting(S::PooledEffects), ends[start]) << start;
    }
    WriteScriptSetting(S::PooledEffects, 1);
    ASSERT_TRUE(Assign(u"PLOTPOOLEDEFFECTSRANDOM", u"NO"));
    EXPECT_EQ(ReadScriptSetting(S::PooledEffects), 1) << "false changes nothing";
}

TEST_F(ScriptParameters, TheErrorBarsFollowTheCentreSetting)
{
    // With the centre at 2 the keyword for the median is obeyed and the one for the mean is
    // ignored, though both calls answer true.
    WriteScriptSetting(S::MultipleGraphCentre, 2);
    WriteScriptSetting(S::MultipleGraphErrorBars, 1);
    ASSERT_TRUE(AssignNumber(u"MGRAPH_ERRORBARSMEAN", 4));
    EXPECT_EQ(ReadScriptSetting(S::MultipleGraphErrorBars), 1) << "the centre is not the mean";
    ASSERT_TRUE(AssignNumber(u"MGRAPH_ERRORBARSMEDIAN", 5));
    EXPECT_EQ(ReadScriptSetting(S::MultipleGraphErrorBars), 5);
    // With the centre at 1 the roles change: the 6 for the median is ignored and the 4 for the
    // mean is stored. A script must therefore set MGRAPH_MEANMEDIAN before the error bars.
    ASSERT_TRUE(AssignNumber(u"MGRAPH_MEANMEDIAN", 1));
    ASSERT_TRUE(AssignNumber(u"MGRAPH_ERRORBARSMEDIAN", 6));
    EXPECT_EQ(ReadScriptSetting(S::MultipleGraphErrorBars), 5);
    ASSERT_TRUE(AssignNumber(u"MGRAPH_ERRORBARSMEAN", 4));
    EXPECT_EQ(ReadScriptSetting(S::MultipleGraphErrorBars), 4);
}

TEST_F(ScriptParameters, PlotAllPointsSetsTheMountainPlotAsTheBoxPlot)
{
    // One keyword writes three settings; NO comes first and YES after it, so that the marks of the
    // mountain plot are seen to change.
    ASSERT_TRUE(Assign(u"PLOTALLPOINTS", u"NO"));
    EXPECT_EQ(ReadScriptSetting(S::BoxPlotAllPoints), 0);
    EXPECT_EQ(ReadScriptSetting(S::CumulativeAllPoints), 0);
    EXPECT_EQ(ReadScriptSetting(S::MountainPlotMarks), 0);
    ASSERT_TRUE(Assign(u"PLOTALLPOINTS", u"YES"));
    EXPECT_EQ(ReadScriptSetting(S::MountainPlotMarks), 1);
}

// Counts that a procedure loops or allocates by are held to what their
// dialogs take: the bootstrap replications to 100..1,048,576 in all four
// procedures, the others to 0..2^31 - 1 or their own range.
TEST_F(ScriptParameters, CountsAreHeldToTheirDialogsRange)
{
    // BOOTSTRAPLOOPS belongs to no single procedure, so its value must reach the four settings
    // alike.
    const S loops[] = {S::RankBootstrapLoops, S::ReferenceBootstrapLoops, S::ResponsivenessBootstrapLoops,
                       S::RocBootstrapLoops};
    struct Case {
        double number;
        double stored;
    };
    // Values outside the range go to its nearer end, and NaN goes to the lower one: 4e9 gives
    // 1048576, while -5 and NaN give 100.
    const Case replications[] = {{4e9, 1048576}, {-5, 100}, {std::nan(""), 100}, {2000, 2000}, {1e30, 1048576}};
    for (const Case& c : replications) {
        ASSERT_TRUE(AssignNumber(u"BOOTSTRAPLOOPS", c.number));
        for (S setting : loops) EXPECT_EQ(ReadScriptSetting(setting), c.stored) << c.number;
    }
    ASSERT_TRUE(AssignNumber(u"RANDOMNRSEED", 31));
    for (S seed : {S::RankBootstrapSeed, S::ReferenceBootstrapSeed, S::ResponsivenessBootstrapSeed,
                   S::RocBootstrapSeed})
        EXPECT_EQ(ReadScriptSetting(seed), 31);
    // Counts are held at the limit instead of keeping their low bits as the narrow choice fields
    // do. 4e9 cut to 32 bits would be negative as a signed number; held, it is 2147483647.
    const struct {
        std::u16string_view keyword;
        double number;
        double stored;
    } counts[] = {{u"MAXOUTLIERS", -5, 0},          {u"MAXOUTLIERS", 4e9, 2147483647},
                  {u"NLRITERATIONS", -1, 0},        {u"NLRITERATIONS", 1e12, 2147483647},
                  {u"TRIMMEDMEANPERCENTAGE", 1e12, 2147483647}};
    for (const auto& c : counts) {
        ASSERT_TRUE(AssignNumber(c.keyword, c.number));
        const S setting = c.keyword == u"MAXOUTLIERS" ? S::MaxOutliers
                          : c.keyword == u"NLRITERATIONS" ? S::NonlinearIterations
                                                          : S::TrimPercent;
        EXPECT_EQ(ReadScriptSetting(setting), c.stored) << std::string(c.keyword.begin(), c.keyword.end());
    }
    // The control chart's counts stop at 32767. CTRL_N may go down to 0, but CTRL_RULE12N starts
    // at 1, so a 0 is raised.
    ASSERT_TRUE(AssignNumber(u"CTRL_N", 1e9));
    EXPECT_EQ(Record().ControlN, 32767);
    ASSERT_TRUE(AssignNumber(u"CTRL_N", -3));
    EXPECT_EQ(Record().ControlN, 0);
    ASSERT_TRUE(AssignNumber(u"CTRL_RULE12N", 0));
    EXPECT_EQ(Record().Rule12N, 1);
    ASSERT_TRUE(AssignNumber(u"CTRL_RULE12N", 4e9));
    EXPECT_EQ(Record().Rule12N, 32767);
}

TEST_F(ScriptParameters, SettingsGoToTheFieldsTheProgramPointsThemAt)
{
    // The variables have the widths of their settings, 16 and 32 bits and a double, because the
    // slot takes the address of the program's own field and writes there.
    uint16_t normality = 3;
    uint32_t replications = 500;
    double alpha = 0.05;
    EXPECT_TRUE(SetScriptSettingSlot(S::NormalityTest, &normality));
    EXPECT_TRUE(SetScriptSettingSlot(S::RankBootstrapLoops, &replications));
    EXPECT_TRUE(SetScriptSettingSlot(S::AnovaAlpha, &alpha));
    EXPECT_TRUE(IsScriptSettingConnected(S::NormalityTest));
    uint8_t wrongWidth = 0;
    EXPECT_FALSE(SetScriptSettingSlot(S::TrimPercent, &wrongWidth)) << "a field of another width is refused";
    EXPECT_FALSE(IsScriptSettingConnected(S::TrimPercent));
    // From here on the same keywords as before change the connected variables, which a setting
    // reads and writes in place of its own storage.
    ASSERT_TRUE(Assign(u"NORMALITYTEST", u"SHAPIROFRANCIA"));
    ASSERT_TRUE(AssignNumber(u"BOOTSTRAPLOOPS", 5000));
    ASSERT_TRUE(AssignNumber(u"ALPHA", 0.1));
    EXPECT_EQ(normality, 5);
    EXPECT_EQ(replications, 5000u);
    EXPECT_EQ(alpha, 0.1);
    // The slots hold addresses of locals, so they must be cleared before the test returns or a
    // later store would write to a dead variable. The typed null tells which width is meant.
    SetScriptSettingSlot(S::NormalityTest, static_cast<uint16_t*>(nullptr));
    SetScriptSettingSlot(S::RankBootstrapLoops, static_cast<uint32_t*>(nullptr));
    SetScriptSettingSlot(S::AnovaAlpha, static_cast<double*>(nullptr));
    EXPECT_FALSE(IsScriptSettingConnected(S::NormalityTest));
}

TEST_F(ScriptParameters, UnknownAndUnhandledNamesStoreNothing)
{
    EXPECT_FALSE(SetScriptParameter(0, WideView(u"x"), 0, WideView(u"=x")));
    EXPECT_FALSE(SetScriptParameter(1234, WideView(u"x"), 0, WideView(u"=x")));
    // This name has a code, 8020, but nothing takes its value, so the store answers false just as
    // for the codes 0 and 1234.
    EXPECT_FALSE(Assign(u"IMPORTSQLTABLE", u"table"));
    // The record exists after these refused stores, so its presence does not prove that a
    // parameter was accepted.
    ASSERT_NE(CurrentScriptArguments(), nullptr);
    EXPECT_EQ(Record().Variable1, nullptr);
}

TEST_F(ScriptParameters, ChoiceListsMatchTheBeginningOfTheWord)
{
    struct Case {
        int32_t list;
        std::u16string_view value;
        int32_t number;
    };
    // Further letters after a word do no harm: SHAPIROWILKTEST gives 4 like SHAPIROWILK. What an
    // unmatched word gives depends on the list, for example -1 for unknown in list 4 and 1 for
    // VOLAPUK in list 11. Numbers with no list behind them, 0 and 17, give 0.
    const Case cases[] = {
        {1, u"shapirowilk", 4},   {1, u"SHAPIROWILKTEST", 4}, {1, u"", 0},     {1, u"LILLIEFORS", 0},
        {4, u"LINEAR", 0},        {4, u"unknown", -1},        {6, u"x", 2},    {7, u"NOPE", 0},
        {7, u"x", 2},             {9, u"DIFFERENCES%", 2},     {9, u"RATIO", 1}, {9, u"RATIOS", 3},
        {11, u"ENGLISHX", 1},     {11, u"VOLAPUK", 1},         {11, u"german", 6}, {13, u"100_SURVIVAL", 2},
        {13, u"SURVIVALX", 1},    {13, u"x", 1},               {14, u"LEFT", 1}, {16, u"AGREEMENT", 0},
        {0, u"NONE", 0},          {17, u"NONE", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchParameterChoice(c.list, WideView(c.value)), c.number)
            << c.list << " " << std::string(c.value.begin(), c.value.end());
}

int32_t g_interfaceLanguage = 0;
int32_t g_reportLanguage = 0;
// Stands in for the program's language switch. It leaves both arguments in variables of this file,
// where the test can compare them after the call.
void RecordLanguages(int32_t interfaceLanguage, int32_t reportLanguage)
{
    g_interfaceLanguage = interfaceLanguage;
    g_reportLanguage = reportLanguage;
}

TEST_F(ScriptParameters, ProgramSettings)
{
    // Without the program's services the language and the font are not
    // changed, and the parameter says so.
    EXPECT_FALSE(Assign(u"LANGUAGE", u"GERMAN"));
    EXPECT_FALSE(Assign(u"GRAPHFONT", u"Times"));
    StoredFont font{};
    // Size and weight get recognisable values, so the checks further down can show that a change
    // of font leaves them alone.
    font.points = 9;
    font.weight = 700;
    SetProgramSettingServices({RecordLanguages, &font});
    ASSERT_TRUE(Assign(u"LANGUAGE", u"FRENCH"));
    EXPECT_EQ(g_interfaceLanguage, 5);
    EXPECT_EQ(g_reportLanguage, 5);
    // An unknown language does not keep the French set before it but falls back to 1, and the call
    // still answers true.
    ASSERT_TRUE(Assign(u"LANGUAGE", u"VOLAPUK"));
    EXPECT_EQ(g_interfaceLanguage, 1);

    struct Face {
        std::u16string_view value;
        std::u16string_view face;
        uint8_t pitch;
    };
    // A few short words stand for a full face name and bring their own pitch value. Other names
    // are kept with a capital first letter and the pitch 0, and are cut to 31 characters, as the
    // last row shows. Times New is not the word times, so it stays as written.
    const Face faces[] = {{u"times", u"Times New Roman", 0x10},
                          {u"COURIER", u"Courier New", 0x30},
                          {u"garamond", u"Garamond", 0x10},
                          {u"dejavu sans", u"Dejavu sans", 0},
                          {u"Times New", u"Times New", 0},
                          {u"averyveryverylongfacenamethatgoeson", u"Averyveryverylongfacenamethatgo", 0}};
    for (const Face& f : faces) {
        ASSERT_TRUE(Assign(u"GRAPHFONT", f.value));
        EXPECT_EQ(std::u16string(font.face), f.face);
        EXPECT_EQ(font.pitchAndFamily, f.pitch);
    }
    EXPECT_EQ(font.points, 9) << "only the face and the pitch change";
    EXPECT_EQ(font.weight, 700);

    struct Size {
        double size;
        double scale;
    };
    // 65000 / ((n - 0.99) x 2.5), n held to 6..16.
    const Size sizes[] = {{-10, 2885}, {3, 5189}, {40, 1732}, {6, 5189}, {8, 3708},
                          {10, 2885},  {12, 2361}, {14, 1998}, {16, 1732}};
    // The fraction is dropped: for 8 the divisor is 7.01 x 2.5 = 17.525, and 65000 / 17.525 =
    // 3708.99 gives 3708. Size 3 counts as 6 and 40 as 16, while -10 gives the same scale as 10.
    for (const Size& s : sizes) {
        ASSERT_TRUE(AssignNumber(u"GRAPHFONTSIZE", s.size));
        EXPECT_EQ(ReadScriptSetting(S::GraphFontScale), s.scale) << s.size;
    }
    // Both spellings of the notation keyword reach one setting. YES is tried before NO so that the
    // switch is seen in both positions.
    for (const auto& [keyword, setting] : {std::pair{u"ALLOWEXPNOTATION", S::GraphExponentialNotation},
                                           std::pair{u"ALOWEXPNOTATION", S::GraphExponentialNotation},
                                           std::pair{u"SIDEMARGINS", S::GraphSideMargins},
                                           std::pair{u"DIGITGROUPING", S::GraphDigitGrouping}}) {
        ASSERT_TRUE(Assign(keyword, u"YES"));
        EXPECT_EQ(ReadScriptSetting(setting), 1);
        ASSERT_TRUE(Assign(keyword, u"NO"));
        EXPECT_EQ(ReadScriptSetting(setting), 0);
    }
}

TEST_F(ScriptParameters, TheGridBordersAndTicksAreBitsOfTheDefaultStyleTable)
{
    // Refers to the entry itself, in the table that matches the contrast mode, so the checks read
    // what the parameters wrote.
    uint8_t& entry = DefaultStyleTables[ContrastMode == 1 ? 1 : 0][1];
    const uint8_t saved = entry;
    // The upper four bits are on and the lower four off, so a wrong clearing above and a wrong
    // setting below would both show.
    entry = 0xF0;
    ASSERT_TRUE(Assign(u"DISPLAYGRID", u"YES"));
    ASSERT_TRUE(Assign(u"OUTSIDETICKMARKS", u"YES"));
    EXPECT_EQ(entry, 0xF5);
    ASSERT_TRUE(Assign(u"PLOTAREABORDERXYONLY", u"YES"));
    ASSERT_TRUE(Assign(u"DISPLAYGRID", u"NO"));
    // Grid and tick marks had made 0xF5. The border adds 2 and taking the grid away removes 1,
    // which leaves 4 + 2 below the untouched 0xF0.
    EXPECT_EQ(entry, 0xF6);
    // A scheme number outside 0..3 leaves the table and still answers true.
    ASSERT_TRUE(AssignNumber(u"COLORSCHEME", 9));
    EXPECT_EQ(entry, 0xF6);
    // The table is shared by the whole program, so the saved byte goes back for the tests that
    // follow.
    entry = saved;
}

} // namespace
} // namespace script_parameters_test
