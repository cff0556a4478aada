// IsDayOrMonthName against a plain scan of the name table in the same
// search order; the look-up answers from a map of the folded names built
// once and should be at least twenty times faster per call.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/calendar.h"
#include "support/strings.h"

namespace {

const char16_t* const kOrder[] = {u"EN", u"FR", u"DE", u"IT", u"JA", u"KO", u"NL", u"RU", u"AF", u"SQ", u"AR",
                                  u"BE", u"BG", u"CA", u"ZH", u"HR", u"CS", u"DA", u"FI", u"EL", u"HE", u"HI",
                                  u"HU", u"IS", u"ID", u"LV", u"LT", u"NO", u"PL", u"PT", u"RO", u"SR", u"SK",
                                  u"SL", u"ES", u"SW", u"SV", u"TH", u"TR", u"UK", u"ZU"};

struct Entry {
    std::u16string name;
    int number;
};

// The table in search order: each language's weekdays, then its months.
const std::vector<Entry>& Table()
{
    static const std::vector<Entry> table = [] {
        std::vector<Entry> entries;
        WCHAR name[32];
        for (const char16_t* code : kOrder) {
            for (int d = 1; d <= 7; ++d) {
                if (GetDayName(code, d, name)) entries.push_back({name, d});
            }
            for (int m = 1; m <= 12; ++m) {
                if (GetMonthName(code, m, name)) entries.push_back({name, m});
            }
        }
        return entries;
    }();
    return table;
}

int PlainScan(const char16_t* word)
{
    const int length = StrLength(word);
    if (length < 2 || length > 14) return 0;
    for (const Entry& entry : Table()) {
        if (StrEqualI(entry.name.c_str(), word)) return entry.number;
    }
    return -1;
}

const char16_t* const kWords[] = {u"MARS", u"monday", u"Xyzzy", u"uJanuwari", u"Sonntag", u"DECEMBER",
                                  u"\u5341\u4e8c\u6708", u"lauantai", u"Noname", u"gruodis"};

void BM_IsDayOrMonthName(benchmark::State& state)
{
    IsDayOrMonthName(u"warm");
    for (auto _ : state) {
        for (const char16_t* word : kWords) benchmark::DoNotOptimize(IsDayOrMonthName(word));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kWords)));
}
BENCHMARK(BM_IsDayOrMonthName);

void BM_PlainScan(benchmark::State& state)
{
    Table();
    for (auto _ : state) {
        for (const char16_t* word : kWords) benchmark::DoNotOptimize(PlainScan(word));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kWords)));
}
BENCHMARK(BM_PlainScan);

} // namespace
