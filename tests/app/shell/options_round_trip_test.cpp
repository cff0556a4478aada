// Every record of the catalogue through a save and a load: each variable
// is given a value unlike its default, the options are saved, the defaults
// come back, and the load must give every value back; the lists the saver
// walks itself (history lists with their values, recent commands, colour
// schemes) and the page setups with their kinds keep their order.
#include "app/graphs/colour_schemes.h"
#include "app/base/dialog_runner.h"
#include "app/base/fonts.h"
#include "app/base/page_setup.h"
#include "app/base/program_version.h"
#include "app/document/notes.h"
#include "app/document/recent_commands.h"
#include "app/shell/application_record.h"
#include "app/shell/history_lists.h"
#include "app/shell/option_defaults.h"
#include "app/shell/options_catalogue.h"
#include "app/shell/options_file.h"
#include "app/shell/page_setup.h"
#include "app/worksheet/data_window.h"
#include "shell_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The memory a row's value lives in, as bytes to compare. A LOGFONTW
// keeps only what its stored form carries (height, weight, italic, face).
Bytes Snapshot(const OptionRecord& row)
{
    const auto* field = static_cast<const uint8_t*>(row.Field);
    auto bytesOf = [](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        return Bytes(b, b + n);
    };
    switch (row.Form) {
    case OptionForm::Text:
    case OptionForm::FixedFolderText: {
        const auto* text = static_cast<const WCHAR*>(row.Field);
        size_t n = 0;
        while (n < row.Count && text[n])
            ++n;
        return bytesOf(text, 2 * n);
    }
    case OptionForm::ShortInt32:
    case OptionForm::ScaledInt32: return bytesOf(field, 4);
    case OptionForm::StoredFont: return bytesOf(field, sizeof(StoredFont));
    case OptionForm::LogFont: {
        const auto& font = *static_cast<const LOGFONTW*>(row.Field);
        Bytes b = bytesOf(&font.lfHeight, 4);
        const Bytes weight = bytesOf(&font.lfWeight, 4);
        b.insert(b.end(), weight.begin(), weight.end());
        b.push_back(font.lfItalic);
        const Bytes face = bytesOf(font.lfFaceName, sizeof font.lfFaceName);
        b.insert(b.end(), face.begin(), face.end());
        return b;
    }
    case OptionForm::Placement: return bytesOf(field, sizeof(WINDOWPLACEMENT));
    case OptionForm::PageSetup: {
        const auto& setup = *static_cast<const PageSetup*>(row.Field);
        Bytes b = bytesOf(&setup.left, 16);
        b.push_back(setup.option);
        b.push_back(setup.ownerKind);
        return b;
    }
    case OptionForm::Int32Accessor: {
        const uint32_t value = row.GetValue();
        return bytesOf(&value, 4);
    }
    case OptionForm::Held: {
        std::span<const uint8_t> held;
        if (!FindHeldOptionRecord(row.Tag, held)) return {};
        return Bytes(held.begin(), held.end());
    }
    default:
        if (OptionValueWidth(row.Form)) return bytesOf(field, OptionValueWidth(row.Form) * row.Count);
        return {};
    }
}

// A value in range unlike `current`: the end of the range it is not at.
int32_t RangedValue(const OptionRecord& row, int32_t current)
{
    return current == row.Max ? row.Min : row.Max;
}

template <typename T>
void PlantValues(const OptionRecord& row, uint32_t seed)
{
    T* values = static_cast<T*>(row.Field);
    for (uint32_t i = 0; i < row.Count; ++i) {
        if constexpr (std::is_same_v<T, bool>) {
            values[i] = !values[i];
        } else if constexpr (std::is_same_v<T, double>) {
            values[i] = seed + 0.25 * (i + 1);
        } else if (row.Range != OptionRange::Any) {
            values[i] = static_cast<T>(RangedValue(row, static_cast<int32_t>(values[i])));
        } else {
            // Never 0 or 1, the usual defaults; within the type.
            values[i] = static_cast<T>(2 + (seed * 31 + i) % (sizeof(T) == 1 ? 250u : 30000u));
        }
    }
}

template <size_t N>
void PlantText(WCHAR (&text)[N], const std::u16string& value)
{
    CopyString(WideSpan(text), WideView(value));
}

// Gives the row's variable a value unlike its default, through the row.
void Plant(const OptionRecord& row, uint32_t seed)
{
    switch (row.Form) {
    case OptionForm::Byte: PlantValues<uint8_t>(row, seed); break;
    case OptionForm::Bool: PlantValues<bool>(row, seed); break;
    case OptionForm::Int16: PlantValues<int16_t>(row, seed); break;
    case OptionForm::Char16: PlantValues<WCHAR>(row, seed); break;
    case OptionForm::Int32:
    case OptionForm::Colour: PlantValues<int32_t>(row, seed); break;
    case OptionForm::Real: PlantValues<double>(row, seed); break;
    case OptionForm::ShortInt32: {
        auto& value = *static_cast<int32_t*>(row.Field);
        value = row.Range != OptionRange::Any ? RangedValue(row, value)
                                              : static_cast<int32_t>(seed % 30000 + 2);
        break;
    }
    case OptionForm::ScaledInt32:
        // A multiple of the scale comes back exactly at any scale.
        *static_cast<int32_t*>(row.Field) =
            ScreenScalePercent * static_cast<int32_t>(seed % 40 + 3);
        break;
    case OptionForm::Text: {
        auto* text = static_cast<WCHAR*>(row.Field);
        const std::u16string value = u"C:\\Planted\\" +
                                     std::u16string(1, static_cast<WCHAR>(u'A' + seed % 26)) +
                                     u" " + std::u16string(row.Count - 20, u'x');
        CopyString(WideSpan(text, row.Count), WideView(value));
        break;
    }
    case OptionForm::FixedFolderText:
        // The current folder it also sets holds the same text, so that the
        // copy the load makes changes nothing.
        CopyString(WideSpan(static_cast<WCHAR*>(row.Field), row.Count),
                   WideView(static_cast<const WCHAR*>(row.Second)));
        break;
    case OptionForm::StoredFont: {
        auto& font = *static_cast<StoredFont*>(row.Field);
        font = StoredFont{};
        font.points = static_cast<int32_t>(7 + seed % 20);
        font.weight = 700;
        font.italic = 1;
        font.charSet = DEFAULT_CHARSET;
        CopyString(WideSpan(font.face, kFaceUnits + 1), u"Courier New");
        break;
    }
    case OptionForm::LogFont: {
        auto& font = *static_cast<LOGFONTW*>(row.Field);
        BuildLogFont(static_cast<int32_t>(8 + seed % 20), kFaceConsolas, font);
        font.lfItalic = 1;
        font.lfWeight = 700;
        break;
    }
    case OptionForm::Placement: {
        auto& placement = *static_cast<WINDOWPLACEMENT*>(row.Field);
        placement = WINDOWPLACEMENT{};
        placement.length = kPlacementLength;
        placement.flags = 2;
        placement.showCmd = 3;
        placement.ptMinPosition = {-1, -1};
        placement.ptMaxPosition = {-8, -8};
        placement.rcNormalPosition = {static_cast<LONG>(seed % 100), 30, 900, 700};
        break;
    }
    case OptionForm::PageSetup: {
        auto& setup = *static_cast<PageSetup*>(row.Field);
        const auto m = static_cast<uint32_t>(seed % 7);
        setup = PageSetup{5 + m, 6 + m, 7 + m, 8 + m, 0, static_cast<uint8_t>(row.Value)};
        break;
    }
    case OptionForm::Int32Accessor: row.SetValue(90000 + seed); break;
    case OptionForm::Held: {
        Bytes data(row.Length);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(seed + i * 13);
        HoldOptionRecord(row.Tag, data.data(), static_cast<uint32_t>(data.size()));
        break;
    }
    default: break; // the lists below, the version
    }
}

// Changes a value that the defaults left as planted, so that only the load
// can bring it back.
void Scribble(const OptionRecord& row)
{
    switch (row.Form) {
    case OptionForm::Bool: {
        auto* values = static_cast<bool*>(row.Field);
        for (uint32_t i = 0; i < row.Count; ++i)
            values[i] = !values[i];
        break;
    }
    case OptionForm::Int32Accessor: row.SetValue(row.GetValue() + 1); break;
    case OptionForm::Held: ForgetHeldOptionRecords(); break;
    case OptionForm::LogFont: static_cast<LOGFONTW*>(row.Field)->lfItalic ^= 1; break;
    case OptionForm::PageSetup: static_cast<PageSetup*>(row.Field)->left += 1; break;
    default:
        if (row.Field) *static_cast<uint8_t*>(row.Field) ^= 0x21;
        break;
    }
}

std::vector<std::pair<std::u16string, int32_t>> HistoryOf(int32_t id)
{
    std::vector<std::pair<std::u16string, int32_t>> entries;
    WCHAR text[kPathCapacity + 1];
    int32_t value = 0;
    for (bool first = true; NextHistoryEntry(id, first, WideSpan(text), value); first = false)
        entries.emplace_back(text, value);
    return entries;
}

std::vector<std::pair<int32_t, int32_t>> RecentCommands()
{
    std::vector<std::pair<int32_t, int32_t>> commands;
    int32_t code = 0, title = 0;
    for (uint32_t i = 0; GetRecentCommand(i, code, title); ++i)
        commands.emplace_back(code, title);
    return commands;
}

std::vector<std::pair<std::u16string, Bytes>> Schemes()
{
    std::vector<std::pair<std::u16string, Bytes>> schemes;
    ColourSchemeEntry scheme;
    for (uint32_t i = 0; GetColourSchemeAt(i, scheme); ++i)
        schemes.emplace_back(scheme.Name,
                             Bytes(scheme.Table, scheme.Table + kElementStyleTableSize));
    return schemes;
}

// The built-in defaults, as a start begins from them.
void RestoreDefaults()
{
    InitOptionDefaults();
    SetDefaultDataWindowSettings();
    InitPageSetupModule();
    NotesPageSetup = DefaultPageSetup(kPageSetupNotes);
    for (DialogPosition& position : DialogPositionTable)
        position = {kNoDialogPosition, 0};
    ForgetHeldOptionRecords();
    FreeColourSchemeList();
    EmptyRecentCommandList();
    for (int32_t id = kFirstSavedHistoryList; id <= kLastSavedHistoryList; ++id)
        ClearHistoryList(id);
}

class OptionsRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qvtest::PrepareProgram(u"quorvel");
        ConnectProgram();
        RunModuleInitialisers(nullptr);
    }
    void TearDown() override
    {
        RunModuleExits();
        UseCommandLineText(nullptr);
    }
};

TEST_F(OptionsRoundTrip, EveryRecordGivesItsValueBack)
{
    RestoreDefaults();
    const std::span<const OptionRecord> catalogue = OptionRecordCatalogue();
    std::vector<Bytes> defaults, planted;
    for (const OptionRecord& row : catalogue)
        defaults.push_back(Snapshot(row));
    uint32_t seed = 1;
    for (const OptionRecord& row : catalogue)
        Plant(row, seed++);
    for (const OptionRecord& row : catalogue)
        planted.push_back(Snapshot(row));

    // History lists with values, two of them, in their order; a list may
    // hold texts equal but for case when it allows duplicates.
    ASSERT_TRUE(CreateHistoryList(1, true));
    ASSERT_TRUE(CreateHistoryList(7, false));
    AddHistoryEntry(1, u"sin(x)", 3, true);
    AddHistoryEntry(1, u"SIN(X)", 0, true);
    AddHistoryEntry(1, u"exp(-x^2)", 12, true);
    AddHistoryEntry(7, u"a + b*x", -5, true);
    // Recent commands, newest first.
    PushRecentCommand(3100, 41, true);
    PushRecentCommand(3200, 42, true);
    PushRecentCommand(3300, 43, true);
    // Colour schemes with their names and style blocks.
    for (int i = 0; i < 2; ++i) {
        ColourSchemeEntry scheme{};
        CopyString(WideSpan(scheme.Name), WideView(i == 0 ? u"Print" : u"Screen"));
        for (uint32_t b = 0; b < kElementStyleTableSize; ++b)
            scheme.Table[b] = static_cast<uint8_t>(b * (i + 3));
        ASSERT_TRUE(AddColourScheme(scheme));
    }
    const auto history1 = HistoryOf(1), history7 = HistoryOf(7);
    const auto commands = RecentCommands();
    const auto schemes = Schemes();
    ASSERT_EQ(history1.size(), 3u);
    ASSERT_EQ(commands.size(), 3u);

    const Bytes saved = BuildOptionsBytes();
    RestoreDefaults();
    size_t index = 0;
    for (const OptionRecord& row : catalogue) {
        if (Snapshot(row) == planted[index] && !planted[index].empty()) Scribble(row);
        ++index;
    }
    OptionsVersionNumber = 0;

    bool older = true;
    ASSERT_EQ(ApplyOptionsBytes(saved.data(), saved.size(), false, older),
              OptionsFileState::kWhole);
    EXPECT_FALSE(older);
    EXPECT_EQ(OptionsVersionNumber, ProgramVersionNumber);
    index = 0;
    for (const OptionRecord& row : catalogue) {
        const Bytes& want = planted[index++];
        if (want.empty()) continue; // the version and the lists, checked below
        EXPECT_NE(want, defaults[index - 1])
            << "tag " << row.Tag << " was planted unlike its default";
        EXPECT_EQ(Snapshot(row), want) << "tag " << row.Tag;
    }
    EXPECT_EQ(HistoryOf(1), history1);
    EXPECT_EQ(HistoryOf(7), history7);
    EXPECT_EQ(RecentCommands(), commands);
    EXPECT_EQ(RecentCommands().front().first, 3300);
    EXPECT_EQ(Schemes(), schemes);
    // Each page setup has its own kind after the load.
    EXPECT_EQ(NotesPageSetup.ownerKind, kPageSetupNotes);
    EXPECT_EQ(ResultsPageSetup.ownerKind, kPageSetupResults);
    EXPECT_EQ(SpreadsheetPageSetup.ownerKind, kPageSetupSpreadsheet);
    EXPECT_EQ(ScriptsPageSetup.ownerKind, kPageSetupScripts);
}

// A held record whose owner never comes keeps its bytes through any number
// of runs, and one the file did not hold is not made up.
TEST_F(OptionsRoundTrip, HeldRecordsAreWrittenBackAsTheyWereRead)
{
    RestoreDefaults();
    const uint8_t block[] = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_TRUE(HoldOptionRecord(900, block, sizeof block)); // not the usual length: still kept
    Bytes saved = BuildOptionsBytes();
    for (int run = 0; run < 2; ++run) {
        RestoreDefaults();
        bool older = true;
        ASSERT_EQ(ApplyOptionsBytes(saved.data(), saved.size(), false, older),
                  OptionsFileState::kWhole);
        saved = BuildOptionsBytes();
    }
    std::span<const uint8_t> held;
    ASSERT_TRUE(FindHeldOptionRecord(900, held));
    EXPECT_EQ(Bytes(held.begin(), held.end()), Bytes(std::begin(block), std::end(block)));
    EXPECT_FALSE(FindHeldOptionRecord(644, held));
}

} // namespace
