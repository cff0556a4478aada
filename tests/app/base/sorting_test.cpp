/*
 * Tests the heap sort, the stable merge sort and the radix sort for their order, for inconsistent
 * comparisons and for cancelling. The indexed heap sort reaches its items through less and swap
 * callbacks with a context pointer, while the stable sorts move items between an array and a
 * scratch array of equal length. The cancel tests share LongOperationWindow and LongOperation: the
 * window is set, the operation begun, a message posted, and the running sort is expected to find
 * it. The last test covers the recorded cursor kind.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/long_operation.h"
#include "app/base/module_exit.h"
#include "app/base/sorting.h"
#include "platform/user.h"

namespace {

// Context for the two callbacks below. Indexes handed to them start at 1, so items[0] is a filler
// that the sort must leave alone.
struct Calls {
    std::vector<std::string> log;
    std::vector<int> items;
};

bool LoggedLess(void* c, uint32_t i, uint32_t j)
{
    auto* calls = static_cast<Calls*>(c);
    calls->log.push_back("less(" + std::to_string(i) + "," + std::to_string(j) + ")");
    return calls->items[i] < calls->items[j];
}

void LoggedSwap(void* c, uint32_t i, uint32_t j)
{
    auto* calls = static_cast<Calls*>(c);
    calls->log.push_back("swap(" + std::to_string(i) + "," + std::to_string(j) + ")");
    std::swap(calls->items[i], calls->items[j]);
}

TEST(HeapSort, CallsOfTheSmallestSorts)
{
    Calls calls;
    calls.items = {0, 1, 2};
    EXPECT_TRUE(HeapSortIndexed(0, LoggedLess, LoggedSwap, &calls));
    EXPECT_TRUE(HeapSortIndexed(1, LoggedLess, LoggedSwap, &calls));
    EXPECT_TRUE(calls.log.empty());
    EXPECT_TRUE(HeapSortIndexed(2, LoggedLess, LoggedSwap, &calls));
    // With items 1 and 2, less(1,2) holds, so the first swap brings the larger one to the top of
    // the heap. The second swap moves it to the end, and the last one swaps item 1 with itself. A
    // swap callback therefore has to cope with equal indexes.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"less(1,2)", "swap(1,2)", "swap(1,2)", "swap(1,1)"}));
    EXPECT_EQ(calls.items, (std::vector<int>{0, 1, 2}));
}

TEST(HeapSort, EndsInTheOrderOfTheStandardSort)
{
    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> uniform(-1e6, 1e6);
    std::uniform_int_distribution<int> few(0, 9);
    std::vector<std::vector<double>> inputs(4);
    for (int i = 0; i < 1000000; ++i) inputs[0].push_back(uniform(random));
    for (int i = 0; i < 100000; ++i) inputs[1].push_back(few(random)); // ties
    for (int i = 0; i < 100000; ++i) inputs[2].push_back(i);          // presorted
    for (int i = 0; i < 100000; ++i) inputs[3].push_back(-i);         // reversed
    for (auto& values : inputs) {
        std::vector<double> expected = values;
        std::sort(expected.begin(), expected.end());
        ASSERT_TRUE(SortReals(values.data(), static_cast<uint32_t>(values.size())));
        EXPECT_EQ(values, expected);
    }

    // SortIntegers counts from 1, unlike SortReals above: seven elements are passed with a count
    // of 6, and the leading 0 stays in front although smaller numbers follow.
    std::vector<int32_t> integers = {0, 5, -3, 9, 5, 2147483647, -2147483647 - 1};
    ASSERT_TRUE(SortIntegers(integers.data(), 6));
    EXPECT_EQ(integers, (std::vector<int32_t>{0, -2147483647 - 1, -3, 5, 5, 9, 2147483647}));
}

// Answers less at random and notes whether an index ever left 1 to n.
struct Chaos {
    std::mt19937 random{7};
    uint32_t n = 0;
    bool outside = false;
};

// A comparison without a consistent order may spoil the result, but the sort must still end and
// keep its indexes in range. The swap callback moves nothing, so indexes are the sole thing under
// test.
TEST(HeapSort, AnyAnswersOfLessEndWithinTheItems)
{
    for (uint32_t n : {2u, 3u, 17u, 1000u}) {
        Chaos chaos;
        chaos.n = n;
        EXPECT_TRUE(HeapSortIndexed(
            n, [](void* c, uint32_t i, uint32_t j) {
                auto* chaos = static_cast<Chaos*>(c);
                if (i < 1 || j < 1 || i > chaos->n || j > chaos->n) chaos->outside = true;
                return (chaos->random() & 1) != 0;
            },
            [](void* c, uint32_t i, uint32_t j) {
                auto* chaos = static_cast<Chaos*>(c);
                if (i < 1 || j < 1 || i > chaos->n || j > chaos->n) chaos->outside = true;
            },
            &chaos));
        EXPECT_FALSE(chaos.outside) << n;
    }
    // Comparisons with NaN are false both ways, which leaves no proper order to check; the sort
    // just has to finish.
    std::vector<double> withNan = {3, std::nan(""), 1, 2, std::nan(""), 0};
    EXPECT_TRUE(SortReals(withNan.data(), static_cast<uint32_t>(withNan.size())));
}

// Leaves every message to the system's default, so the window itself does nothing about Esc or the
// stop command.
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

TEST(HeapSort, EscDuringASortCancelsIt)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"QvTestSortFrame";
    RegisterClassExW(&wc);
    HWND frame = CreateWindowExW(0, u"QvTestSortFrame", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    LongOperationWindow = frame;
    std::vector<double> values;
    // 100003 is prime, so the 100000 values are distinct and well shuffled. The largest product,
    // 99999 * 7919, still fits in an int.
    for (int i = 0; i < 100000; ++i) values.push_back(static_cast<double>((i * 7919) % 100003));
    BeginLongOperation(1, false);
    // Posted and not sent, so the key waits in the queue until the sort looks for messages.
    PostMessageW(frame, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(SortReals(values.data(), static_cast<uint32_t>(values.size())));
    EXPECT_TRUE(LongOperation.CancelRequested);
    EndLongOperation();
    // Stop (the script's button) does not cancel a sort.
    BeginLongOperation(1, true);
    PostMessageW(frame, WM_COMMAND, kStopCommand, 0);
    // Starts from whatever order the cancelled sort left behind.
    EXPECT_TRUE(SortReals(values.data(), static_cast<uint32_t>(values.size())));
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EndLongOperation();
    DestroyWindow(frame);
}

// The tag is the item's starting position, so rising tags among equal keys prove that a sort is
// stable.
struct Tagged {
    int key;
    int tag;
};

TEST(StableSort, EqualKeysKeepTheirOrderAtEverySize)
{
    std::mt19937 random(3);
    // Sizes 0 and 1 have no neighbours to compare. From 15 up, ties are certain, because there are
    // just seven different keys.
    for (uint32_t n : {0u, 1u, 2u, 15u, 16u, 17u, 100u, 5000u}) {
        std::vector<Tagged> items(n), scratch(n);
        for (uint32_t i = 0; i < n; ++i) items[i] = {static_cast<int>(random() % 7), static_cast<int>(i)};
        EXPECT_TRUE(StableSortPolled(items.data(), scratch.data(), n,
                                     [](const Tagged& a, const Tagged& b) { return a.key < b.key; }));
        for (uint32_t i = 1; i < n; ++i) {
            ASSERT_LE(items[i - 1].key, items[i].key) << n;
            if (items[i - 1].key == items[i].key) { ASSERT_LT(items[i - 1].tag, items[i].tag) << n; }
        }
    }
}

// The radix sort by order keys puts items exactly where the stable merge
// sort by value puts them: both zeros, infinities and ties included.
TEST(StableSort, TheRadixSortOfOrderKeysAgreesWithTheMergeSort)
{
    struct Pair {
        double value;
        int tag;
    };
    std::mt19937_64 random(11);
    std::vector<Pair> items;
    // Comparing values cannot tell 0.0 from -0.0, which is why the check below compares tags. The
    // other values are small integers times powers of two, so many coincide, such as 2 * 8 and 1 *
    // 16.
    const double specials[] = {0.0, -0.0, INFINITY, -INFINITY, 4.9e-324, -4.9e-324, 1e308, -1e-308};
    for (int i = 0; i < 4000; ++i) {
        const double v = i % 9 == 0 ? specials[random() % 8]
                                    : std::ldexp(static_cast<double>(static_cast<int64_t>(random() % 2001) - 1000),
                                                 static_cast<int>(random() % 40) - 20);
        items.push_back({v, i});
    }
    for (bool descending : {false, true}) {
        std::vector<Pair> merged = items, radixed = items, scratch(items.size());
        const uint32_t n = static_cast<uint32_t>(items.size());
        ASSERT_TRUE(StableSortPolled(merged.data(), scratch.data(), n, [descending](const Pair& a, const Pair& b) {
            return descending ? a.value > b.value : a.value < b.value;
        }));
        // Inverting the key's bits reverses the order but leaves equal keys equal, so ties keep
        // their starting order. Reversing an ascending result would turn the ties around. Both
        // zeros need the same key, since the merge sort's comparison treats them as equal.
        ASSERT_TRUE(RadixSortPolled(radixed.data(), scratch.data(), n, [descending](const Pair& p) {
            return descending ? ~RealOrderKey(p.value) : RealOrderKey(p.value);
        }));
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(radixed[i].tag, merged[i].tag) << descending << " " << i;
    }
}

TEST(StableSort, AnyAnswersOfLessOrAnEscLeaveEveryItem)
{
    std::mt19937 random(5);
    std::vector<Tagged> items(1000), scratch(1000);
    for (int i = 0; i < 1000; ++i) items[i] = {i, i};
    EXPECT_TRUE(StableSortPolled(items.data(), scratch.data(), 1000,
                                 [&random](const Tagged&, const Tagged&) { return (random() & 1) != 0; }));
    // Sorted tags that read 0 to 999 again show that no item was lost or doubled, whatever order
    // the random answers produced.
    std::vector<int> tags;
    for (const Tagged& t : items) tags.push_back(t.tag);
    std::sort(tags.begin(), tags.end());
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(tags[i], i);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"QvTestStableSortFrame";
    RegisterClassExW(&wc);
    HWND frame = CreateWindowExW(0, u"QvTestStableSortFrame", u"", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                 100, nullptr, nullptr, nullptr, nullptr);
    LongOperationWindow = frame;
    std::vector<double> values, spare(100000);
    for (int i = 0; i < 100000; ++i) values.push_back(static_cast<double>((i * 7919) % 100003));
    std::vector<double> expected = values;
    std::sort(expected.begin(), expected.end());
    BeginLongOperation(1, false);
    PostMessageW(frame, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(StableSortPolled(values.data(), spare.data(), 100000,
                                  [](double a, double b) { return a < b; }));
    EXPECT_TRUE(LongOperation.CancelRequested);
    EndLongOperation();
    // A merge sort keeps part of its data in the scratch array while it works. Sorting what is
    // left in the main array and comparing it with the full set shows that a cancel brings
    // everything back.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, expected) << "a cancelled sort keeps every value";
    DestroyWindow(frame);
}

TEST(CursorKinds, RecordedAndRestoredByKind)
{
    InitSortModule();
    // The answer is the kind recorded before the call. The sign is dropped: -2 is recorded as 2,
    // just as -12 loads the same cursor as 12 below.
    EXPECT_EQ(SetCursorKind(-2), 0);
    EXPECT_EQ(CurrentCursorKind(), 2);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_EQ(SetCursorKind(1), 2);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    // System cursors are shared, so loading one twice gives the same handle and handles can be
    // compared directly. Kinds 13 and 25 show the arrow as the fallback.
    const struct {
        int32_t kind;
        LPCWSTR system;
    } cases[] = {{0, IDC_ARROW}, {5, IDC_ARROW}, {8, IDC_SIZEALL}, {9, IDC_APPSTARTING},
                 {10, IDC_SIZENESW}, {11, IDC_SIZENWSE}, {12, IDC_SIZEWE}, {13, IDC_ARROW},
                 {25, IDC_ARROW}, {-12, IDC_SIZEWE}};
    for (const auto& c : cases) EXPECT_EQ(LoadCursorByKind(c.kind), LoadCursorW(nullptr, c.system)) << c.kind;
    RunModuleExits();
}

} // namespace
