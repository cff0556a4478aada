// The font records and descriptions at two screen resolutions, the stored
// bytes against a record written out by hand, and the shared fonts.
#include <cstring>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/fonts.h"
#include "platform/host.h"

namespace {

// Checks how stored font records turn into LOGFONTW descriptions and back, and how the shared font
// handles are kept. Heights depend on the screen resolution at the moment of conversion, so a test
// sets the screen first and converts afterwards. The resolution, the cached fonts and the shell
// services outlive a test, which is why TearDown puts all three back. The record tests work on
// plain bytes and structures; the last two tests ask for real font handles.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        QvHostSetScreen(1024, 768, 96);
        InitFontModule();
    }
    void TearDown() override
    {
        FreeCachedFonts();
        SetDialogShellServices({});
        QvHostSetScreen(1024, 768, 96);
    }
};

std::u16string FaceOf(const LOGFONTW& font) { return std::u16string(font.lfFaceName); }

// A 10-point bold italic "Arial" record, byte by byte: sizes little-endian
// at 0, 4, 8, 12, 16; flags at 20..27; the face from 28.
const uint8_t kArialRecord[kStoredFontSize] = {
    10, 0, 0, 0,   0, 0, 0, 0,   0x84, 0x03, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xBC, 0x02, 0, 0,
    1, 1, 0, 0xA1, 3, 2, 5, 0x22,
    'A', 0, 'r', 0, 'i', 0, 'a', 0, 'l', 0,
};

TEST_F(Fonts, StoredRecordReadsAndWritesAtItsOffsets)
{
    // Little-endian values from the record: 84 03 is 0x0384 = 900, BC 02 is 0x02BC = 700, and four
    // FF bytes are -1.
    StoredFont font;
    ReadStoredFont(kArialRecord, font);
    EXPECT_EQ(font.points, 10);
    EXPECT_EQ(font.escapement, 900);
    EXPECT_EQ(font.orientation, -1);
    EXPECT_EQ(font.weight, 700);
    EXPECT_EQ(font.italic, 1);
    EXPECT_EQ(font.underline, 1);
    EXPECT_EQ(font.strikeOut, 0);
    EXPECT_EQ(font.charSet, 0xA1);
    EXPECT_EQ(font.outPrecision, 3);
    EXPECT_EQ(font.clipPrecision, 2);
    EXPECT_EQ(font.quality, 5);
    EXPECT_EQ(font.pitchAndFamily, 0x22);
    EXPECT_EQ(std::u16string(font.face), u"Arial");
    // Left uninitialised on purpose of the comparison: the writer has to fill every byte itself,
    // including the zeros behind the face name.
    uint8_t written[kStoredFontSize];
    WriteStoredFont(font, written);
    EXPECT_EQ(std::memcmp(written, kArialRecord, kStoredFontSize), 0);
}

TEST_F(Fonts, FaceOfThirtyTwoUnitsIsCutToThirtyOneAndTerminated)
{
    const char16_t name[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"; // 32 units
    LOGFONTW font;
    // The length is passed as 32, without the literal's terminator, so the name alone would fill
    // the whole field.
    FillLogFont(10, 0, false, name, 32, font);
    EXPECT_EQ(FaceOf(font), std::u16string(name, 31));
    EXPECT_EQ(font.lfFaceName[31], 0);

    uint8_t bytes[kStoredFontSize] = {};
    bytes[0] = 12;
    // Low bytes alone are set and the high bytes stay zero, which gives 32 little-endian units and
    // no terminator anywhere in the face field.
    for (int i = 0; i < 32; ++i) bytes[28 + 2 * i] = static_cast<uint8_t>('a' + i % 26);
    StoredFont stored;
    ReadStoredFont(bytes, stored);
    EXPECT_EQ(std::u16string(stored.face).size(), 31u);
    // Even a record built in memory without a terminator converts within
    // its field.
    for (auto& unit : stored.face) unit = u'x';
    StoredFontToLogFont(stored, font);
    EXPECT_EQ(FaceOf(font), std::u16string(31, u'x'));
}

// A resolution and the height of 10 points there: 10 * 96 / 72 = 13.3 gives -13, and 10 * 144 / 72
// gives -20. The minus sign means character height, not cell height.
struct ResolutionCase {
    UINT dpi;
    int32_t tenPointHeight;
};

TEST_F(Fonts, EdgeCasesAtTwoResolutions)
{
    // -MulDiv(10, dpi, 72), rounded to nearest.
    for (const ResolutionCase c : {ResolutionCase{96, -13}, ResolutionCase{144, -20}}) {
        SCOPED_TRACE(c.dpi);
        QvHostSetScreen(1024, 768, c.dpi);

        StoredFont stored;
        stored.points = 10;
        // memcpy counts bytes: sizeof covers five units and the terminator, 12 bytes.
        std::memcpy(stored.face, u"Arial", sizeof u"Arial");
        LOGFONTW font;
        StoredFontToLogFont(stored, font);
        EXPECT_EQ(font.lfHeight, c.tenPointHeight);
        // The record sets just points and face, so this also checks its default character set.
        EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);

        // The older record with the same face gives the same font.
        AnsiStoredFont ansi;
        ansi.points = 10;
        std::memcpy(ansi.face, "Arial", 6);
        LOGFONTW fromAnsi;
        AnsiStoredFontToLogFont(ansi, fromAnsi);
        // The comparison covers the whole structure, so the units behind the face's terminator
        // have to agree as well.
        EXPECT_EQ(std::memcmp(&font, &fromAnsi, sizeof font), 0);

        // "System" in any case, or no face, is a 10-point Consolas.
        for (const char16_t* face : {u"System", u"sYsTeM", u""}) {
            StoredFont system;
            // 30 points and weight 700 differ from the expected result, which shows that the
            // record's own size and weight are ignored.
            system.points = 30;
            system.weight = 700;
            std::memcpy(system.face, face, (std::char_traits<char16_t>::length(face) + 1) * 2);
            StoredFontToLogFont(system, font);
            EXPECT_EQ(FaceOf(font), u"Consolas");
            EXPECT_EQ(font.lfHeight, c.tenPointHeight);
            EXPECT_EQ(font.lfWeight, 400);
            EXPECT_EQ(font.lfPitchAndFamily, FF_MODERN);
        }

        // A positive cell height is stored as negative points and comes
        // back as a positive height.
        LOGFONTW cell{};
        cell.lfHeight = 20;
        std::memcpy(cell.lfFaceName, u"Arial", sizeof u"Arial");
        LogFontToStoredFont(cell, stored);
        EXPECT_LT(stored.points, 0);
        StoredFontToLogFont(stored, font);
        EXPECT_GT(font.lfHeight, 0);

        // The text size commands stop at 28 and 4 points.
        int32_t height = -MulDiv(28, static_cast<int>(c.dpi), 72);
        EXPECT_FALSE(ClampFontSizePoints(nullptr, 1, height));
        EXPECT_EQ(height, -MulDiv(28, static_cast<int>(c.dpi), 72));
        height = -MulDiv(4, static_cast<int>(c.dpi), 72);
        EXPECT_FALSE(ClampFontSizePoints(nullptr, -1, height));
        // At 96 dpi -13 is 9.75 points, so reaching 11 requires it to count as 10. The new height
        // is then -15, or -22 at 144 dpi.
        height = c.tenPointHeight;
        EXPECT_TRUE(ClampFontSizePoints(nullptr, 1, height));
        EXPECT_EQ(height, -MulDiv(11, static_cast<int>(c.dpi), 72));
    }
}

TEST_F(Fonts, OlderRecordKeepsPointsAndCharacterSet)
{
    // Points are at byte 0, the character set at 23 and the face at 28, one byte per character.
    // The zeros of the array end the copied name.
    uint8_t bytes[kAnsiStoredFontSize] = {9, 0, 0, 0};
    bytes[23] = 0xEE;
    std::memcpy(bytes + 28, "Tahoma", 6);
    AnsiStoredFont ansi;
    ReadAnsiStoredFont(bytes, ansi);
    StoredFont stored;
    AnsiStoredFontToStoredFont(ansi, stored);
    EXPECT_EQ(stored.points, 9);
    EXPECT_EQ(stored.charSet, 0xEE);
    EXPECT_EQ(std::u16string(stored.face), u"Tahoma");
}

TEST_F(Fonts, FaceCodesAndSharedFonts)
{
    LOGFONTW font;
    BuildLogFont(10, kFaceArialBold, font);
    EXPECT_EQ(FaceOf(font), u"Arial Bold");
    EXPECT_EQ(font.lfItalic, 1);
    BuildLogFont(9, kFaceWingdings, font);
    EXPECT_EQ(FaceOf(font), u"WingDings");
    // 9 * 96 / 72 = 12.
    EXPECT_EQ(font.lfHeight, -12);

    HFONT symbol = GetSymbolFont();
    ASSERT_NE(symbol, nullptr);
    // The same handle comes back because the font is made once and then shared.
    EXPECT_EQ(GetSymbolFont(), symbol);
    ASSERT_NE(GetWingdingsFont(), nullptr);
    ASSERT_NE(GetArialBoldFont(), nullptr);
    FreeCachedFonts();
    // The second call finds nothing cached, as does the one in TearDown after it; both must do no
    // harm.
    FreeCachedFonts();
}

TEST_F(Fonts, MessageFontIsTheDialogFontAndItsBoldForm)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = 500;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0));
    EXPECT_NE(metrics.lfMessageFont.lfFaceName[0], 0);

    HFONT plain = GetMessageFont(0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(GetMessageFont(0), plain);
    LOGFONTW described{};
    ASSERT_EQ(GetObjectW(plain, sizeof described, &described), static_cast<int>(sizeof described));
    EXPECT_EQ(described.lfHeight, metrics.lfMessageFont.lfHeight);
    EXPECT_EQ(FaceOf(described), FaceOf(metrics.lfMessageFont));
    EXPECT_EQ(described.lfWeight, 400);

    ASSERT_EQ(GetObjectW(GetMessageFont(1), sizeof described, &described), static_cast<int>(sizeof described));
    EXPECT_EQ(described.lfWeight, 700);
    EXPECT_EQ(described.lfHeight, metrics.lfMessageFont.lfHeight);
    // Heights are negative here, so two less means two pixels taller.
    ASSERT_EQ(GetObjectW(GetMessageFont(3), sizeof described, &described), static_cast<int>(sizeof described));
    EXPECT_EQ(described.lfHeight, metrics.lfMessageFont.lfHeight - 2);

    // A Japanese interface gets no bold labels.
    FreeCachedFonts();
    DialogShellServices services{};
    services.IsNonCjkLanguage = [] { return false; };
    SetDialogShellServices(services);
    ASSERT_EQ(GetObjectW(GetMessageFont(1), sizeof described, &described), static_cast<int>(sizeof described));
    EXPECT_EQ(described.lfWeight, 400);
    EXPECT_EQ(GetMessageFont(-1), nullptr);
}

} // namespace
