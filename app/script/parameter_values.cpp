#include "app/script/parameter_values.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "app/graphs/colour_schemes.h"
#include "app/script/script_parameters.h"

namespace {

struct ChoiceWord {
    std::u16string_view word;
    int32_t number;
};
struct ChoiceList {
    const ChoiceWord* words;
    size_t count;
    int32_t fallback;
};

// The lists in matching order: the first word the value begins with wins.
constexpr ChoiceWord kNormality[] = {{u"NONE", 0},           {u"CHISQUARED", 1},  {u"KOLMOGOROVSMIRNOV", 2},
                                     {u"DAGOSTINOPEARSON", 3}, {u"SHAPIROWILK", 4}, {u"SHAPIROFRANCIA", 5}};
constexpr ChoiceWord kRankCoefficients[] = {{u"SPEARMAN", 1}, {u"KENDALL", 2}, {u"BOTH", 3}};
constexpr ChoiceWord kRegressionModel[] = {
    {u"LINEAR", 2}, {u"LOGX", 3}, {u"LOGY", 4}, {u"LOGLOG", 5}, {u"QUADRATIC", 1}};
constexpr ChoiceWord kKappaWeights[] = {{u"NONE", -1}, {u"QUADRATIC", 1}, {u"LINEAR", 0}};
constexpr ChoiceWord kFrequencyChart[] = {
    {u"NONE", 0}, {u"SIMPLE", 1}, {u"CLUSTERED", 2}, {u"STACKED", 3}, {u"100%STACKED", 4}};
constexpr ChoiceWord kPostHoc[] = {{u"SNK", 0}, {u"TUKEYKRAMER", 1}, {u"SCHEFFE", 2}};
constexpr ChoiceWord kEqualVariance[] = {{u"YES", 1}, {u"NO", 0}, {u"AUTO", 2}, {u"BOTH", 3}};
constexpr ChoiceWord kBlandAltmanAxis[] = {{u"AVERAGE", 0}, {u"METHOD1", 1}, {u"METHOD2", 2}, {u"GEOMETRICMEAN", 3}};
constexpr ChoiceWord kBlandAltmanMethod[] = {{u"DIFFERENCES%", 2}, {u"DIFFERENCES", 1}, {u"RATIOS", 3}};
constexpr ChoiceWord kRocMethod[] = {{u"DELONG", 1}, {u"HANLEY", 0}};
constexpr ChoiceWord kLanguage[] = {{u"ENGLISH", 1},  {u"CHINESE_SIM", 2}, {u"CHINESE_TRAD", 3}, {u"DUTCH", 4},
                                    {u"FRENCH", 5},   {u"GERMAN", 6},      {u"ITALIAN", 7},      {u"JAPANESE", 8},
                                    {u"KOREAN", 9},   {u"POLISH", 10},     {u"PORTUGUESE", 11},  {u"RUSSIAN", 12},
                                    {u"SPANISH", 13}, {u"ARABIC", 14}};
constexpr ChoiceWord kSelectMethod[] = {{u"ENTER", 0}, {u"FORWARD", 1}, {u"BACKWARD", 2}, {u"STEPWISE", 3}};
constexpr ChoiceWord kSurvivalGraph[] = {{u"NONE", 0}, {u"SURVIVAL", 1}, {u"100_SURVIVAL", 2}};
constexpr ChoiceWord kGrubbs[] = {{u"LEFT", 1}, {u"RIGHT", 2}, {u"DOUBLE", 3}, {u"NO", 0}};
constexpr ChoiceWord kIccModel[] = {{u"RANDOM", 1}, {u"FIXED", 0}};
constexpr ChoiceWord kIccType[] = {{u"CONSISTENCY", 1}, {u"AGREEMENT", 0}};

template <size_t N>
constexpr ChoiceList List(const ChoiceWord (&words)[N], int32_t fallback)
{
    return {words, N, fallback};
}
// Lists 1 to 16.
constexpr ChoiceList kLists[kParameterChoiceLists] = {
    List(kNormality, 0),       List(kRankCoefficients, 0), List(kRegressionModel, 0), List(kKappaWeights, -1),
    List(kFrequencyChart, 0),  List(kPostHoc, 2),          List(kEqualVariance, 2),   List(kBlandAltmanAxis, 0),
    List(kBlandAltmanMethod, 1), List(kRocMethod, 1),      List(kLanguage, 1),        List(kSelectMethod, 0),
    List(kSurvivalGraph, 1),   List(kGrubbs, 0),           List(kIccModel, 0),        List(kIccType, 0),
};
constexpr int32_t kLanguageList = 11;

ProgramSettingServices g_services{};

std::u16string Upper(std::u16string_view text)
{
    std::u16string out(text.substr(0, std::min<size_t>(text.size(), 263)));
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return out;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view upperWord)
{
    return Upper(a) == upperWord;
}

// The default element style table in use, whose entry 1 holds the grid,
// XY-border and outside-tick bits.
uint8_t* DefaultStyleTable() { return DefaultStyleTables[ContrastMode == 1 ? 1 : 0]; }

void SetStyleBit(int bit, bool on)
{
    uint8_t& entry = DefaultStyleTable()[1];
    entry = static_cast<uint8_t>(on ? entry | (1u << bit) : entry & ~(1u << bit));
}

// The graph font's face: a known short name gives its face and pitch;
// any other text is taken as it is, cut to 31 characters, its first
// character in upper case.
void SetGraphFontFace(StoredFont& font, std::u16string_view value)
{
    struct Face {
        std::u16string_view name;
        std::u16string_view face;
        uint8_t pitchAndFamily;
    };
    constexpr Face kFaces[] = {
        {u"COURIER", u"Courier New", 0x30},   {u"CONSOLAS", u"Consolas", 0x30},
        {u"TIMES", u"Times New Roman", 0x10}, {u"TREBUCHET", u"Trebuchet MS", 0},
        {u"COMIC", u"Comic Sans MS", 0},      {u"PALATINO", u"Palatino Linotype", 0x10},
        {u"GARAMOND", u"Garamond", 0x10},
    };
    std::u16string face;
    uint8_t pitch = 0;
    bool known = false;
    for (const Face& f : kFaces) {
        if (EqualsNoCase(value, f.name)) {
            face = f.face;
            pitch = f.pitchAndFamily;
            known = true;
            break;
        }
    }
    if (!known) {
        face = std::u16string(value.substr(0, std::min<size_t>(value.size(), kFaceUnits)));
        if (!face.empty() && face[0] >= u'a' && face[0] <= u'z') face[0] = static_cast<char16_t>(face[0] - u'a' + u'A');
    }
    size_t i = 0;
    for (; i < face.size() && i < kFaceUnits; ++i) font.face[i] = face[i];
    for (; i <= kFaceUnits; ++i) font.face[i] = 0;
    font.pitchAndFamily = pitch;
}

} // namespace

int32_t MatchParameterChoice(int32_t list, WideView value)
{
    if (list < 1 || list > kParameterChoiceLists) return 0;
    const ChoiceList& choices = kLists[list - 1];
    const std::u16string upper = Upper(value.view());
    for (size_t i = 0; i < choices.count; ++i)
        if (std::u16string_view(upper).starts_with(choices.words[i].word)) return choices.words[i].number;
    return choices.fallback;
}

int32_t ReadParameterChoice(int32_t list) { return MatchParameterChoice(list, CurrentParameterText()); }

uint16_t GraphFontScaleFor(double size)
{
    // The size's magnitude, then rounded as integers are (+0.4999, toward
    // zero), so that -10 is 10 as 10 is.
    const double magnitude = std::fabs(size);
    const double n = std::isfinite(magnitude) ? std::clamp(std::trunc(magnitude + 0.4999), 6.0, 16.0) : 16.0;
    return static_cast<uint16_t>(65000.0 / ((n - 0.99) * 2.5));
}

bool SetProgramSettingParameter(uint32_t code)
{
    switch (code) {
    case 7000: {
        if (!g_services.SetLanguages) return false;
        const int32_t language = ReadParameterChoice(kLanguageList);
        g_services.SetLanguages(language, language);
        return true;
    }
    case 7010: {
        const int64_t scheme = ReadParameterInteger();
        if (scheme < 0 || scheme > 3) return true;
        uint8_t table[kElementStyleTableSize];
        if (!CopyScriptColourScheme(static_cast<int32_t>(scheme), table)) return false;
        std::copy(table, table + kElementStyleTableSize, DefaultStyleTable());
        return true;
    }
    case 7020: SetStyleBit(0, ReadParameterBoolean()); return true;
    case 7021: SetStyleBit(1, ReadParameterBoolean()); return true;
    case 7022: SetStyleBit(2, ReadParameterBoolean()); return true;
    case 7028: WriteScriptSetting(ScriptSetting::GraphFontScale, GraphFontScaleFor(ReadParameterReal())); return true;
    case 7030:
        if (!g_services.GraphFont) return false;
        SetGraphFontFace(*g_services.GraphFont, CurrentParameterText().view());
        return true;
    case 7032: WriteScriptSetting(ScriptSetting::GraphExponentialNotation, ReadParameterBoolean() ? 1 : 0); return true;
    case 7034: WriteScriptSetting(ScriptSetting::GraphSideMargins, ReadParameterBoolean() ? 1 : 0); return true;
    case 7036: WriteScriptSetting(ScriptSetting::GraphDigitGrouping, ReadParameterBoolean() ? 1 : 0); return true;
    default: return false;
    }
}

void SetProgramSettingServices(const ProgramSettingServices& services) { g_services = services; }
