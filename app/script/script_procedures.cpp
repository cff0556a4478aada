#include "app/script/script_procedures.h"

#include "app/base/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// This module's own copies of the remembered settings, holding the
// options' defaults, for a program (or a test) that has not pointed the
// parameters elsewhere.
struct OwnSettings
{
    uint16_t normalityTest = 3;
    uint32_t tTestVariant = 0;
    uint8_t trimmedMeanOn = 0;
    uint32_t trimPercent = 10;
    uint8_t geometricMeanOn = 0;
    uint8_t harmonicMeanOn = 0;
    uint32_t outlierMethods = 16;
    uint32_t outlierLevelIndex = 1;
    uint32_t maxOutliers = 10;
    uint16_t rankCoefficients = 1;
    uint32_t rankBootstrap[2] = {500, 978};
    uint32_t referenceBootstrap[2] = {10000, 978};
    uint32_t responsivenessBootstrap[2] = {1000, 978};
    uint8_t responsivenessPaired = 1;
    uint8_t responsivenessFirstMinusSecond = 0;
    int32_t rocReplications = 1000;
    int32_t rocSeed = 978;
    uint8_t cvDuplicatesMethod = 1;
};
OwnSettings g_own;

ScriptSettingTargets OwnTargets()
{
    ScriptSettingTargets t{};
    t.normalityTest = &g_own.normalityTest;
    t.tTestVariant = &g_own.tTestVariant;
    t.trimmedMeanOn = &g_own.trimmedMeanOn;
    t.trimPercent = &g_own.trimPercent;
    t.geometricMeanOn = &g_own.geometricMeanOn;
    t.harmonicMeanOn = &g_own.harmonicMeanOn;
    t.outlierMethods = &g_own.outlierMethods;
    t.outlierLevelIndex = &g_own.outlierLevelIndex;
    t.maxOutliers = &g_own.maxOutliers;
    t.rankCoefficients = &g_own.rankCoefficients;
    t.rankBootstrap = g_own.rankBootstrap;
    t.referenceBootstrap = g_own.referenceBootstrap;
    t.responsivenessBootstrap = g_own.responsivenessBootstrap;
    t.responsivenessPaired = &g_own.responsivenessPaired;
    t.responsivenessFirstMinusSecond = &g_own.responsivenessFirstMinusSecond;
    t.rocReplications = &g_own.rocReplications;
    t.rocSeed = &g_own.rocSeed;
    t.cvDuplicatesMethod = &g_own.cvDuplicatesMethod;
    return t;
}
ScriptSettingTargets g_targets = OwnTargets();

// An ASCII upper-case copy; any other unit stays as it is, so that it
// matches no word.
std::u16string Upper(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return out;
}

std::u16string_view Trimmed(std::u16string_view v)
{
    while (!v.empty() && (v.front() == u' ' || v.front() == u'\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == u' ' || v.back() == u'\t')) v.remove_suffix(1);
    return v;
}

// One pair of matching quotes around a text of two or more characters.
std::u16string_view Unquoted(std::u16string_view v)
{
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The value text as a number in the C form (the script's numbers do not
// follow the locale); a text that is no number is 0.
double ReadReal(std::u16string_view text)
{
    const std::u16string_view trimmed = Trimmed(text);
    if (trimmed.empty() || trimmed.size() > 64) return 0.0;
    std::string narrow;
    for (char16_t c : trimmed) {
        if (c > 0x7F) return 0.0;
        narrow += static_cast<char>(c);
    }
    const char* first = narrow.data();
    const char* last = narrow.data() + narrow.size();
    if (*first == '+') ++first;
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(first, last, parsed);
    if (error != std::errc() || end != last || !std::isfinite(parsed)) return 0.0;
    return parsed;
}

// Rounded as the language rounds its integer parameters, kept within 32
// bits so that no huge number wraps into a small one.
int64_t ReadInteger(std::u16string_view text)
{
    double rounded = std::trunc(ReadReal(text) + 0.4999);
    if (rounded > 2147483647.0) rounded = 2147483647.0;
    if (rounded < -2147483648.0) rounded = -2147483648.0;
    return static_cast<int64_t>(rounded);
}

bool ReadBoolean(std::u16string_view text)
{
    const std::u16string word = Upper(Trimmed(Unquoted(Trimmed(text))));
    if (word == u"YES" || word == u"1" || word == u"TRUE") return true;
    if (word == u"NO" || word == u"0" || word == u"FALSE") return false;
    return std::fabs(ReadReal(word) - 1.0) <= 1e-12;
}

struct Choice
{
    const char16_t* word;
    int32_t number;
};
// The word whole, compared in upper case: any other text (a longer word
// that begins with one of them too) is the fallback.
template <size_t N>
int32_t ReadChoice(std::u16string_view text, const Choice (&words)[N], int32_t fallback)
{
    const std::u16string upper = Upper(Trimmed(text));
    for (const Choice& choice : words)
        if (upper == choice.word) return choice.number;
    return fallback;
}

constexpr Choice kNormalityTests[] = {{u"NONE", 0},        {u"CHISQUARED", 1},  {u"KOLMOGOROVSMIRNOV", 2},
                                      {u"DAGOSTINOPEARSON", 3}, {u"SHAPIROWILK", 4}, {u"SHAPIROFRANCIA", 5}};
constexpr Choice kRankCoefficients[] = {{u"SPEARMAN", 1}, {u"KENDALL", 2}, {u"BOTH", 3}};
constexpr Choice kEqualVariance[] = {{u"YES", 1}, {u"NO", 0}, {u"AUTO", 2}, {u"BOTH", 3}};
constexpr Choice kGrubbs[] = {{u"LEFT", 1}, {u"RIGHT", 2}, {u"DOUBLE", 3}, {u"NO", 0}};

uint32_t Unsigned(int64_t value) { return value < 0 ? 0u : static_cast<uint32_t>(value); }

bool SetText(const ScriptText* ScriptArguments::*field, std::u16string_view value)
{
    return SetScriptArgumentText(field, value.data(), static_cast<uint32_t>(value.size()));
}

bool SetBootstrap(size_t index, int64_t value)
{
    const uint32_t count = Unsigned(value);
    g_targets.rankBootstrap[index] = count;
    g_targets.referenceBootstrap[index] = count;
    g_targets.responsivenessBootstrap[index] = count;
    *(index == 0 ? g_targets.rocReplications : g_targets.rocSeed) = static_cast<int32_t>(count);
    return true;
}

// Stores the parameter; or, when probe is set, stores nothing and tells
// whether the name is one a store would take, so that the two never differ
// in the names they know.
bool Apply(const std::u16string& name, std::u16string_view value, bool probe = false)
{
    using A = ScriptArguments;
    bool known = false;
    auto is = [&name, &known, probe](std::initializer_list<const char16_t*> names) {
        for (const char16_t* n : names)
            if (name == n) {
                known = true;
                return !probe;
            }
        return false;
    };
    ScriptArguments* record = probe ? nullptr : EnsureScriptArguments();
    // The line's own texts, flags and numbers.
    if (is({u"VARIABLEX", u"VARIABLE1", u"VARIABLE", u"TIME"})) return SetText(&A::firstVariable, value);
    if (is({u"VARIABLEY", u"VARIABLE2", u"ENDPOINT"})) return SetText(&A::secondVariable, value);
    if (is({u"VARIABLE3", u"SUBGROUPS"})) return SetText(&A::thirdVariable, value);
    if (is({u"FILTER", u"FILTERX", u"FILTER1"})) return SetText(&A::firstFilter, value);
    if (is({u"FILTER2", u"FILTERY"})) return SetText(&A::secondFilter, value);
    if (is({u"LOGX", u"LOGTRANSFORMATIONX", u"LOG", u"LOGTRANSFORMATION"})) {
        record->firstLog = ReadBoolean(value);
        return true;
    }
    if (is({u"LOGY", u"LOGTRANSFORMATIONY"})) {
        record->secondLog = ReadBoolean(value);
        return true;
    }
    // Responsiveness keeps both as remembered settings; the line keeps
    // them too, for the procedures that read the line's flags.
    if (is({u"PAIRED", u"COMPLETECASESONLY"})) {
        record->paired = ReadBoolean(value);
        *g_targets.responsivenessPaired = record->paired;
        return true;
    }
    if (is({u"FIRSTMINUSSECOND"})) {
        record->firstMinusSecond = ReadBoolean(value);
        *g_targets.responsivenessFirstMinusSecond = record->firstMinusSecond;
        return true;
    }
    if (is({u"TESTVALUE"})) {
        record->testValue = ReadReal(value);
        return true;
    }
    if (is({u"CTRL_MEAN"})) {
        record->controlMean = ReadReal(value);
        return true;
    }

    // Remembered settings, written where the options keep them.
    const ScriptSettingTargets& t = g_targets;
    if (is({u"NORMALITYTEST"})) {
        *t.normalityTest = static_cast<uint16_t>(ReadChoice(value, kNormalityTests, 0));
        return true;
    }
    if (is({u"EQUALVARIANCE"})) {
        *t.tTestVariant = static_cast<uint32_t>(ReadChoice(value, kEqualVariance, 2));
        return true;
    }
    if (is({u"TRIMMEDMEANPERCENTAGE"})) {
        const int64_t percent = ReadInteger(value);
        *t.trimPercent = static_cast<uint32_t>(percent);
        *t.trimmedMeanOn = percent > 0 && percent < 100 ? 1 : 0;
        return true;
    }
    if (is({u"TRIMMEDMEAN"})) {
        *t.trimmedMeanOn = ReadBoolean(value);
        return true;
    }
    if (is({u"HARMONICMEAN"})) {
        *t.harmonicMeanOn = ReadBoolean(value);
        return true;
    }
    if (is({u"GEOMETRICMEAN"})) {
        *t.geometricMeanOn = ReadBoolean(value);
        return true;
    }
    if (is({u"GRUBBS"})) {
        *t.outlierMethods |= 1u << ReadChoice(value, kGrubbs, 0);
        return true;
    }
    if (is({u"GRUBBSALPHA"})) {
        *t.outlierLevelIndex = static_cast<uint32_t>(ReadInteger(value));
        return true;
    }
    if (is({u"GENERALIZEDESDTEST"})) {
        if (ReadBoolean(value)) *t.outlierMethods |= 32u;
        return true;
    }
    if (is({u"MAXOUTLIERS"})) {
        *t.maxOutliers = static_cast<uint32_t>(ReadInteger(value));
        return true;
    }
    if (is({u"OUTLIERSTUKEY"})) {
        if (ReadBoolean(value)) *t.outlierMethods |= 16u;
        return true;
    }
    if (is({u"RANKCOEFFICIENTS"})) {
        *t.rankCoefficients = static_cast<uint16_t>(ReadChoice(value, kRankCoefficients, 0));
        return true;
    }
    if (is({u"BOOTSTRAPLOOPS"})) return SetBootstrap(0, ReadInteger(value));
    if (is({u"RANDOMNRSEED"})) return SetBootstrap(1, ReadInteger(value));
    if (is({u"CVFROMDUPLICATES"})) {
        *t.cvDuplicatesMethod = static_cast<uint8_t>(ReadInteger(value));
        return true;
    }
    return probe && known;
}

// The keyword table: the language's procedure keywords, each empty until
// its module files its run entry, and the keywords tests add.
struct KeywordEntry
{
    std::u16string keyword;
    ScriptProcedureEntry entry;
};
constexpr const char* kLanguageKeywords[] = {
    "SUMMARYSTATS",  "ONESAMPLE-T-TEST", "OUTLIERS",          "CORRELATION",    "RANKCORRELATION", "CONCORDANCE",
    "CVFROMDUPLICATES", "SIGNEDRANKSUMTEST", "RESPONSIVENESS", "T-TEST",         "PAIRED-T-TEST",   "MANN-WHITNEY",
    "WILCOXON",      "F-TEST",           "HISTOGRAM",         "CUMULATIVE",     "BLAND-ALTMAN",
};
constexpr size_t kKeywordTableLimit = 256;

std::vector<KeywordEntry>& Keywords()
{
    static std::vector<KeywordEntry> table = [] {
        std::vector<KeywordEntry> t;
        for (const char* keyword : kLanguageKeywords)
            t.push_back({std::u16string(keyword, keyword + std::strlen(keyword)), nullptr});
        return t;
    }();
    return table;
}

KeywordEntry* FindKeyword(const std::u16string& upper)
{
    for (KeywordEntry& entry : Keywords())
        if (entry.keyword == upper) return &entry;
    return nullptr;
}

} // namespace

void SetScriptSettingTargets(const ScriptSettingTargets& targets)
{
    const ScriptSettingTargets own = OwnTargets();
    auto pick = [](auto* given, auto* fallback) { return given ? given : fallback; };
    g_targets.normalityTest = pick(targets.normalityTest, own.normalityTest);
    g_targets.tTestVariant = pick(targets.tTestVariant, own.tTestVariant);
    g_targets.trimmedMeanOn = pick(targets.trimmedMeanOn, own.trimmedMeanOn);
    g_targets.trimPercent = pick(targets.trimPercent, own.trimPercent);
    g_targets.geometricMeanOn = pick(targets.geometricMeanOn, own.geometricMeanOn);
    g_targets.harmonicMeanOn = pick(targets.harmonicMeanOn, own.harmonicMeanOn);
    g_targets.outlierMethods = pick(targets.outlierMethods, own.outlierMethods);
    g_targets.outlierLevelIndex = pick(targets.outlierLevelIndex, own.outlierLevelIndex);
    g_targets.maxOutliers = pick(targets.maxOutliers, own.maxOutliers);
    g_targets.rankCoefficients = pick(targets.rankCoefficients, own.rankCoefficients);
    g_targets.rankBootstrap = pick(targets.rankBootstrap, own.rankBootstrap);
    g_targets.referenceBootstrap = pick(targets.referenceBootstrap, own.referenceBootstrap);
    g_targets.responsivenessBootstrap = pick(targets.responsivenessBootstrap, own.responsivenessBootstrap);
    g_targets.responsivenessPaired = pick(targets.responsivenessPaired, own.responsivenessPaired);
    g_targets.responsivenessFirstMinusSecond =
        pick(targets.responsivenessFirstMinusSecond, own.responsivenessFirstMinusSecond);
    g_targets.rocReplications = pick(targets.rocReplications, own.rocReplications);
    g_targets.rocSeed = pick(targets.rocSeed, own.rocSeed);
    g_targets.cvDuplicatesMethod = pick(targets.cvDuplicatesMethod, own.cvDuplicatesMethod);
}

const ScriptSettingTargets& GetScriptSettingTargets() { return g_targets; }

void ResetOwnScriptSettings() { g_own = OwnSettings{}; }

bool IsScriptParameterName(WideView name)
{
    const std::u16string upper = Upper(name.view());
    if (!upper.starts_with(u"P.")) return false;
    return Apply(upper.substr(2), std::u16string_view(), true);
}

bool SetScriptParameter(WideView name, WideView value)
{
    std::u16string keyword = Upper(Trimmed(name.view()));
    if (keyword.starts_with(u"P.")) keyword.erase(0, 2);
    // The value as the script gave it, within a text's 263 characters.
    std::u16string_view text = value.view();
    if (text.size() > kNameLength) text = text.substr(0, kNameLength);
    text = Unquoted(text);
    if (!EnsureScriptArguments()) return false;
    return Apply(keyword, text);
}

bool RegisterScriptProcedure(const char* keyword, ScriptProcedureEntry entry)
{
    if (!keyword || !*keyword) return false;
    std::u16string upper;
    for (const char* c = keyword; *c; ++c)
        upper += static_cast<char16_t>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
    if (KeywordEntry* found = FindKeyword(upper)) {
        found->entry = entry;
        return true;
    }
    if (Keywords().size() >= kKeywordTableLimit) return false;
    Keywords().push_back({upper, entry});
    return true;
}

bool IsScriptProcedureKeyword(WideView keyword)
{
    return FindKeyword(Upper(Trimmed(keyword.view()))) != nullptr;
}

ScriptDispatchResult DispatchScriptProcedure(WideView keyword)
{
    const KeywordEntry* found = FindKeyword(Upper(Trimmed(Unquoted(Trimmed(keyword.view())))));
    if (!found) return ScriptDispatchResult::kUnknownKeyword;
    if (!found->entry) return ScriptDispatchResult::kNotAvailable;
    found->entry(true);
    return ScriptDispatchResult::kRan;
}
