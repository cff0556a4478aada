// The parameters of procedure lines and the dispatch of their keywords:
// which field or remembered setting each name writes and how its value
// text is read.
#include "app/script/script_procedures.h"

#include <gtest/gtest.h>

#include <string>

#include "app/base/number_format.h"
#include "app/framework/script_arguments.h"

namespace script_procedures_test {
namespace {

// The record and the settings are shared state outside the fixture, so each test starts by
// dropping the record, restoring the module's own settings and clearing the targets. TearDown
// frees just the record; settings changed by a test last until the next SetUp.
class ScriptProcedures : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeScriptArguments();
        ResetOwnScriptSettings();
        // Empty targets make every setting fall back to the module's own storage. The tests
        // dereference the pointers from Settings() without a null check and rely on this.
        SetScriptSettingTargets({});
    }
    void TearDown() override { FreeScriptArguments(); }

    // Takes the name and the raw value text, quotes included, as two separate arguments. The
    // result is false when the name is no parameter.
    static bool Set(std::u16string_view name, std::u16string_view value)
    {
        return SetScriptParameter(WideView(name), WideView(value));
    }
    static std::u16string Text(const ScriptText* text)
    {
        if (!text) return u"<none>";
        return std::u16string(text->characters, text->length);
    }
    static const ScriptSettingTargets& Settings() { return GetScriptSettingTargets(); }
};

TEST_F(ScriptProcedures, TheRecordIsAbsentUntilTheFirstParameterAndStartsEmpty)
{
    EXPECT_EQ(CurrentScriptArguments(), nullptr);
    // NORMALITYTEST goes to a setting rather than to a field of the record, yet it brings the
    // record into being. That lets the checks below see the fields at their starting values.
    ASSERT_TRUE(Set(u"NORMALITYTEST", u"NONE"));
    const ScriptArguments* record = CurrentScriptArguments();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->firstVariable, nullptr);
    EXPECT_EQ(record->thirdVariable, nullptr);
    EXPECT_EQ(record->secondFilter, nullptr);
    EXPECT_EQ(record->firstLog, 0);
    EXPECT_EQ(record->testValue, 0.0);
    // The control mean starts as the missing marker while the test value starts as 0, so a mean
    // that was not given differs from a given 0.
    EXPECT_EQ(record->controlMean, kMissingReal);
}

TEST_F(ScriptProcedures, EachTextNameFillsItsSlotWhateverItsCase)
{
    // The pointer to member names the slot that the parameter must fill, so one loop can check
    // synonyms of different slots.
    struct Case {
        const char16_t* name;
        const ScriptText* ScriptArguments::*field;
    };
    // Several names share a slot: TIME, for instance, lands where VARIABLEX does, and ENDPOINT
    // where VARIABLEY does. The "p.FilterY" row shows that the prefix is accepted and case
    // ignored.
    const Case cases[] = {
        {u"VARIABLEX", &ScriptArguments::firstVariable},  {u"variable1", &ScriptArguments::firstVariable},
        {u"Variable", &ScriptArguments::firstVariable},   {u"TIME", &ScriptArguments::firstVariable},
        {u"VARIABLEY", &ScriptArguments::secondVariable}, {u"VARIABLE2", &ScriptArguments::secondVariable},
        {u"ENDPOINT", &ScriptArguments::secondVariable},  {u"VARIABLE3", &ScriptArguments::thirdVariable},
        {u"SUBGROUPS", &ScriptArguments::thirdVariable},  {u"FILTER", &ScriptArguments::firstFilter},
        {u"FILTERX", &ScriptArguments::firstFilter},      {u"FILTER1", &ScriptArguments::firstFilter},
        {u"FILTER2", &ScriptArguments::secondFilter},     {u"p.FilterY", &ScriptArguments::secondFilter},
    };
    for (const Case& c : cases) {
        // The record keeps its texts between calls, so without a fresh one the slots filled by
        // earlier rows would be counted below.
        FreeScriptArguments();
        // The name is part of the value, as in "text of FILTER2", so a text left by another row
        // can't pass for this one.
        const std::u16string value = std::u16string(u"text of ") + c.name;
        ASSERT_TRUE(Set(c.name, value));
        EXPECT_EQ(Text(CurrentScriptArguments()->*c.field), value);
        int given = 0;
        for (auto field : {&ScriptArguments::firstVariable, &ScriptArguments::secondVariable,
                           &ScriptArguments::thirdVariable, &ScriptArguments::firstFilter,
                           &ScriptArguments::secondFilter})
            given += CurrentScriptArguments()->*field != nullptr;
        EXPECT_EQ(given, 1) << "only its own slot";
    }
}

TEST_F(ScriptProcedures, AValueLosesOnePairOfQuotesAndIsCutTo263Characters)
{
    ASSERT_TRUE(Set(u"FILTER", u"\"AGE > 30\""));
    EXPECT_EQ(Text(CurrentScriptArguments()->firstFilter), u"AGE > 30");
    // Just the outer pair goes: the single quotes are removed and the double quotes inside them
    // stay part of the text.
    ASSERT_TRUE(Set(u"VARIABLE", u"'\"x\"'"));
    EXPECT_EQ(Text(CurrentScriptArguments()->firstVariable), u"\"x\"");
    const std::u16string long263(263, u'a');
    ASSERT_TRUE(Set(u"VARIABLE", long263));
    EXPECT_EQ(Text(CurrentScriptArguments()->firstVariable), long263);
    // 266 characters go in and the last three, "bcd", are dropped; the call still succeeds.
    ASSERT_TRUE(Set(u"VARIABLE", long263 + u"bcd"));
    EXPECT_EQ(Text(CurrentScriptArguments()->firstVariable), long263);
}

TEST_F(ScriptProcedures, BooleansAreTheWordsOrTheNumberOne)
{
    struct Case {
        const char16_t* value;
        uint8_t flag;
    };
    // A number counts as true when it equals 1, not when it is merely nonzero: "1.0" gives 1,
    // while "2" and "-1" give 0. Unknown words and the empty text give 0 as well.
    const Case cases[] = {{u"YES", 1}, {u"yes", 1}, {u"True", 1}, {u"1", 1}, {u"1.0", 1}, {u"\"YES\"", 1},
                          {u"NO", 0},  {u"false", 0}, {u"0", 0}, {u"2", 0},  {u"-1", 0}, {u"maybe", 0}, {u"", 0}};
    for (const Case& c : cases) {
        for (const char16_t* name : {u"LOG", u"LOGTRANSFORMATION", u"LOGX", u"LOGTRANSFORMATIONX"}) {
            // The flag is raised first, so an expected 0 proves that the value was written and not
            // just left over.
            ASSERT_TRUE(Set(name, u"YES"));
            ASSERT_TRUE(Set(name, c.value));
            EXPECT_EQ(CurrentScriptArguments()->firstLog, c.flag);
        }
        ASSERT_TRUE(Set(u"LOGY", c.value));
        EXPECT_EQ(CurrentScriptArguments()->secondLog, c.flag);
        ASSERT_TRUE(Set(u"COMPLETECASESONLY", c.value));
        EXPECT_EQ(CurrentScriptArguments()->paired, c.flag);
        ASSERT_TRUE(Set(u"FIRSTMINUSSECOND", c.value));
        EXPECT_EQ(CurrentScriptArguments()->firstMinusSecond, c.flag);
        // Responsiveness remembers both flags as settings.
        EXPECT_EQ(*Settings().responsivenessPaired, c.flag);
        EXPECT_EQ(*Settings().responsivenessFirstMinusSecond, c.flag);
        // PAIRED writes the same setting as COMPLETECASESONLY. The opposite word is used so that
        // the change is visible: after "YES" the setting is 1, and PAIRED with "NO" turns it to 0.
        ASSERT_TRUE(Set(u"PAIRED", c.flag ? u"NO" : u"YES"));
        EXPECT_EQ(*Settings().responsivenessPaired, c.flag ? 0 : 1);
    }
}

TEST_F(ScriptProcedures, TheTestValueAndControlMeanAreReals)
{
    ASSERT_TRUE(Set(u"TESTVALUE", u"-2.5e1"));
    EXPECT_EQ(CurrentScriptArguments()->testValue, -25.0);
    ASSERT_TRUE(Set(u"CTRL_MEAN", u"-3"));
    EXPECT_EQ(CurrentScriptArguments()->controlMean, -3.0);
    // The unreadable text replaces the -25 stored above with 0; it does not leave the earlier
    // value standing.
    ASSERT_TRUE(Set(u"TESTVALUE", u"abc"));
    EXPECT_EQ(CurrentScriptArguments()->testValue, 0.0) << "a text that is no number reads as 0";
}

TEST_F(ScriptProcedures, ChoiceWordsMatchWholeAndElseGiveTheFallback)
{
    struct Case {
        const char16_t* name;
        const char16_t* value;
        uint32_t expected;
    };
    // The fallback depends on the name: 0 for NORMALITYTEST and RANKCOEFFICIENTS, but 2, the same
    // as AUTO, for EQUALVARIANCE. The order of rows matters, as settings carry over: SOMETIMES
    // follows BOTH, so the 3 must really change to 2. Blanks around a word are ignored.
    const Case cases[] = {
        {u"NORMALITYTEST", u"NONE", 0},           {u"NORMALITYTEST", u"chisquared", 1},
        {u"NORMALITYTEST", u"KOLMOGOROVSMIRNOV", 2}, {u"NORMALITYTEST", u"DAGOSTINOPEARSON", 3},
        {u"NORMALITYTEST", u"ShapiroWilk", 4},    {u"NORMALITYTEST", u"SHAPIROFRANCIA", 5},
        {u"NORMALITYTEST", u"LILLIEFORS", 0},     {u"EQUALVARIANCE", u"NO", 0},
        {u"EQUALVARIANCE", u"YES", 1},            {u"EQUALVARIANCE", u"AUTO", 2},
        {u"EQUALVARIANCE", u"BOTH", 3},           {u"EQUALVARIANCE", u"SOMETIMES", 2},
        {u"RANKCOEFFICIENTS", u"SPEARMAN", 1},    {u"RANKCOEFFICIENTS", u"KENDALL", 2},
        {u"RANKCOEFFICIENTS", u"BOTH", 3},        {u"RANKCOEFFICIENTS", u"PEARSON", 0},
        // A word that only begins with one of them is another word.
        {u"EQUALVARIANCE", u"NOPE", 2},           {u"EQUALVARIANCE", u"NONE", 2},
        {u"EQUALVARIANCE", u" both ", 3},         {u"NORMALITYTEST", u"SHAPIROWILKS", 0},
        {u"RANKCOEFFICIENTS", u"BOTHWAYS", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Set(c.name, c.value));
        const std::u16string name = c.name;
        // Each name has its own setting; EQUALVARIANCE is kept in the t-test variant.
        const uint32_t got = name == u"NORMALITYTEST" ? *Settings().normalityTest
                             : name == u"EQUALVARIANCE" ? *Settings().tTestVariant
                                                        : *Settings().rankCoefficients;
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(ScriptProcedures, TheTrimmingPercentageSwitchesTheTrimmedMeanOnlyStrictlyInsideTheRange)
{
    struct Case {
        const char16_t* value;
        uint32_t percent;
        uint8_t on;
    };
    // Integers are rounded as value + 0.4999 truncated.
    const Case cases[] = {{u"10", 10, 1}, {u"0", 0, 0}, {u"99", 99, 1}, {u"100", 100, 0},
                          {u"2.5", 2, 1}, {u"2.5001", 3, 1}, {u"abc", 0, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Set(u"TRIMMEDMEANPERCENTAGE", c.value));
        EXPECT_EQ(*Settings().trimPercent, c.percent);
        EXPECT_EQ(*Settings().trimmedMeanOn, c.on);
    }
    // The last row left the percentage at 0 and the trimmed mean off. The flag's own parameter
    // turns it on regardless of the percentage.
    ASSERT_TRUE(Set(u"TRIMMEDMEAN", u"YES"));
    EXPECT_EQ(*Settings().trimmedMeanOn, 1);
    ASSERT_TRUE(Set(u"GEOMETRICMEAN", u"YES"));
    ASSERT_TRUE(Set(u"HARMONICMEAN", u"1"));
    EXPECT_EQ(*Settings().geometricMeanOn, 1);
    EXPECT_EQ(*Settings().harmonicMeanOn, 1);
    EXPECT_EQ(*Settings().trimPercent, 0u) << "the flags leave the percentage alone";
}

TEST_F(ScriptProcedures, OutlierParametersAddBitsAndNeverClearOne)
{
    // 16 is the value after a reset, so the sums below depend on SetUp having restored the
    // settings.
    EXPECT_EQ(*Settings().outlierMethods, 16u);
    ASSERT_TRUE(Set(u"GRUBBS", u"RIGHT"));
    EXPECT_EQ(*Settings().outlierMethods, 16u | 4u);
    // The words of GRUBBS add to each other instead of replacing the last choice: 16 + 4 from
    // RIGHT becomes 21 here.
    ASSERT_TRUE(Set(u"GRUBBS", u"NO"));
    EXPECT_EQ(*Settings().outlierMethods, 16u | 4u | 1u);
    // For these two parameters NO adds nothing, so the word stays at 21.
    ASSERT_TRUE(Set(u"OUTLIERSTUKEY", u"NO"));
    ASSERT_TRUE(Set(u"GENERALIZEDESDTEST", u"NO"));
    EXPECT_EQ(*Settings().outlierMethods, 16u | 4u | 1u);
    // These two lines add 8 and 32 to the 21, which makes 61; the earlier bits are still there.
    ASSERT_TRUE(Set(u"GENERALIZEDESDTEST", u"YES"));
    ASSERT_TRUE(Set(u"GRUBBS", u"DOUBLE"));
    EXPECT_EQ(*Settings().outlierMethods, 16u | 8u | 4u | 1u | 32u);
    ASSERT_TRUE(Set(u"GRUBBSALPHA", u"3"));
    ASSERT_TRUE(Set(u"MAXOUTLIERS", u"4"));
    EXPECT_EQ(*Settings().outlierLevelIndex, 3u);
    EXPECT_EQ(*Settings().maxOutliers, 4u);
}

TEST_F(ScriptProcedures, TheBootstrapParametersSetEveryProceduresPair)
{
    ASSERT_TRUE(Set(u"BOOTSTRAPLOOPS", u"2000"));
    ASSERT_TRUE(Set(u"RANDOMNRSEED", u"0"));
    // In each pair the loops come first and the seed second. One parameter line has to reach all
    // three pairs as well as the separate ROC fields, and a seed of 0 is stored like any other.
    for (const uint32_t* pair : {Settings().rankBootstrap, Settings().referenceBootstrap,
                                 Settings().responsivenessBootstrap}) {
        EXPECT_EQ(pair[0], 2000u);
        EXPECT_EQ(pair[1], 0u);
    }
    EXPECT_EQ(*Settings().rocReplications, 2000);
    EXPECT_EQ(*Settings().rocSeed, 0);
    ASSERT_TRUE(Set(u"CVFROMDUPLICATES", u"2"));
    EXPECT_EQ(*Settings().cvDuplicatesMethod, 2);
}

TEST_F(ScriptProcedures, SettingsGoWhereTheProgramPointsThem)
{
    uint16_t normality = 3;
    uint32_t percent = 10;
    uint8_t trimmed = 0;
    // Value initialization leaves the other pointers null, and a null target means the module's
    // own setting. Without the braces they would be indeterminate.
    ScriptSettingTargets targets{};
    targets.normalityTest = &normality;
    targets.trimPercent = &percent;
    targets.trimmedMeanOn = &trimmed;
    SetScriptSettingTargets(targets);
    ASSERT_TRUE(Set(u"NORMALITYTEST", u"SHAPIROWILK"));
    ASSERT_TRUE(Set(u"TRIMMEDMEANPERCENTAGE", u"20"));
    ASSERT_TRUE(Set(u"HARMONICMEAN", u"YES"));
    EXPECT_EQ(normality, 4);
    EXPECT_EQ(percent, 20u);
    // TRIMMEDMEANPERCENTAGE writes two targets: 20 lies inside the range, so it also switches the
    // flag from 0 to 1.
    EXPECT_EQ(trimmed, 1);
    EXPECT_EQ(*Settings().harmonicMeanOn, 1) << "a target not given keeps the module's own";
    // The targets point at locals of this test and TearDown doesn't clear them, so they must be
    // released before the locals go out of scope.
    SetScriptSettingTargets({});
}

TEST_F(ScriptProcedures, AnUnknownNameStoresNothing)
{
    EXPECT_FALSE(Set(u"VARIABLES3X", u"a"));
    EXPECT_FALSE(Set(u"BA_X_AXIS", u"AVERAGE"));
    // The record is read here although both calls were refused: a refused name still leaves a
    // record, with its slots empty.
    EXPECT_EQ(CurrentScriptArguments()->firstVariable, nullptr);
    EXPECT_EQ(CurrentScriptArguments()->thirdVariable, nullptr);
}

// A run entry is a plain function and can't carry state, so what it saw is passed to the test
// through these globals.
int g_runs = 0;
bool g_fromScript = false;
std::u16string g_variableSeen;
// Notes what a procedure would find while it runs. The text is copied, as the record may be freed
// later, and the record itself is null when no parameter has been set.
void FakeEntry(bool fromScript)
{
    ++g_runs;
    g_fromScript = fromScript;
    const ScriptArguments* record = CurrentScriptArguments();
    g_variableSeen = record && record->firstVariable
                         ? std::u16string(record->firstVariable->characters, record->firstVariable->length)
                         : u"<none>";
}

TEST_F(ScriptProcedures, TheDispatcherRunsTheEntryFromScriptAndKeepsTheParameters)
{
    // The globals are not part of the fixture, so the count has to be cleared here for the totals
    // below to hold.
    g_runs = 0;
    // The name is filed in lower case and called in three spellings below; case plays no part in
    // the match.
    ASSERT_TRUE(RegisterScriptProcedure("test-procedure", FakeEntry));
    EXPECT_EQ(DispatchScriptProcedure(WideView(u"TEST-PROCEDURE")), ScriptDispatchResult::kRan);
    EXPECT_EQ(g_variableSeen, u"<none>") << "no parameter yet: no record";
    EXPECT_EQ(CurrentScriptArguments(), nullptr);
    ASSERT_TRUE(Set(u"VARIABLE", u"Weight"));
    EXPECT_EQ(DispatchScriptProcedure(WideView(u"Test-Procedure")), ScriptDispatchResult::kRan);
    EXPECT_TRUE(g_fromScript);
    EXPECT_EQ(g_variableSeen, u"Weight");
    EXPECT_EQ(DispatchScriptProcedure(WideView(u"test-procedure")), ScriptDispatchResult::kRan);
    EXPECT_EQ(g_variableSeen, u"Weight") << "a parameter holds for later lines";
    EXPECT_EQ(g_runs, 3);
    // Filing null under the same name, again in another case, replaces the entry. The keyword
    // stays known, so the result is kNotAvailable rather than kUnknownKeyword, and FakeEntry is
    // not left filed for other tests.
    ASSERT_TRUE(RegisterScriptProcedure("TEST-PROCEDURE", nullptr));
    EXPECT_EQ(DispatchScriptProcedure(WideView(u"TEST-PROCEDURE")), ScriptDispatchResult::kNotAvailable);
    EXPECT_EQ(g_runs, 3);
}

TEST_F(ScriptProcedures, TheLanguagesKeywordsAreKnownBeforeTheirProceduresAreFiled)
{
    // None of these is registered in this test; being a keyword doesn't depend on having an entry
    // to run.
    for (const char16_t* keyword : {u"SUMMARYSTATS", u"ONESAMPLE-T-TEST", u"OUTLIERS", u"CORRELATION",
                                    u"RANKCORRELATION", u"CONCORDANCE", u"CVFROMDUPLICATES", u"SIGNEDRANKSUMTEST",
                                    u"RESPONSIVENESS", u"T-TEST", u"PAIRED-T-TEST", u"MANN-WHITNEY", u"WILCOXON",
                                    u"F-TEST", u"HISTOGRAM", u"CUMULATIVE", u"BLAND-ALTMAN"})
        EXPECT_TRUE(IsScriptProcedureKeyword(WideView(keyword)));
    EXPECT_FALSE(IsScriptProcedureKeyword(WideView(u"DEMING")));
    EXPECT_EQ(DispatchScriptProcedure(WideView(u"DEMING")), ScriptDispatchResult::kUnknownKeyword);
    // An empty keyword is refused even with a valid entry.
    EXPECT_FALSE(RegisterScriptProcedure("", FakeEntry));
}

} // namespace
} // namespace script_procedures_test
