// CompareStrings on 10^5 words (each against its neighbour) against a bare
// ICU collator compare: the calendar rule and the platform call should add
// little to the collation itself.
#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

#include <unicode/ucol.h>

#include "app/base/string_compare.h"
#include "platform/testing.h"

namespace {

// Both benchmarks walk the same cached word list and compare each word with the one before it,
// 99,999 pairs a pass, so their items per second can be set side by side.
constexpr int kWords = 100000;

// The list is built on the first call and kept. The fixed seed gives the same words in every run,
// and both benchmarks call this before their timed loops, so building it is not measured.
const std::vector<std::u16string>& Words()
{
    static const std::vector<std::u16string> words = [] {
        static const char16_t* const kNames[] = {u"March", u"April", u"Monday", u"Juni", u"Mai"};
        std::mt19937 random(11);
        std::vector<std::u16string> w(kWords);
        for (int i = 0; i < kWords; ++i) {
            // One word in twenty, 5,000 in all, is a month or day name, which gives the calendar
            // rule something to act on.
            if (i % 20 == 0) {
                w[i] = kNames[random() % 5];
                continue;
            }
            const int length = 3 + static_cast<int>(random() % 10);
            for (int k = 0; k < length; ++k) {
                // Values 26 to 29 give an accented e, about 13 percent of the letters, so the
                // collation also meets text outside ASCII. A first letter is a capital unless it
                // is that accented one: 2 gives C at the start and c further on.
                const int letter = static_cast<int>(random() % 30);
                w[i] += letter < 26 ? static_cast<char16_t>((k == 0 ? u'A' : u'a') + letter)
                                    : u'\u00e9';
            }
        }
        return w;
    }();
    return words;
}

void BM_CompareStrings(benchmark::State& state)
{
    QvSetLocalePreset("en-US");
    const auto& words = Words();
    for (auto _ : state) {
        unsigned sum = 0;
        for (int i = 1; i < kWords; ++i) {
            // Adding up the results and handing the sum to DoNotOptimize keeps the compiler from
            // dropping the comparisons.
            sum += CompareStrings(std::u16string_view(words[i - 1]), std::u16string_view(words[i]));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (kWords - 1));
}
BENCHMARK(BM_CompareStrings)->Unit(benchmark::kMillisecond);

void BM_IcuCollatorCompare(benchmark::State& state)
{
    // ICU calls return at once when the code passed in already holds a failure, so it must start
    // as U_ZERO_ERROR.
    UErrorCode error = U_ZERO_ERROR;
    UCollator* collator = ucol_open("en_US", &error);
    ucol_setStrength(collator, UCOL_TERTIARY);
    const auto& words = Words();
    for (auto _ : state) {
        unsigned sum = 0;
        for (int i = 1; i < kWords; ++i) {
            // A less-than result is -1, which wraps in the unsigned sum; that is well defined, and
            // the sum's value is not used.
            sum += ucol_strcoll(collator, words[i - 1].data(),
                                static_cast<int32_t>(words[i - 1].size()), words[i].data(),
                                static_cast<int32_t>(words[i].size()));
        }
        benchmark::DoNotOptimize(sum);
    }
    ucol_close(collator);
    state.SetItemsProcessed(state.iterations() * (kWords - 1));
}
BENCHMARK(BM_IcuCollatorCompare)->Unit(benchmark::kMillisecond);

} // namespace
