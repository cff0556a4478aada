// Writes the table of the exact null distribution of the rank sum: for
// every pair of sample sizes m, n = 1..20 and every rank sum w of the
// first sample, P(W <= w) as a little-endian single-precision number, in
// the order the program reads (m outermost, then n, then w ascending).
//
// The counts come from the recurrence on the largest observation: with
// U = W - m(m + 1)/2 the number of pairs in which the first sample's value
// is the larger, the largest of all m + n observations either belongs to
// the first sample (it exceeds all n others: u - n remains among m - 1 and
// n) or to the second (u remains among m and n - 1). Counts are exact in
// 64 bits: the largest, C(40, 20) = 137,846,528,820, needs 38.
//
// Usage: make_rank_sum_table <output file>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kLargest = 20;
constexpr int kLargestU = kLargest * kLargest;
constexpr long kValues = 44500;

uint64_t g_count[kLargest + 1][kLargest + 1][kLargestU + 1];

void CountAll()
{
    for (int m = 0; m <= kLargest; ++m) {
        for (int n = 0; n <= kLargest; ++n) {
            for (int u = 0; u <= kLargestU; ++u) {
                uint64_t c = 0;
                if (m == 0 || n == 0) c = u == 0 ? 1 : 0;
                else {
                    if (u >= n) c += g_count[m - 1][n][u - n];
                    c += g_count[m][n - 1][u];
                }
                g_count[m][n][u] = c;
            }
        }
    }
}

void PutSingle(std::vector<unsigned char>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>(bits >> (8 * b)));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_rank_sum_table <output file>\n");
        return 2;
    }
    CountAll();
    std::vector<unsigned char> out;
    out.reserve(4 * kValues);
    for (int m = 1; m <= kLargest; ++m) {
        for (int n = 1; n <= kLargest; ++n) {
            uint64_t total = 0;
            for (int u = 0; u <= m * n; ++u) total += g_count[m][n][u];
            uint64_t running = 0;
            for (int u = 0; u <= m * n; ++u) {
                running += g_count[m][n][u];
                // Both counts are below 2^53: the quotient is the correctly
                // rounded probability before it is narrowed.
                PutSingle(out, static_cast<float>(static_cast<double>(running) / static_cast<double>(total)));
            }
        }
    }
    if (out.size() != 4 * kValues) {
        std::fprintf(stderr, "make_rank_sum_table: %zu values instead of %ld\n", out.size() / 4, kValues);
        return 1;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "make_rank_sum_table: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
