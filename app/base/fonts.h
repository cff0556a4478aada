// The fonts the program describes itself, the record fonts are kept in
// (the options file and the data file hold it as it stands), and the few
// fonts many dialogs share.
//
// Sizes are kept in points and turned into pixel heights at the screen's
// vertical resolution (LOGPIXELSY, read at each conversion) when a font is
// made, so a stored font looks the same size at every display scale:
// points p give the height -MulDiv(p, dpi, 72), a height h gives the size
// -MulDiv(h, 72, dpi). Every description this module builds uses
// DEFAULT_CHARSET. User-interface thread only; the shared fonts belong to
// the module and stay valid until FreeCachedFonts at exit.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "platform/user.h"

// LOGFONTW with the size in points in place of the pixel height. Its
// stored form is 92 bytes, little-endian: five int32 (points, width,
// escapement, orientation, weight), eight bytes (italic, underline,
// strike-out, character set, output and clipping precision, quality,
// pitch and family) and the face as 32 UTF-16 units.
template <typename FaceUnit>
struct StoredFontRecord {
    int32_t points = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    FaceUnit face[32] = {};
};
using StoredFont = StoredFontRecord<WCHAR>;
// The older record of earlier files: the same first 28 bytes, then the face
// as 32 bytes of the system code page (60 bytes in all).
using AnsiStoredFont = StoredFontRecord<char>;
constexpr uint32_t kStoredFontSize = 92;
constexpr uint32_t kAnsiStoredFontSize = 60;
// A face holds at most 31 units and its terminator: a stored face without a
// zero in its 32 units is read as its first 31.
constexpr uint32_t kFaceUnits = 31;

// Field by field at the record's offsets. The face read from bytes always
// ends with a zero within 32 units.
void ReadStoredFont(const uint8_t (&bytes)[kStoredFontSize], StoredFont& font);
void WriteStoredFont(const StoredFont& font, uint8_t (&bytes)[kStoredFontSize]);
void ReadAnsiStoredFont(const uint8_t (&bytes)[kAnsiStoredFontSize], AnsiStoredFont& font);
void WriteAnsiStoredFont(const AnsiStoredFont& font, uint8_t (&bytes)[kAnsiStoredFontSize]);

// The faces the program builds fonts from, by code.
enum FaceCode : int32_t {
    kFaceArial = 0,
    kFaceConsolas = 1,
    kFaceSegoeUiSymbol = 2,
    kFaceSymbol = 3,
    kFaceWingdings = 4,
    kFaceShellDlg = 5,
    kFaceTahoma = 6,
    kFaceArialBold = 7,
};

// Always DEFAULT_CHARSET.
uint8_t GetFontCharSet();
// Clears the description, then: a height above 0 is points at the screen's
// resolution, 0 or below a pixel height kept as it is; weight 400; the
// given italic, pitch and family; DEFAULT_CHARSET; the face cut to 31 units
// and always terminated.
void FillLogFont(int32_t height, uint8_t pitchAndFamily, bool italic, const WCHAR* face, uint32_t faceLength,
                 LOGFONTW& font);
// The whole description of the face code (0..7; another code gives Arial)
// at the size in points.
void BuildLogFont(int32_t points, int32_t faceCode, LOGFONTW& font);

// The height becomes points; every other field is copied as it stands.
void LogFontToStoredFont(const LOGFONTW& font, StoredFont& stored);
// An empty face or "System" (any case) gives a 10-point Consolas; otherwise
// points become a pixel height, the other fields are copied and the
// character set becomes DEFAULT_CHARSET.
void StoredFontToLogFont(const StoredFont& stored, LOGFONTW& font);
void AnsiStoredFontToLogFont(const AnsiStoredFont& stored, LOGFONTW& font);
// Every field unchanged (points stay points), the face converted from the
// system code page.
void AnsiStoredFontToStoredFont(const AnsiStoredFont& stored, StoredFont& font);

// Turns the pixel height into points at the window's resolution, adds the
// change, keeps the result within 4..28 points and writes it back as a
// height; true when the height changed.
bool ClampFontSizePoints(HWND window, int32_t change, int32_t& height);

// The shared fonts, each made on its first request (a font that cannot be
// made is null and is tried again next time).
HFONT GetSymbolFont();    // 9 points, Symbol
HFONT GetWingdingsFont(); // 10 points, Wingdings
HFONT GetArialBoldFont(); // 10 points, Arial Bold
// The system's message font: 0 is the plain dialog font, n above 0 the bold
// form (not bold with a Chinese, Japanese or Korean interface) grown by
// n - 1 pixels, so 0 and 1 keep the system's size. One font per n, for n
// in 0..kMessageFontCount - 1; another n gives null.
constexpr int32_t kMessageFontCount = 8;
HFONT GetMessageFont(int32_t which);

// Start-up: no shared font is made; registers FreeCachedFonts as an exit
// step.
void InitFontModule();
// Exit: deletes every shared font made; running it again does nothing.
void FreeCachedFonts();
