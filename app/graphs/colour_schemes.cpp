#include "app/graphs/colour_schemes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>

#include "app/base/bounded_strings.h"
#include "app/base/ui_strings.h"
#include "app/graphs/format_dialog.h"
#include "lang/graphs_ids.h"
#include "platform/common_dialogs.h"
#include "platform/core.h"
#include "platform/text.h"
#include "platform/user.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

constexpr COLORREF Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}

constexpr COLORREF kStandardPalette[kGraphPaletteColours] = {
    Rgb(0, 0, 0),       Rgb(0, 0, 80),      Rgb(0, 51, 102),    Rgb(0, 0, 128),     Rgb(51, 51, 153),
    Rgb(102, 51, 51),   Rgb(102, 0, 0),     Rgb(128, 0, 0),     Rgb(153, 51, 0),    Rgb(204, 0, 0),
    Rgb(153, 51, 102),  Rgb(0, 102, 0),     Rgb(128, 128, 0),   Rgb(0, 128, 0),     Rgb(51, 153, 102),
    Rgb(0, 128, 128),   Rgb(102, 102, 153), Rgb(0, 0, 255),     Rgb(0, 204, 255),   Rgb(153, 204, 255),
    Rgb(0, 255, 255),   Rgb(255, 0, 0),     Rgb(255, 103, 0),   Rgb(255, 153, 153), Rgb(255, 204, 153),
    Rgb(128, 0, 128),   Rgb(255, 0, 255),   Rgb(255, 153, 255), Rgb(204, 153, 255), Rgb(51, 204, 51),
    Rgb(0, 255, 0),     Rgb(153, 255, 153), Rgb(204, 255, 204), Rgb(255, 204, 0),   Rgb(255, 255, 0),
    Rgb(255, 255, 153), Rgb(255, 255, 204), Rgb(51, 51, 51),    Rgb(90, 90, 90),    Rgb(128, 128, 128),
    Rgb(150, 150, 150), Rgb(192, 192, 192), Rgb(255, 255, 255),
};

// A run of entries first..last holding its values over and over.
struct SchemeRun {
    uint16_t first;
    uint16_t last;
    uint8_t period;
    uint8_t values[33];
};
struct SchemeEntry {
    uint16_t index;
    uint8_t value;
};

constexpr SchemeRun Run(uint16_t first, uint16_t last, std::initializer_list<uint8_t> values)
{
    SchemeRun run{first, last, static_cast<uint8_t>(values.size()), {}};
    uint8_t i = 0;
    for (uint8_t v : values) run.values[i++] = v;
    return run;
}

#include "app/graphs/colour_scheme_tables.inc"

struct BuiltInScheme {
    const SchemeRun* runs;
    size_t runCount;
    const SchemeEntry* entries;
    size_t entryCount;
};
constexpr BuiltInScheme kBuiltInSchemes[4] = {
    {kScheme1Runs, std::size(kScheme1Runs), kScheme1Entries, std::size(kScheme1Entries)},
    {kScheme2Runs, std::size(kScheme2Runs), kScheme2Entries, std::size(kScheme2Entries)},
    {kScheme3Runs, std::size(kScheme3Runs), kScheme3Entries, std::size(kScheme3Entries)},
    {kScheme4Runs, std::size(kScheme4Runs), kScheme4Entries, std::size(kScheme4Entries)},
};

} // namespace

int32_t ContrastMode = 0;
// Filled by ResetGraphFormattingDefaults at start-up, then from the options.
GraphPalette GraphPalettes[2] = {};
uint8_t DefaultStyleTables[2][kElementStyleTableSize] = {};
COLORREF CustomColours[kCustomColourCount] = {};

namespace {

int32_t CurrentMode() { return ContrastMode == 1 ? 1 : 0; }

bool HighContrastOn()
{
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0)) return false;
    return (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

// Each group of series 0..32 repeated for series 33..65 and 66..98.
void RepeatFirstSeries(uint8_t* table, uint32_t block)
{
    for (uint32_t i = 0; i <= 32; ++i) {
        table[block + 33 + i] = table[block + i];
        table[block + 66 + i] = table[block + i];
    }
}

} // namespace

COLORREF GetDefaultPaletteColour(int32_t index)
{
    if (index < 0 || index > 41) return kWhite;
    return kStandardPalette[index];
}

void FillDefaultPalette(GraphPalette& palette) { std::copy(std::begin(kStandardPalette), std::end(kStandardPalette), palette); }

COLORREF GetPaletteColour(int32_t index)
{
    if (static_cast<uint32_t>(index) >= kGraphPaletteColours) return kWhite;
    return GraphPalettes[CurrentMode()][index];
}

int32_t NearestPaletteIndex(COLORREF colour)
{
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < static_cast<int32_t>(kGraphPaletteColours); ++i) {
        const COLORREF p = GraphPalettes[CurrentMode()][i];
        int32_t sum = 0;
        int32_t largest = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int32_t d = std::abs(static_cast<int32_t>((colour >> shift) & 0xFF) - static_cast<int32_t>((p >> shift) & 0xFF));
            sum += d;
            largest = std::max(largest, d);
        }
        if (sum + largest < bestDistance) {
            bestDistance = sum + largest;
            best = i;
        }
    }
    return best;
}

bool ChooseColour(HWND owner, COLORREF& colour)
{
    CHOOSECOLORW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.rgbResult = colour;
    dialog.lpCustColors = CustomColours;
    dialog.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorW(&dialog)) return false;
    colour = dialog.rgbResult;
    return true;
}

void GetGraphColorScheme(int32_t scheme, uint8_t* table)
{
    const BuiltInScheme& source = kBuiltInSchemes[scheme >= 1 && scheme <= 4 ? scheme - 1 : 0];
    std::memset(table, 0, kElementStyleTableSize);
    for (size_t r = 0; r < source.runCount; ++r) {
        const SchemeRun& run = source.runs[r];
        for (uint32_t i = run.first; i <= run.last && i < kElementStyleTableSize; ++i)
            table[i] = run.values[(i - run.first) % run.period];
    }
    for (size_t e = 0; e < source.entryCount; ++e) {
        if (source.entries[e].index < kElementStyleTableSize) table[source.entries[e].index] = source.entries[e].value;
    }
}

bool FillDefaultColourScheme(int32_t contrastMode, uint8_t* table)
{
    int32_t scheme = 1;
    if (contrastMode == 1) scheme = HighContrastOn() && (GetSysColor(COLOR_WINDOW) & 0xFFFFFF) != 0 ? 3 : 4;
    GetGraphColorScheme(scheme, table);
    return true;
}

void UpgradeGraphStyleRecord(uint8_t* table)
{
    uint8_t version = table[kStyleVersionEntry];
    if (version == kCurrentStyleVersion) return;
    if (version < 6 || version > kCurrentStyleVersion) {
        FillDefaultColourScheme(CurrentMode(), table);
        return;
    }
    if (version <= 26) {
        RepeatFirstSeries(table, 300);
        RepeatFirstSeries(table, 900);
        RepeatFirstSeries(table, 700);
        version = 27;
    }
    table[282] = table[400];
    table[283] = table[600];
    table[284] = table[500];
    table[287] = table[700];
    table[288] = table[900];
    table[289] = table[300];
    table[kStyleVersionEntry] = kCurrentStyleVersion;
}

void ApplyFirstSeriesLineWidth(uint8_t* table) { std::fill(table + 301, table + 400, table[300]); }

namespace {

struct SchemeNode {
    SchemeNode* next;
    ColourSchemeEntry entry;
};
SchemeNode* g_schemes = nullptr;

// Only this many characters of a name take part in a comparison.
constexpr uint32_t kNameCompareLimit = kColourSchemeNameCapacity - 1;

uint32_t NameLength(const WCHAR* name, uint32_t capacity)
{
    uint32_t length = 0;
    while (length < capacity && name[length] != 0) ++length;
    return length;
}

// Three-way comparison in the user's locale, ignoring case: below 0 when
// a orders first, 0 when equal, above 0 after. A comparison that fails
// counts as less, so a new name then goes before, never over, an entry.
int CompareSchemeNames(const WCHAR* a, uint32_t aCapacity, const WCHAR* b)
{
    const int aLength = static_cast<int>(NameLength(a, std::min(aCapacity, kNameCompareLimit)));
    const int bLength = static_cast<int>(NameLength(b, kNameCompareLimit));
    switch (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, aLength, b, bLength)) {
    case CSTR_EQUAL: return 0;
    case CSTR_GREATER_THAN: return 1;
    default: return -1;
    }
}

SchemeNode* FindNode(const WCHAR* name, uint32_t capacity)
{
    for (SchemeNode* node = g_schemes; node != nullptr; node = node->next) {
        if (CompareSchemeNames(name, capacity, node->entry.Name) == 0) return node;
    }
    return nullptr;
}

void ClearSeriesOnlyEntries(uint8_t* table) { std::fill(table + 2000, table + 2100, uint8_t{0}); }

// The English names the scripts pick the built-in schemes by, whatever the
// interface language.
constexpr const WCHAR* kScriptSchemeNames[4] = {
    u"Color - white background",
    u"Color - blue background",
    u"Monochrome - white background",
    u"Monochrome - black background",
};

} // namespace

bool AddColourScheme(const ColourSchemeEntry& entry)
{
    SchemeNode** link = &g_schemes;
    while (*link != nullptr) {
        const int order = CompareSchemeNames(entry.Name, kColourSchemeNameCapacity, (*link)->entry.Name);
        if (order == 0) {
            // The stored name keeps its spelling; only the table changes.
            std::memcpy((*link)->entry.Table, entry.Table, kElementStyleTableSize);
            UpgradeGraphStyleRecord((*link)->entry.Table);
            return true;
        }
        if (order < 0) break;
        link = &(*link)->next;
    }
    auto* node = new (std::nothrow) SchemeNode{};
    if (node == nullptr) return false;
    const uint32_t length = NameLength(entry.Name, kNameCompareLimit);
    std::copy_n(entry.Name, length, node->entry.Name);
    node->entry.Name[length] = 0;
    std::memcpy(node->entry.Table, entry.Table, kElementStyleTableSize);
    UpgradeGraphStyleRecord(node->entry.Table);
    node->next = *link;
    *link = node;
    return true;
}

bool DeleteColourScheme(const WCHAR* name)
{
    if (name == nullptr) return false;
    for (SchemeNode** link = &g_schemes; *link != nullptr; link = &(*link)->next) {
        if (CompareSchemeNames(name, kColourSchemeNameCapacity, (*link)->entry.Name) == 0) {
            SchemeNode* gone = *link;
            *link = gone->next;
            delete gone;
            return true;
        }
    }
    return false;
}

bool FindColourScheme(const WCHAR* name, uint32_t nameCapacity, uint8_t* table)
{
    if (name == nullptr || table == nullptr) return false;
    const SchemeNode* node = FindNode(name, nameCapacity);
    if (node == nullptr) return false;
    std::memcpy(table, node->entry.Table, kElementStyleTableSize);
    ClearSeriesOnlyEntries(table);
    return true;
}

bool GetColourSchemeAt(uint32_t position, ColourSchemeEntry& entry)
{
    const SchemeNode* node = g_schemes;
    for (uint32_t i = 0; node != nullptr && i < position; ++i) node = node->next;
    if (node == nullptr) return false;
    entry = node->entry;
    entry.Table[kStyleVersionEntry] = kCurrentStyleVersion;
    return true;
}

bool CopyScriptColourScheme(int32_t index, uint8_t* table)
{
    if (index < 0 || index > 3 || table == nullptr) return false;
    const SchemeNode* node = FindNode(kScriptSchemeNames[index], kColourSchemeNameCapacity);
    if (node == nullptr) return false;
    std::memcpy(table, node->entry.Table, kElementStyleTableSize);
    return true;
}

void RegisterBuiltInColourSchemes()
{
    static constexpr struct {
        int32_t scheme;
        uint32_t nameId;
    } kBuiltIn[] = {
        {1, IDS_SCHEME_COLOUR_WHITE},
        {2, IDS_SCHEME_COLOUR_BLUE},
        {3, IDS_SCHEME_MONOCHROME_WHITE},
        {4, IDS_SCHEME_MONOCHROME_BLACK},
    };
    for (const auto& builtIn : kBuiltIn) {
        ColourSchemeEntry entry{};
        LoadUiString(builtIn.nameId, WideSpan(entry.Name));
        // Without its interface text a scheme has no name to be chosen by.
        if (entry.Name[0] == 0) continue;
        GetGraphColorScheme(builtIn.scheme, entry.Table);
        AddColourScheme(entry);
    }
}

void FreeColourSchemeList()
{
    while (g_schemes != nullptr) {
        SchemeNode* gone = g_schemes;
        g_schemes = gone->next;
        delete gone;
    }
}

void ResetGraphFormattingDefaults()
{
    FillDefaultColourScheme(0, DefaultStyleTables[0]);
    FillDefaultColourScheme(1, DefaultStyleTables[1]);
    RegisterBuiltInColourSchemes();
    FillDefaultPalette(GraphPalettes[0]);
    FillDefaultPalette(GraphPalettes[1]);
    std::fill(std::begin(CustomColours), std::end(CustomColours), kWhite);
}

void InitGraphFormatting()
{
    // The Format graph dialog's preview switch, its remembered page and its
    // font sample start afresh with the schemes.
    ResetFormatGraphDialog();
    FreeColourSchemeList();
    ResetGraphFormattingDefaults();
}
