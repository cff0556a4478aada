/*
 * Turns an old graph style table into a current one in two stages: the upgrade steps rewrite the
 * old table in place, then two lists of offsets say which of its bytes go where in the current
 * table. The version byte inside the table drives the first stage: a step runs when that byte is
 * below its number and then stamps it, so a table enters the chain at its own version. Later steps
 * read bytes that earlier ones wrote, hence the order of the steps, and of the lines within a
 * step, is part of the result.
 */
#include "app/base/old_style_upgrade.h"

namespace {

using OldTable = uint8_t[kOldStyleTableSize];

// One assignment of an upgrade step over the bytes first..last of the old
// table: a constant, one source byte for all of them, or a run of source
// bytes (first takes source, first + 1 takes source + 1, ...). A source
// byte may be shifted right (halved once by the version-7 step).
enum class FillKind : uint8_t
{
    Constant,
    Same,
    Run
};
// The range includes both ends, and the fills of a list run in order, so a source may be a byte
// that an earlier fill has just set.
struct Fill
{
    uint16_t first;
    uint16_t last;
    FillKind kind;
    uint16_t source; // or the constant
    uint8_t shift = 0;
};
constexpr Fill Set(uint16_t at, uint8_t value)
{
    return {at, at, FillKind::Constant, value};
}
constexpr Fill SetRange(uint16_t first, uint16_t last, uint8_t value)
{
    return {first, last, FillKind::Constant, value};
}
constexpr Fill Copy(uint16_t at, uint16_t source)
{
    return {at, at, FillKind::Same, source};
}
constexpr Fill CopySame(uint16_t first, uint16_t last, uint16_t source)
{
    return {first, last, FillKind::Same, source};
}
constexpr Fill CopyRun(uint16_t first, uint16_t last, uint16_t source)
{
    return {first, last, FillKind::Run, source};
}

// The version-7 step: the element bytes that version 7 added, most of them
// derived from the colours and styles already there.
// clang-format off
constexpr Fill kVersion7[] = {
    Copy(17, 14), Copy(18, 7), Set(103, 2), Set(104, 3), SetRange(90, 97, 2), Set(105, 2),
    Set(106, 4), Set(107, 0), Set(108, 2), Copy(109, 11), Set(110, 0), Copy(111, 18),
    Set(113, 4), Set(120, 4), Copy(117, 44), Set(118, 1), Set(119, 2), Set(123, 2),
    Copy(114, 14), Copy(115, 103), Copy(116, 107), Copy(124, 44), Set(125, 0), Set(126, 4),
    Copy(127, 45), Copy(128, 57), Set(129, 2), Copy(130, 46), Copy(131, 25), Set(132, 2),
    Copy(133, 44), Set(134, 0), Set(135, 2), Copy(136, 44), Set(137, 0), Set(138, 2),
    Copy(139, 44), Copy(140, 44), Copy(141, 44), SetRange(142, 144, 0), SetRange(145, 147, 2),
    Copy(148, 44), Copy(149, 45), Copy(151, 46), Copy(150, 47), Copy(152, 48), Set(153, 0),
    Copy(154, 57), Copy(156, 58), Copy(155, 59), Copy(157, 60), Set(158, 4),
    SetRange(159, 161, 2), Set(162, 0), CopyRun(163, 169, 44), Set(170, 0),
    CopyRun(171, 176, 57), Set(177, 4), Set(178, 4), Set(179, 4), Set(180, 2), Set(181, 4),
    Set(182, 2), Set(183, 2), CopyRun(184, 191, 68), Set(192, 3), Copy(193, 44), Set(194, 2),
    Set(195, 2), Copy(196, 68), Copy(197, 80), Copy(198, 68),
    // Five groups of three (199, 202, ..., 211).
    Copy(199, 44), Set(200, 0), Set(201, 4), Copy(202, 44), Set(203, 0), Set(204, 4),
    Copy(205, 44), Set(206, 0), Set(207, 4), Copy(208, 44), Set(209, 0), Set(210, 4),
    Copy(211, 44), Set(212, 0), Set(213, 4),
    Copy(214, 44), Set(215, 2), Set(216, 2), Copy(217, 44), Set(218, 0), Set(219, 4),
    Set(220, 2), Set(221, 4), SetRange(222, 225, 4), Set(226, 4), Set(227, 2),
    CopyRun(228, 230, 44), CopyRun(232, 234, 56), Set(237, 4), Set(246, 4), Set(247, 1),
    Copy(248, 13), Copy(250, 106), Fill{249, 249, FillKind::Same, 106, 1},
    CopySame(251, 254, 10), Set(255, 2),
};
// clang-format on

void ApplyFills(OldTable& t, const Fill* fills, uint32_t count)
{
    // Order counts: byte 18 takes byte 7 before byte 111 takes byte 18, so 111 ends with the value
    // of byte 7 too. Byte 106 is set to 4 before byte 249 takes it shifted by one, which gives 2.
    for (uint32_t f = 0; f < count; ++f) {
        const Fill& fill = fills[f];
        for (uint32_t i = fill.first; i <= fill.last; ++i) {
            switch (fill.kind) {
            case FillKind::Constant: t[i] = static_cast<uint8_t>(fill.source); break;
            case FillKind::Same: t[i] = static_cast<uint8_t>(t[fill.source] >> fill.shift); break;
            // For CopyRun(163, 169, 44), byte 163 takes byte 44 and byte 169 takes byte 44 + 6 =
            // 50.
            case FillKind::Run: t[i] = t[fill.source + (i - fill.first)]; break;
            }
        }
    }
}

// Low byte first: 3595 is 14 * 256 + 11, so at offset 256 byte 256 gets 11 and byte 257 gets 14.
void SetWord(OldTable& t, uint32_t at, uint16_t value)
{
    t[at] = static_cast<uint8_t>(value & 0xFF);
    t[at + 1] = static_cast<uint8_t>(value >> 8);
}

// The series arrays that version 8 spread out of the eight-entry colour
// and style lists.
void UpgradeTo8(OldTable& t)
{
    for (uint32_t i = 261; i <= 292; ++i)
        t[i] = t[90 + (i - 261) % 8];
    // Subtracting 257 rather than 293 starts the cycle at its fifth entry: 293 takes 188, 296
    // takes 191 and 297 takes 184.
    for (uint32_t i = 293; i <= 324; ++i)
        t[i] = t[184 + (i - 257) % 8];
    // Each further group of eight starts one entry later: entries 0 to 7 take 80 to 87, entry 8
    // takes 81 and entry 15 takes 80.
    for (uint32_t k = 0; k < 32; ++k)
        t[325 + k] = t[80 + (k + k / 8) % 8];
    // Here the shift comes after sixteen entries: entry 15 takes 75 and entry 16 takes 69. This
    // loop and the one before it must run before bytes 56 to 87 are rewritten below, since that
    // range holds their sources.
    for (uint32_t k = 0; k < 32; ++k)
        t[357 + k] = t[68 + (k + k / 16) % 8];
    // This loop and the next read bytes 44 to 51 and 32 to 39, which the loop after them
    // overwrites.
    for (uint32_t i = 389; i <= 420; ++i)
        t[i] = t[44 + (i - 389) % 8];
    for (uint32_t i = 421; i <= 452; ++i)
        t[i] = t[32 + (i - 421) % 8];
    // Spreads in place: the first eight bytes copy onto themselves, so the later ones still read
    // the original values; 28 takes 20.
    for (uint32_t i = 20; i <= 51; ++i)
        t[i] = t[20 + (i - 20) % 8];
    // Also in place, with the one-entry shift: 56 to 63 keep their values and 64 takes 57.
    for (uint32_t k = 0; k < 32; ++k)
        t[56 + k] = t[56 + (k + k / 8) % 8];
    // Bytes 184 to 186 change only now because the array at 293 was read from them. Byte 390 holds
    // what byte 45 held before this step.
    t[184] = t[390];
    t[185] = t[57];
    t[186] = 0;
}

void UpgradeTo9(OldTable& t)
{
    for (uint32_t i = 487; i <= 518; ++i)
        t[i] = t[16];
    // Bytes 326 down to 296.
    for (uint32_t i = 519; i <= 549; ++i)
        t[i] = t[326 - (i - 519)];
    // Completes the 32 entries from 519 on: the descending run ends at byte 296, and the last
    // entry takes 325, next to the 326 it began with.
    t[550] = t[325];
    for (uint32_t i = 551; i <= 582; ++i)
        t[i] = t[16];
}

void UpgradeTo13(OldTable& t)
{
    for (uint32_t k = 0; k < 32; ++k) {
        t[618 + k] = t[56 + k];
        t[650 + k] = t[389 + k];
    }
    t[682] = 2;
}

// Each new array is the old one turned by one entry: 689 takes 294, 719 takes 324 and 720 wraps
// round to 293.
void UpgradeTo18(OldTable& t)
{
    // Entry 0 of each new array takes the old array's last entry.
    for (uint32_t i = 689; i <= 720; ++i)
        t[i] = t[293 + (i - 688) % 32];
    for (uint32_t i = 721; i <= 752; ++i)
        t[i] = t[325 + (i - 720) % 32];
    for (uint32_t i = 753; i <= 784; ++i)
        t[i] = t[357 + (i - 752) % 32];
}

void UpgradeTo21(OldTable& t)
{
    for (uint32_t j = 0; j <= 3; j += 3) {
        t[797 + j] = t[389];
        t[798 + j] = t[56];
        t[799 + j] = t[261];
    }
}

void UpgradeTo22(OldTable& t)
{
    for (uint32_t k = 0; k < 32; ++k) {
        t[803 + k] = t[389 + k];
        t[835 + k] = 0;
        t[867 + k] = t[18];
        t[899 + k] = t[261 + k];
        t[931 + k] = t[56 + k];
    }
}

// The bytes of the current table filled from single old bytes, in this
// order; kZero stands for the constant 0.
constexpr uint16_t kZero = 0xFFFF;
struct ByteCopy
{
    uint16_t to;
    uint16_t from;
};
// The pair {4, 112} carries the version along, so byte 4 of the current table holds 26 after a
// copy.
constexpr ByteCopy kCopyList[] = {
    {1, 1},     {5, kZero}, {7, 7},     {8, 8},     {9, 9},     {10, 10},   {11, 11},   {20, 12},
    {13, 13},   {32, 14},   {15, 15},   {37, 17},   {21, 18},   {26, 100},  {27, 101},  {30, 102},
    {33, 103},  {38, 104},  {24, 105},  {22, 106},  {34, 107},  {39, 108},  {41, 109},  {42, 110},
    {43, 111},  {44, 113},  {4, 112},   {46, 114},  {47, 115},  {48, 116},  {50, 117},  {51, 118},
    {52, 119},  {16, 120},  {54, 123},  {58, 124},  {59, 125},  {60, 126},  {62, 127},  {63, 128},
    {64, 129},  {66, 130},  {67, 131},  {68, 132},  {71, 133},  {72, 134},  {73, 135},  {79, 136},
    {80, 137},  {81, 138},  {83, 139},  {84, 140},  {85, 141},  {87, 142},  {88, 143},  {89, 144},
    {91, 145},  {92, 146},  {93, 147},  {95, 148},  {96, 149},  {97, 150},  {98, 151},  {99, 152},
    {101, 153}, {102, 154}, {103, 155}, {104, 156}, {105, 157}, {107, 158}, {108, 159}, {109, 160},
    {111, 161}, {112, 162}, {114, 163}, {115, 164}, {116, 165}, {117, 166}, {118, 167}, {119, 168},
    {120, 169}, {121, 935}, {125, 170}, {126, 171}, {127, 172}, {128, 173}, {129, 174}, {130, 175},
    {131, 176}, {132, 936}, {136, 177}, {137, 178}, {138, 179}, {139, 180}, {140, 181}, {141, 182},
    {142, 183}, {143, 937}, {147, 184}, {148, 185}, {149, 186}, {151, 187}, {152, 188}, {153, 189},
    {154, 190}, {155, 191}, {156, 485}, {28, 192},  {160, 193}, {161, 194}, {162, 195}, {164, 196},
    {165, 197}, {166, 198}, {168, 199}, {169, 200}, {170, 201}, {172, 202}, {173, 203}, {174, 204},
    {177, 205}, {178, 206}, {179, 207}, {181, 208}, {182, 209}, {183, 210}, {185, 211}, {186, 212},
    {187, 213}, {189, 214}, {190, 215}, {191, 216}, {197, 217}, {198, 218}, {199, 219}, {201, 220},
    {202, 221}, {203, 222}, {204, 223}, {205, 224}, {206, 225}, {207, 226}, {208, 227}, {212, 228},
    {213, 229}, {214, 230}, {215, 232}, {216, 233}, {217, 234}, {222, 237}, {193, 246}, {194, 247},
    {240, 248}, {241, 249}, {242, 250}, {245, 251}, {246, 252}, {247, 253}, {248, 254}, {55, 255},
    {17, 256},  {175, 257}, {250, 615}, {251, 616}, {252, 617}, {254, 682}, {255, 683}, {258, 684},
    {259, 685}, {260, 686}, {262, 687}, {263, 688}, {265, 785}, {266, 786}, {267, 787}, {75, 794},
    {76, 795},  {77, 796},  {270, 797}, {271, 798}, {272, 799}, {273, 800}, {274, 801}, {275, 802},
    {277, 933}, {278, 934}, {280, 940}, {281, 941},
};

// The per-series arrays: where each 100-entry array of the current table
// starts, and the 32-entry old array it repeats.
struct SeriesArray
{
    uint16_t current;
    uint16_t old;
};
constexpr SeriesArray kSeriesArrays[] = {
    {300, 261},  {800, 20},   {900, 56},   {400, 293},  {500, 325},  {600, 357},
    {700, 389},  {1000, 421}, {1100, 453}, {1200, 487}, {1300, 519}, {1400, 551},
    {2000, 583}, {1500, 618}, {1600, 650}, {1700, 689}, {1800, 721}, {1900, 753},
    {2100, 803}, {2200, 835}, {2300, 867}, {2400, 899}, {2500, 931},
};
constexpr uint32_t kCurrentSeries = 100;
constexpr uint32_t kOldSeries = 32;

// The tables never reach outside the two tables, whatever the bytes hold.
constexpr bool CopiesFit()
{
    for (const ByteCopy& c : kCopyList) {
        if (c.to >= kElementStyleTableSize) return false;
        if (c.from != kZero && c.from >= kOldStyleTableSize) return false;
    }
    for (const SeriesArray& a : kSeriesArrays) {
        if (a.current + kCurrentSeries > kElementStyleTableSize) return false;
        if (a.old + kOldSeries > kOldStyleTableSize) return false;
    }
    for (const Fill& f : kVersion7) {
        if (f.first > f.last || f.last >= kOldStyleTableSize) return false;
        if (f.kind == FillKind::Same && f.source >= kOldStyleTableSize) return false;
        if (f.kind == FillKind::Run && uint32_t{f.source} + f.last - f.first >= kOldStyleTableSize)
            return false;
    }
    return true;
}
// An offset out of range in the three lists stops the build. The offsets written in the step
// functions are not covered and need checking by hand when changed.
static_assert(CopiesFit());

bool AllZero(const OldTable& t)
{
    for (uint8_t b : t) {
        if (b != 0) return false;
    }
    return true;
}

} // namespace

bool UpgradeOldStyleTable(uint8_t (&old)[kOldStyleTableSize])
{
    // A reference into the table, so stamping the version also writes byte 112; no step may use
    // that byte for anything else.
    uint8_t& version = old[kOldStyleVersionByte];
    // Version 26 is refused too, so a table that has been upgraded cannot go through again.
    if (version < kOldestReadableStyleVersion || version > kNewestReadableStyleVersion)
        return false;
    // Each step runs when the table is older than the step's version and
    // ends by stamping that version.
    auto step = [&](uint8_t target, auto&& apply) {
        // A table of version 20 skips the steps up to 20 and runs 21 to 26.
        if (version >= target) return;
        apply();
        version = target;
    };
    step(7, [&] { ApplyFills(old, kVersion7, sizeof(kVersion7) / sizeof(kVersion7[0])); });
    step(8, [&] { UpgradeTo8(old); });
    step(9, [&] { UpgradeTo9(old); });
    step(10, [&] { SetWord(old, 256, 3595); });
    step(11, [&] {
        for (uint32_t i = 453; i <= 484; ++i)
            old[i] = old[15];
    });
    // Takes the first entry of the array at 357, the second of the one at 325 and the third of the
    // one at 293.
    step(12, [&] {
        old[615] = old[357];
        old[616] = old[326];
        old[617] = old[295];
    });
    step(13, [&] { UpgradeTo13(old); });
    step(14, [&] { old[683] = 2; });
    step(15, [&] {
        old[684] = old[389];
        old[685] = old[56];
        old[686] = old[261];
    });
    step(16, [&] { old[197] = 6; });
    step(17, [&] {
        old[687] = old[9];
        old[688] = old[9];
    });
    step(18, [&] { UpgradeTo18(old); });
    step(19, [&] {
        old[785] = old[44];
        SetWord(old, 786, 514);
    });
    // Byte 134 holds 0 to 4 in every table that goes further, whatever its
    // version.
    if (old[134] > 4) old[134] = 0;
    // Follows the limit on byte 134, so byte 795 gets the limited value: a 9 there gives 0 in
    // both.
    step(20, [&] {
        old[794] = old[133];
        old[795] = old[134];
        old[796] = old[135];
    });
    step(21, [&] { UpgradeTo21(old); });
    step(22, [&] { UpgradeTo22(old); });
    step(23, [&] {
        old[933] = old[196];
        old[934] = old[198];
    });
    step(24, [&] { old[227] = 3; });
    step(25, [&] {
        old[935] = old[149];
        SetWord(old, 936, 768);
    });
    step(26, [&] { SetWord(old, 940, 0); });
    return true;
}

bool CopyOldStyleTable(uint8_t (&old)[kOldStyleTableSize],
                       uint8_t (&current)[kElementStyleTableSize])
{
    // Both tests come before the first write to current. A successful upgrade changes old, so a
    // second call with the same table answers false.
    if (AllZero(old) || !UpgradeOldStyleTable(old)) return false;
    for (const ByteCopy& c : kCopyList)
        current[c.to] = c.from == kZero ? 0 : old[c.from];
    // Series from 32 on start over: index 99 is old entry 3, so in the array at 300 byte 399 takes
    // old byte 264.
    for (uint32_t s = 0; s < kCurrentSeries; ++s) {
        const uint32_t k = s % kOldSeries;
        for (const SeriesArray& a : kSeriesArrays)
            current[a.current + s] = old[a.old + k];
    }
    return true;
}
