/*
 * Carries font descriptions between three forms: the byte records of the files, the stored
 * structures with sizes in points, and the LOGFONTW with a pixel height from which GDI makes
 * fonts. A record is read into its structure field by field and turned into a LOGFONTW at the
 * screen's resolution, where an empty or System face gives way to a built-in font. The same
 * builders fill a small cache of shared fonts, each made on request and kept in a file-level
 * handle. InitFontModule must run before the first request, because it sets those handles to null
 * without deleting them.
 */
#include "app/base/fonts.h"

#include <cstring>

#include "app/base/ansi_strings.h"
#include "app/base/bounded_strings.h"
#include "app/base/code_page.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/module_exit.h"
#include "app/base/string_compare.h"

namespace {

// One row for each FaceCode value. The table is indexed by the code, so its rows must keep the
// enum's order, and kFaceArialBold must stay the last code because BuildLogFont uses it as the
// upper bound.
struct FaceEntry {
    const WCHAR* face;
    uint8_t pitchAndFamily;
    bool italic;
};
// The faces by code. "Arial Bold" is asked for as a face of its own (the
// font mapper gives it the bold cut), and italic.
constexpr FaceEntry kFaces[] = {
    {u"Arial", 0, false},          {u"Consolas", FF_MODERN, false}, {u"Segoe UI Symbol", 0, false},
    {u"Symbol", 0, false},         {u"WingDings", 0, false},        {u"MS Shell Dlg 2", 0, false},
    {u"Tahoma", 0, false},         {u"Arial Bold", 0, true},
};

HFONT g_symbolFont = nullptr;
HFONT g_wingdingsFont = nullptr;
HFONT g_arialBoldFont = nullptr;
HFONT g_messageFonts[kMessageFontCount] = {};
// Not reset by InitFontModule, so running that again does not register the exit step twice.
bool g_exitRegistered = false;

int32_t ResolutionOf(HWND window)
{
    // A null window gives the device context of the screen. The result is above zero in every
    // case, which matters because HeightToPoints divides by it; 96 stands in when no resolution
    // can be read.
    HDC dc = GetDC(window);
    int32_t dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc) ReleaseDC(window, dc);
    return dpi > 0 ? dpi : 96;
}

// A negative height asks GDI for a character height rather than a cell height. MulDiv rounds to
// the nearest: 10 points at 96 dpi are 13.33, so -13, and -13 goes back through 9.75 to 10 points.
int32_t PointsToHeight(int32_t points, int32_t dpi) { return -MulDiv(points, dpi, 72); }
int32_t HeightToPoints(int32_t height, int32_t dpi) { return -MulDiv(height, 72, dpi); }

// Stops at 31 units even when the capacity is 32, so a copy of this length into a zeroed field of
// 32 units keeps its terminator.
uint32_t FaceLength(const WCHAR* face, uint32_t capacity)
{
    uint32_t n = 0;
    while (n < capacity && n < kFaceUnits && face[n] != 0) ++n;
    return n;
}

bool IsSystemFace(WideView face) { return face.length() == 0 || StringsEqualNoCase(face, WideView(u"System")); }

void PutInt32(uint8_t* at, int32_t value)
{
    // Shifting an unsigned value fixes the byte order whatever the machine's own is, and negative
    // numbers keep their two's complement form: -13 is stored as F3 FF FF FF.
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetInt32(const uint8_t* at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<int32_t>(v);
}

// The 28 bytes both records share.
template <typename Record>
void ReadCommon(const uint8_t* bytes, Record& font)
{
    // These offsets and those of WriteCommon must change together. Five int32 fill bytes 0 to 19
    // and eight single bytes fill 20 to 27, so the face starts at 28 in both records.
    font.points = GetInt32(bytes + 0);
    font.width = GetInt32(bytes + 4);
    font.escapement = GetInt32(bytes + 8);
    font.orientation = GetInt32(bytes + 12);
    font.weight = GetInt32(bytes + 16);
    font.italic = bytes[20];
    font.underline = bytes[21];
    font.strikeOut = bytes[22];
    font.charSet = bytes[23];
    font.outPrecision = bytes[24];
    font.clipPrecision = bytes[25];
    font.quality = bytes[26];
    font.pitchAndFamily = bytes[27];
}

template <typename Record>
void WriteCommon(const Record& font, uint8_t* bytes)
{
    PutInt32(bytes + 0, font.points);
    PutInt32(bytes + 4, font.width);
    PutInt32(bytes + 8, font.escapement);
    PutInt32(bytes + 12, font.orientation);
    PutInt32(bytes + 16, font.weight);
    bytes[20] = font.italic;
    bytes[21] = font.underline;
    bytes[22] = font.strikeOut;
    bytes[23] = font.charSet;
    bytes[24] = font.outPrecision;
    bytes[25] = font.clipPrecision;
    bytes[26] = font.quality;
    bytes[27] = font.pitchAndFamily;
}

template <typename Record>
void CopyCommonToLogFont(const Record& stored, int32_t height, LOGFONTW& font)
{
    // Clearing first leaves the face empty and zero-filled; the callers add it afterwards and rely
    // on those zeros as its terminator.
    font = LOGFONTW{};
    font.lfHeight = height;
    font.lfWidth = stored.width;
    font.lfEscapement = stored.escapement;
    font.lfOrientation = stored.orientation;
    font.lfWeight = stored.weight;
    font.lfItalic = stored.italic;
    font.lfUnderline = stored.underline;
    font.lfStrikeOut = stored.strikeOut;
    // The stored character set is passed over here; it survives only in the stored structures.
    font.lfCharSet = GetFontCharSet();
    font.lfOutPrecision = stored.outPrecision;
    font.lfClipPrecision = stored.clipPrecision;
    font.lfQuality = stored.quality;
    font.lfPitchAndFamily = stored.pitchAndFamily;
}

HFONT SharedFont(HFONT& slot, int32_t points, int32_t faceCode)
{
    // The slot refers to one of the file-level handles, so the size and the face matter only while
    // it is still null.
    if (!slot) {
        LOGFONTW font;
        BuildLogFont(points, faceCode, font);
        slot = CreateFontIndirectW(&font);
    }
    return slot;
}

void DeleteFont(HFONT& font)
{
    if (font) DeleteObject(font);
    // The null makes a second call harmless and lets a later request make the font again.
    font = nullptr;
}

} // namespace

void ReadStoredFont(const uint8_t (&bytes)[kStoredFontSize], StoredFont& font)
{
    font = StoredFont{};
    ReadCommon(bytes, font);
    // Up to the first zero or 31 units: the last unit is always the
    // terminator, whatever the file held there.
    for (uint32_t i = 0; i < kFaceUnits; ++i) {
        // The low byte comes first: 41 00 is the letter A. Units behind the first zero are not
        // taken over, so whatever the file held there is lost on the next write.
        const auto unit = static_cast<WCHAR>(bytes[28 + 2 * i] | (bytes[29 + 2 * i] << 8));
        if (unit == 0) break;
        font.face[i] = unit;
    }
}

void WriteStoredFont(const StoredFont& font, uint8_t (&bytes)[kStoredFontSize])
{
    // Zeroes the unused part of the face, so equal fonts give equal bytes.
    std::memset(bytes, 0, sizeof bytes);
    WriteCommon(font, bytes);
    const uint32_t length = FaceLength(font.face, 32);
    for (uint32_t i = 0; i < length; ++i) {
        bytes[28 + 2 * i] = static_cast<uint8_t>(font.face[i] & 0xFF);
        bytes[29 + 2 * i] = static_cast<uint8_t>(font.face[i] >> 8);
    }
}

void ReadAnsiStoredFont(const uint8_t (&bytes)[kAnsiStoredFontSize], AnsiStoredFont& font)
{
    font = AnsiStoredFont{};
    ReadCommon(bytes, font);
    for (uint32_t i = 0; i < kFaceUnits && bytes[28 + i] != 0; ++i) font.face[i] = static_cast<char>(bytes[28 + i]);
}

void WriteAnsiStoredFont(const AnsiStoredFont& font, uint8_t (&bytes)[kAnsiStoredFontSize])
{
    std::memset(bytes, 0, sizeof bytes);
    WriteCommon(font, bytes);
    // At most bytes 28 to 58 are written, so byte 59 keeps the zero from the clearing and ends the
    // face.
    for (uint32_t i = 0; i < kFaceUnits && font.face[i] != 0; ++i) bytes[28 + i] = static_cast<uint8_t>(font.face[i]);
}

uint8_t GetFontCharSet() { return DEFAULT_CHARSET; }

void FillLogFont(int32_t height, uint8_t pitchAndFamily, bool italic, const WCHAR* face, uint32_t faceLength,
                 LOGFONTW& font)
{
    font = LOGFONTW{};
    // At 96 dpi a height of 9 is taken as points and becomes -12, while -12 passes through
    // unchanged.
    font.lfHeight = height > 0 ? PointsToHeight(height, ResolutionOf(nullptr)) : height;
    font.lfWeight = FW_NORMAL;
    font.lfItalic = italic ? 1 : 0;
    font.lfCharSet = GetFontCharSet();
    font.lfPitchAndFamily = pitchAndFamily;
    // 31 units at most, so the face always ends with a zero in its field.
    const uint32_t length = face ? FaceLength(face, faceLength) : 0;
    for (uint32_t i = 0; i < length; ++i) font.lfFaceName[i] = face[i];
}

void BuildLogFont(int32_t points, int32_t faceCode, LOGFONTW& font)
{
    const FaceEntry& entry = faceCode >= 0 && faceCode <= kFaceArialBold ? kFaces[faceCode] : kFaces[kFaceArial];
    FillLogFont(points, entry.pitchAndFamily, entry.italic, entry.face, LF_FACESIZE, font);
}

void LogFontToStoredFont(const LOGFONTW& font, StoredFont& stored)
{
    stored = StoredFont{};
    // A height of -16 at 96 dpi is stored as 12 points. A positive cell height is stored as
    // negative points, and PointsToHeight makes it positive again.
    stored.points = HeightToPoints(font.lfHeight, ResolutionOf(nullptr));
    stored.width = font.lfWidth;
    stored.escapement = font.lfEscapement;
    stored.orientation = font.lfOrientation;
    stored.weight = font.lfWeight;
    stored.italic = font.lfItalic;
    stored.underline = font.lfUnderline;
    stored.strikeOut = font.lfStrikeOut;
    stored.charSet = font.lfCharSet;
    stored.outPrecision = font.lfOutPrecision;
    stored.clipPrecision = font.lfClipPrecision;
    stored.quality = font.lfQuality;
    stored.pitchAndFamily = font.lfPitchAndFamily;
    const uint32_t length = FaceLength(font.lfFaceName, LF_FACESIZE);
    for (uint32_t i = 0; i < length; ++i) stored.face[i] = font.lfFaceName[i];
}

void StoredFontToLogFont(const StoredFont& stored, LOGFONTW& font)
{
    const uint32_t length = FaceLength(stored.face, 32);
    // The replacement drops the whole stored description, its size and weight included, not just
    // the face.
    if (IsSystemFace(WideView(stored.face, length))) {
        BuildLogFont(10, kFaceConsolas, font);
        return;
    }
    CopyCommonToLogFont(stored, PointsToHeight(stored.points, ResolutionOf(nullptr)), font);
    for (uint32_t i = 0; i < length; ++i) font.lfFaceName[i] = stored.face[i];
}

void AnsiStoredFontToLogFont(const AnsiStoredFont& stored, LOGFONTW& font)
{
    uint32_t length = 0;
    while (length < kFaceUnits && stored.face[length] != 0) ++length;
    // Compared before the conversion, so the test does not depend on the code page.
    if (length == 0 || AnsiStringsEqualNoCase(AnsiView(stored.face, length), AnsiView("System"))) {
        BuildLogFont(10, kFaceConsolas, font);
        return;
    }
    CopyCommonToLogFont(stored, PointsToHeight(stored.points, ResolutionOf(nullptr)), font);
    WCHAR face[32] = {};
    AnsiToWide(AnsiView(stored.face, length), WideSpan(face, kFaceUnits + 1));
    // Measured again after the conversion, because in a multi-byte code page the count of units
    // can differ from the count of bytes.
    const uint32_t wide = FaceLength(face, 32);
    for (uint32_t i = 0; i < wide; ++i) font.lfFaceName[i] = face[i];
}

void AnsiStoredFontToStoredFont(const AnsiStoredFont& stored, StoredFont& font)
{
    // Here a System face is kept as it is; the built-in font replaces it only when
    // StoredFontToLogFont runs on the result.
    font = StoredFont{};
    font.points = stored.points;
    font.width = stored.width;
    font.escapement = stored.escapement;
    font.orientation = stored.orientation;
    font.weight = stored.weight;
    font.italic = stored.italic;
    font.underline = stored.underline;
    font.strikeOut = stored.strikeOut;
    font.charSet = stored.charSet;
    font.outPrecision = stored.outPrecision;
    font.clipPrecision = stored.clipPrecision;
    font.quality = stored.quality;
    font.pitchAndFamily = stored.pitchAndFamily;
    uint32_t length = 0;
    while (length < kFaceUnits && stored.face[length] != 0) ++length;
    WCHAR face[32] = {};
    AnsiToWide(AnsiView(stored.face, length), WideSpan(face, kFaceUnits + 1));
    const uint32_t wide = FaceLength(face, 32);
    for (uint32_t i = 0; i < wide; ++i) font.face[i] = face[i];
}

bool ClampFontSizePoints(HWND window, int32_t change, int32_t& height)
{
    const int32_t dpi = ResolutionOf(window);
    int32_t points = HeightToPoints(height, dpi);
    // Drops the sign, so the height written back is always negative. A positive 13 at 96 dpi with
    // no change becomes -13 and is reported as changed.
    if (points < 0) points = -points;
    points += change;
    if (points < 4) points = 4;
    if (points > 28) points = 28;
    const int32_t before = height;
    // At 96 dpi, -13 with a change of 1 goes from 10 to 11 points and gives -15. Even with a
    // change of 0 the limits can act: -100 is 75 points, is cut to 28 and gives -37.
    height = PointsToHeight(points, dpi);
    return height != before;
}

HFONT GetSymbolFont() { return SharedFont(g_symbolFont, 9, kFaceSymbol); }
HFONT GetWingdingsFont() { return SharedFont(g_wingdingsFont, 10, kFaceWingdings); }
HFONT GetArialBoldFont() { return SharedFont(g_arialBoldFont, 10, kFaceArialBold); }

HFONT GetMessageFont(int32_t which)
{
    if (which < 0 || which >= kMessageFontCount) return nullptr;
    HFONT& slot = g_messageFonts[which];
    // A font once made is kept until FreeCachedFonts, so a later change of the system's message
    // font is not picked up before then.
    if (slot) return slot;
    NONCLIENTMETRICSW metrics{};
    // The record without the padded border, which every system answers.
    metrics.cbSize = 500;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return nullptr;
    // Splits the number into weight and growth: 0 is plain, 1 is bold at the system's size, 3 is
    // bold and 2 pixels larger.
    int32_t grow = which;
    const bool bold = grow > 0;
    if (bold) --grow;
    const LOGFONTW& system = metrics.lfMessageFont;
    // Growing moves the height away from zero on either side: for 3, a system height of -12
    // becomes -14 and one of 16 becomes 18.
    const int32_t height = system.lfHeight > 0 ? system.lfHeight + grow : system.lfHeight - grow;
    LOGFONTW font;
    // A positive system height is a cell height in pixels, never points.
    FillLogFont(height > 0 ? -height : height, 0, false, system.lfFaceName, kFaceUnits, font);
    // FillLogFont would read a positive height as points, so it was given the negated one, and the
    // cell height is put back here: 18 went in as -18 and becomes 18 again.
    if (system.lfHeight > 0) font.lfHeight = height;
    const auto& services = GetDialogShellServices();
    // When the service is not set, the language counts as not Chinese, Japanese or Korean and the
    // font may be bold.
    const bool cjk = services.IsNonCjkLanguage && !services.IsNonCjkLanguage();
    if (bold && !cjk) font.lfWeight = FW_BOLD;
    slot = CreateFontIndirectW(&font);
    return slot;
}

void InitFontModule()
{
    g_symbolFont = g_wingdingsFont = g_arialBoldFont = nullptr;
    for (HFONT& font : g_messageFonts) font = nullptr;
    if (!g_exitRegistered) {
        RegisterModuleExit(FreeCachedFonts);
        g_exitRegistered = true;
    }
}

void FreeCachedFonts()
{
    // Handles given out earlier are invalid from here on, so windows and dialogs must be done with
    // them before this step.
    DeleteFont(g_symbolFont);
    DeleteFont(g_wingdingsFont);
    DeleteFont(g_arialBoldFont);
    for (HFONT& font : g_messageFonts) DeleteFont(font);
}
