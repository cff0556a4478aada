#include "app/shell/options_catalogue.h"

#include "app/base/environment.h"
#include "app/base/program_version.h"
#include "app/shell/application_record.h"
#include "app/shell/options_area.h"

#include <algorithm>
#include <map>
#include <type_traits>
#include <vector>

namespace {

template <typename T>
constexpr OptionForm FormOf()
{
    if constexpr (std::is_same_v<T, bool>)
        return OptionForm::Bool;
    else if constexpr (std::is_same_v<T, WCHAR>)
        return OptionForm::Char16;
    else if constexpr (std::is_same_v<T, double>)
        return OptionForm::Real;
    else if constexpr (sizeof(T) == 1)
        return OptionForm::Byte;
    else if constexpr (sizeof(T) == 2)
        return OptionForm::Int16;
    else {
        static_assert(sizeof(T) == 4 && std::is_integral_v<T>);
        return OptionForm::Int32;
    }
}

// Count elements starting at `first`; the form follows the element type,
// so a row cannot give a variable a width it does not have.
template <typename T>
constexpr OptionRecord Values(uint16_t tag, T* first, uint16_t count)
{
    return OptionRecord{tag, tag, FormOf<T>(), static_cast<uint16_t>(sizeof(T) * count), count,
                        first, nullptr, 0, OptionRange::Any, 0, 0};
}
template <typename T>
constexpr OptionRecord Value(uint16_t tag, T& field)
{
    return Values(tag, &field, 1);
}
template <typename T, size_t N>
constexpr OptionRecord Value(uint16_t tag, T (&field)[N])
{
    return Values(tag, &field[0], static_cast<uint16_t>(N));
}
constexpr OptionRecord Ranged(OptionRecord row, OptionRange range, int32_t min, int32_t max)
{
    row.Range = range;
    row.Min = min;
    row.Max = max;
    return row;
}
template <size_t N>
constexpr OptionRecord Text(uint16_t tag, WCHAR (&field)[N])
{
    return OptionRecord{tag, tag, OptionForm::Text, static_cast<uint16_t>(2 * (N - 1)),
                        static_cast<uint16_t>(N), field, nullptr, 0, OptionRange::Any, 0, 0};
}
template <size_t N>
constexpr OptionRecord FixedFolder(uint16_t tag, WCHAR (&field)[N], WCHAR (&current)[N])
{
    OptionRecord row = Text(tag, field);
    row.Form = OptionForm::FixedFolderText;
    row.Second = current;
    return row;
}
constexpr OptionRecord Special(uint16_t tag, OptionForm form, uint16_t length = 0, uint16_t lastTag = 0)
{
    return OptionRecord{tag, lastTag ? lastTag : tag, form, length, 0,
                        nullptr, nullptr, 0, OptionRange::Any, 0, 0};
}

const OptionRecord kCatalogue[] = {
    Special(100, OptionForm::Version, 4),
    Text(330, AppRecord.DocumentFolder),
    Text(331, AppRecord.CurrentResultsFolder),
    Text(332, AppRecord.CurrentGraphFolder),
    Text(333, AppRecord.SpareFolder),
    FixedFolder(334, AppRecord.DefaultDataFolder, AppRecord.DocumentFolder),
    FixedFolder(335, AppRecord.DefaultGraphFolder, AppRecord.CurrentGraphFolder),
    FixedFolder(336, AppRecord.DefaultResultsFolder, AppRecord.CurrentResultsFolder),
    Value(660, AutoRecoveryOn),
    Ranged(Value(662, AutoRecoveryMinutes), OptionRange::Clamp, kMinRecoveryMinutes,
           kMaxRecoveryMinutes),
    Ranged(Value(1070, FullScreenMode), OptionRange::ToMin, 0, 1),
    Special(4301, OptionForm::HistoryLists, 0, 4310),
    Special(5500, OptionForm::RecentCommands, 8),
    Special(7000, OptionForm::ColourSchemes, 2),
};

const OptionRecord kOlder[] = {
    Special(8000, OptionForm::OldRecentFilesClear, 2),
};

std::map<uint16_t, std::vector<uint8_t>> HeldRecords;
std::vector<ColourScheme> ColourSchemes;

} // namespace

std::span<const OptionRecord> OptionRecordCatalogue()
{
    return kCatalogue;
}

std::span<const OptionRecord> OlderOptionRecords()
{
    return kOlder;
}

const OptionRecord* FindOptionRecord(uint16_t tag)
{
    for (std::span<const OptionRecord> table : {OptionRecordCatalogue(), OlderOptionRecords()})
        for (const OptionRecord& row : table)
            if (tag >= row.Tag && tag <= row.LastTag)
                return &row;
    return nullptr;
}

bool HoldOptionRecord(uint16_t tag, const uint8_t* data, uint32_t length)
{
    if (length > kHeldRecordCapacity)
        return false;
    HeldRecords[tag].assign(data, data + length);
    return true;
}

bool FindHeldOptionRecord(uint16_t tag, std::span<const uint8_t>& data)
{
    auto found = HeldRecords.find(tag);
    if (found == HeldRecords.end()) {
        data = {};
        return false;
    }
    data = found->second;
    return true;
}

void ForgetHeldOptionRecords()
{
    HeldRecords.clear();
}

void FreeColourSchemeList()
{
    ColourSchemes.clear();
}

bool AddColourScheme(const ColourScheme& scheme)
{
    ColourSchemes.push_back(scheme);
    return true;
}

bool GetColourScheme(uint32_t index, ColourScheme& scheme)
{
    if (index >= ColourSchemes.size())
        return false;
    scheme = ColourSchemes[index];
    return true;
}
