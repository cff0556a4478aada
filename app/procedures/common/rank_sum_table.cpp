#include "app/procedures/common/rank_sum_table.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "app/base/file_layer.h"
#include "app/base/number_format.h"
#include "app/base/program_folders.h"

const char16_t kRankSumTableFileName[] = u"quorvel2.dat";

namespace {

// Room for a long program folder: a path that does not fit is no path.
constexpr uint32_t kTablePathCapacity = 4 * kPathCapacity;
// The value read is preset to this, so a read that delivered nothing is
// told from a stored probability.
constexpr float kNotFound = FLT_MAX;

WCHAR g_folderOverride[kTablePathCapacity] = {};

// The full name of the file in the program's folder (or the folder a test
// set); false when it cannot be had whole.
bool TablePath(WideSpan path)
{
    WCHAR folder[kTablePathCapacity] = {};
    if (g_folderOverride[0] != 0) CopyString(WideSpan(folder), WideView(g_folderOverride));
    else GetProgramFolder(WideSpan(folder));
    const uint32_t folderLength = StringLength(WideView(folder));
    // Without a folder the bare name would be looked for in the working
    // folder, which is just what must never happen.
    if (folderLength == 0) return false;
    const uint32_t nameLength = StringLength(WideView(kRankSumTableFileName));
    if (folderLength + nameLength + 1 > path.capacity()) return false;
    ConcatStrings(path, WideView(folder), WideView(kRankSumTableFileName));
    return true;
}

// One value of the file, kNotFound when the file is absent, of the wrong
// size or the read falls short.
float ReadStoredValue(int32_t index)
{
    WCHAR path[kTablePathCapacity] = {};
    if (!TablePath(WideSpan(path))) return kNotFound;
    FileRecord* file = OpenDiskFile(WideView(path), 0, false);
    if (file == nullptr) return kNotFound;
    float value = kNotFound;
    // A file of another size is not the table: a short or padded copy
    // would give probabilities of other sample sizes.
    if (GetDiskFileSize(file) == kRankSumTableBytes &&
        SeekDiskFile(file, 4 * index, 0) == static_cast<uint32_t>(4 * index)) {
        uint8_t bytes[4] = {};
        if (ReadFileBytes(file, bytes, 4) == 4) {
            const uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                  static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
            std::memcpy(&value, &bits, sizeof value);
            // A damaged file must not hand out a value no probability has.
            if (!(value >= 0.0f && value <= 1.0f)) value = kNotFound;
        }
    }
    CloseDiskFile(file);
    return value;
}

bool Whole(double r) { return std::floor(r) == r; }

} // namespace

int32_t RankSumTableIndex(int32_t m, int32_t n, int32_t w)
{
    if (m < 1 || m > kRankSumTableLargestSample || n < 1 || n > kRankSumTableLargestSample) return -1;
    const int32_t wmin = m * (m + 1) / 2;
    if (w < wmin || w > wmin + m * n) return -1;
    // Blocks of m: sizes 1..m - 1 before it hold sum over n of (k n + 1)
    // values each, that is 210 k + 20; inside the block of m the sizes
    // 1..n - 1 of the second sample hold m n (n - 1)/2 + n - 1.
    return 105 * m * (m - 1) + 20 * (m - 1) + m * n * (n - 1) / 2 + (n - 1) + (w - wmin);
}

double ReadRankSumTableValue(int32_t m, int32_t n, double w, bool& ok)
{
    ok = false;
    if (!(std::fabs(w) < 2147483647.0)) return kMissingReal;
    const int32_t index = RankSumTableIndex(m, n, static_cast<int32_t>(std::trunc(w)));
    if (index < 0) return kMissingReal;
    const float value = ReadStoredValue(index);
    if (value == kNotFound) return kMissingReal;
    ok = true;
    return static_cast<double>(value);
}

bool ExactRankSumProbability(int32_t m, int32_t n, double R1, double R2, double& T, double& P)
{
    P = 1.0;
    if (m < 1 || m > kRankSumTableLargestSample || n < 1 || n > kRankSumTableLargestSample) return false;
    const bool firstLower = R1 / m < R2 / n;
    const int32_t lowerSize = firstLower ? m : n;
    const int32_t otherSize = firstLower ? n : m;
    const double lowerSum = firstLower ? R1 : R2;
    const double otherSum = firstLower ? R2 : R1;
    bool okLower = false;
    const double b = ReadRankSumTableValue(lowerSize, otherSize, lowerSum, okLower);
    if (!okLower) return false;
    if (Whole(R1) && Whole(R2)) {
        // The other sample's rank sum is N(N + 1)/2 minus this one, so its
        // upper tail is this lower tail.
        T = lowerSum;
        P = std::fmin(1.0, 2.0 * b);
        return true;
    }
    bool okOther = false;
    const double a = ReadRankSumTableValue(otherSize, lowerSize, otherSum - 1.0, okOther);
    if (!okOther) return false;
    T = lowerSum;
    P = std::fmin(1.0, (1.0 - a) + b);
    return true;
}

void SetRankSumTableFolder(WideView folder) { CopyString(WideSpan(g_folderOverride), folder); }
