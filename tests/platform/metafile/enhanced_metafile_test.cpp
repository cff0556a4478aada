// Enhanced metafiles: each call on a recording context becomes its record,
// laid out byte for byte as the published format gives it, and the finished
// picture keeps those bytes through handles, files and copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/test_folder.h"
#include "platform/clipboard.h"
#include "platform/metafile.h"

namespace {

// Drives the enhanced-metafile calls from recording to storage and compares the outcome with
// literal numbers. The usual path is to open a recording context, draw on it, close it for a
// picture handle, take the picture's bytes with Bits and cut them with Records; FindRecord,
// Fields, U32 and I32 then pick out the values to check. Closing ends the context, so anything
// asked of the device has to be read before it. The tests share no state: a picture's handle is
// deleted by the test that made it, except where the clipboard has taken it over. Wide converts
// char by char, so it suits ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Puts four bytes together lowest first, so 0A 14 1E 00 reads as 0x001E140A. The top byte is cast
// before its shift because a value of 0x80 or more would otherwise land in the sign bit of an int.
// There is no range check: the caller must know that at + 3 lies inside the vector.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
int32_t I32(const std::vector<uint8_t>& b, size_t at) { return static_cast<int32_t>(U32(b, at)); }

// Asks twice: with a null buffer the call only reports the size, and the second call fills a
// vector of exactly that size. The handle stays open and still belongs to the caller.
std::vector<uint8_t> Bits(HENHMETAFILE emf)
{
    const UINT size = GetEnhMetaFileBits(emf, 0, nullptr);
    std::vector<uint8_t> bytes(size);
    EXPECT_EQ(GetEnhMetaFileBits(emf, size, bytes.data()), size);
    return bytes;
}

struct Record {
    uint32_t type;
    std::vector<uint8_t> bytes; // the whole record, type and size included
};

// Walks the records; every size must land exactly on the end.
std::vector<Record> Records(const std::vector<uint8_t>& b)
{
    std::vector<Record> out;
    size_t at = 0;
    // Eight bytes are the least a record needs, its type and its size, so both reads below stay
    // inside the data.
    while (at + 8 <= b.size()) {
        const uint32_t size = U32(b, at + 4);
        // A size below eight would not get past the record's own type and size, and zero would
        // loop forever. Sizes must also be whole 32-bit words and end within the data, or the copy
        // below would read past it.
        if (size < 8 || size % 4 || at + size > b.size()) {
            ADD_FAILURE() << "bad record size " << size << " at " << at;
            return out;
        }
        out.push_back({U32(b, at), std::vector<uint8_t>(b.begin() + at, b.begin() + at + size)});
        at += size;
    }
    // One to seven stray bytes end the loop without an error; this check is what reports them.
    EXPECT_EQ(at, b.size());
    return out;
}

// Finds the record of the given type with nth counted from zero, or null if there are too few. The
// pointer refers into the caller's vector, so that vector must outlive it.
const Record* FindRecord(const std::vector<Record>& records, uint32_t type, int nth = 0)
{
    // The type is tested first, so nth drops only on records of the wanted type.
    for (const Record& r : records)
        if (r.type == type && nth-- == 0) return &r;
    return nullptr;
}

// Reads what follows type and size as signed 32-bit values, which lets a record be compared with
// one list. A bare eight-byte record gives an empty list, and a tail shorter than four bytes is
// left out.
std::vector<int32_t> Fields(const Record& r)
{
    std::vector<int32_t> out;
    for (size_t at = 8; at + 4 <= r.bytes.size(); at += 4) out.push_back(I32(r.bytes, at));
    return out;
}

// Checks the first and last records by raw offset, then reads the same header back through
// GetEnhMetaFileHeader, so that the stored layout and the structure must agree.
TEST(EnhancedMetafile, HeaderAndEndOfFileFrameTheRecords)
{
    const RECT frame{0, 0, 5000, 2500}; // 50 mm by 25 mm
    // The literal holds two null-terminated strings, and the compiler's own null after them makes
    // the closing double null: 7 + 1 + 5 + 1 + 1 = 15 characters.
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, u"Quorvel\0Chart\0");
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_ENHMETADC));
    Rectangle(dc, 10, 20, 110, 70);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_NE(emf, nullptr);
    EXPECT_EQ(GetObjectType(dc), 0u) << "the recording context is gone";
    const std::vector<uint8_t> b = Bits(emf);
    const std::vector<Record> records = Records(b);
    // Header, rectangle and end-of-file record are the least this picture can hold.
    ASSERT_GE(records.size(), 3u);

    const Record& header = records.front();
    EXPECT_EQ(header.type, static_cast<uint32_t>(EMR_HEADER));
    EXPECT_EQ(U32(b, 40), 0x464D4520u); // " EMF"
    EXPECT_EQ(U32(b, 44), 0x10000u);
    // The header's totals describe the finished picture: offset 48 holds its length in bytes and
    // offset 52 its number of records, with the header and the end-of-file record counted.
    EXPECT_EQ(U32(b, 48), b.size());
    EXPECT_EQ(U32(b, 52), records.size());
    // Bounds are inclusive device pixels; the default pen is one pixel wide.
    EXPECT_EQ((std::vector<int32_t>{I32(b, 8), I32(b, 12), I32(b, 16), I32(b, 20)}), (std::vector<int32_t>{10, 20, 109, 69}));
    // The frame given at creation is kept as it was, in hundredths of a millimetre, and is not
    // fitted to the bounds of the drawing.
    EXPECT_EQ((std::vector<int32_t>{I32(b, 24), I32(b, 28), I32(b, 32), I32(b, 36)}), (std::vector<int32_t>{0, 0, 5000, 2500}));
    // The description: 14 characters with both nulls and the final one.
    EXPECT_EQ(U32(b, 60), 15u);
    const uint32_t off = U32(b, 64);
    // The description starts right after the 108-byte fixed header.
    EXPECT_EQ(off, 108u);
    std::u16string description;
    for (uint32_t i = 0; i < 15; ++i) description += static_cast<char16_t>(b[off + 2 * i] | (b[off + 2 * i + 1] << 8));
    // The length is passed because the text has nulls inside; without it the string would end
    // after the first word.
    EXPECT_EQ(description, std::u16string(u"Quorvel\0Chart\0", 15));
    EXPECT_EQ(U32(b, 100), U32(b, 80) * 1000) << "micrometres follow millimetres";

    const Record& eof = records.back();
    EXPECT_EQ(eof.type, static_cast<uint32_t>(EMR_EOF));
    // No palette entries, their offset, and the record's own size of 20 repeated as its last
    // field, which lets a reader find the start of this record from the end of the file.
    EXPECT_EQ(Fields(eof), (std::vector<int32_t>{0, 16, 20}));

    ENHMETAHEADER h{};
    // A null buffer asks for the size needed; nothing is copied.
    EXPECT_EQ(GetEnhMetaFileHeader(emf, 0, nullptr), sizeof(ENHMETAHEADER));
    ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof h, &h), sizeof(ENHMETAHEADER));
    EXPECT_EQ(h.nBytes, b.size());
    EXPECT_EQ(h.rclFrame.right, 5000);
    EXPECT_EQ(h.rclBounds.bottom, 69);
    EXPECT_EQ(h.nDescription, 15u);
    EXPECT_GT(h.szlDevice.cx, 0);
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    // The first delete ends the handle, so a second one has to report failure.
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
}

TEST(EnhancedMetafile, FrameWithoutOneComesFromTheBounds)
{
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    // Both values are needed for the expected frame and must be read now, because the context is
    // gone after the close.
    const int pixelsX = GetDeviceCaps(dc, HORZRES), mmX = GetDeviceCaps(dc, HORZSIZE);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 0, 0, 201, 101);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ENHMETAHEADER h{};
    ASSERT_TRUE(GetEnhMetaFileHeader(emf, sizeof h, &h));
    EXPECT_EQ(h.rclBounds.right, 200);
    // The inclusive bounds 0 to 200 span 201 pixels; mmX * 100 is the device width in hundredths
    // of a millimetre. On a device 1280 pixels and 320 mm wide that would be 201 * 32000 / 1280 =
    // 5025, less one for the inclusive edge, so 5024.
    EXPECT_EQ(h.rclFrame.right, MulDiv(201, mmX * 100, pixelsX) - 1) << "inclusive, as the bounds";
    EXPECT_EQ(h.nDescription, 0u);
    EXPECT_EQ(h.offDescription, 0u);
    DeleteEnhMetaFile(emf);
}

// Each call and the fields of the record it leaves (after type and size).
TEST(EnhancedMetafile, CallsBecomeTheirRecords)
{
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
    const LOGBRUSH solid{BS_SOLID, RGB(4, 5, 6), 0};
    // The geometric style needs a brush description, and leads to the extended pen record instead
    // of the plain one.
    HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 4, &solid, 0, nullptr);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(9, 8, 7));
    SelectObject(dc, pen);
    SelectObject(dc, hatch);
    SelectObject(dc, pen); // the second time only selects
    SelectObject(dc, dashed);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SetTextColor(dc, RGB(10, 20, 30));
    SetBkMode(dc, TRANSPARENT);
    SetROP2(dc, R2_XORPEN);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1000, 500, nullptr);
    SetViewportOrgEx(dc, 4, 5, nullptr);
    SaveDC(dc);
    IntersectClipRect(dc, 1, 2, 3, 4);
    // Minus one means the latest saved state, and it is this relative number that the record must
    // keep.
    RestoreDC(dc, -1);
    MoveToEx(dc, 1, 2, nullptr);
    LineTo(dc, 30, 40);
    Ellipse(dc, 5, 6, 7, 8);
    RoundRect(dc, 1, 2, 3, 4, 5, 6);
    Pie(dc, 0, 0, 10, 10, 10, 5, 5, 0);
    // The negative y makes the polygon's bounds start above zero, so signed fields are covered
    // too.
    const POINT triangle[] = {{0, 0}, {10, 0}, {5, -8}};
    Polygon(dc, triangle, 3);
    Polyline(dc, triangle, 2);
    // The counts must add up to the number of points in the array below, 3 + 2 = 5.
    const INT counts[] = {3, 2};
    const POINT both[] = {{0, 0}, {10, 0}, {5, 8}, {20, 20}, {30, 20}};
    PolyPolygon(dc, both, counts, 2);
    const BYTE comment[] = {'a', 'b', 'c', 'd', 'e'};
    ASSERT_TRUE(GdiComment(dc, sizeof comment, comment));
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    const std::vector<uint8_t> b = Bits(emf);
    const std::vector<Record> records = Records(b);
    std::vector<uint32_t> types;
    for (const Record& r : records) types.push_back(r.type);
    // Comparing the whole list catches extra and missing records as well as wrong order. Creating
    // a pen or brush names no context, so its creation record appears only at the first select,
    // right before the select record.
    EXPECT_EQ(types, (std::vector<uint32_t>{EMR_HEADER, EMR_CREATEPEN, EMR_SELECTOBJECT, EMR_CREATEBRUSHINDIRECT,
                                            EMR_SELECTOBJECT, EMR_SELECTOBJECT, EMR_EXTCREATEPEN, EMR_SELECTOBJECT,
                                            EMR_SELECTOBJECT, EMR_SETTEXTCOLOR,
                                            EMR_SETBKMODE, EMR_SETROP2, EMR_SETMAPMODE, EMR_SETWINDOWEXTEX,
                                            EMR_SETVIEWPORTORGEX, EMR_SAVEDC, EMR_INTERSECTCLIPRECT, EMR_RESTOREDC,
                                            EMR_MOVETOEX, EMR_LINETO, EMR_ELLIPSE, EMR_ROUNDRECT, EMR_PIE, EMR_POLYGON,
                                            EMR_POLYLINE, EMR_POLYPOLYGON, EMR_GDICOMMENT, EMR_EOF}));
    using F = std::vector<int32_t>;
    // Pen: index, style, width as a point, colour.
    EXPECT_EQ(Fields(*FindRecord(records, EMR_CREATEPEN)), (F{1, PS_SOLID, 3, 0, 0x030201}));
    // Indexes for created objects start at 1, since entry 0 of the table stands for the metafile
    // itself.
    EXPECT_EQ(Fields(*FindRecord(records, EMR_SELECTOBJECT, 0)), (F{1}));
    // Colours keep red in the lowest byte, so RGB(9, 8, 7) is stored as 0x070809.
    EXPECT_EQ(Fields(*FindRecord(records, EMR_CREATEBRUSHINDIRECT)), (F{2, BS_HATCHED, 0x070809, HS_CROSS}));
    // Selecting the first pen again reuses index 1 and makes no new object.
    EXPECT_EQ(Fields(*FindRecord(records, EMR_SELECTOBJECT, 2)), (F{1}));
    // Extended pen: index, no brush bitmap (offsets and sizes), style, width, brush style, colour, hatch, no entries.
    EXPECT_EQ(Fields(*FindRecord(records, EMR_EXTCREATEPEN)),
              (F{3, 0, 0, 0, 0, PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 4, BS_SOLID, 0x060504, 0, 0}));
    // Stock objects are not created or given a table index. The high bit marks the value as a
    // stock object number, here 0x80000000 | 7.
    EXPECT_EQ(Fields(*FindRecord(records, EMR_SELECTOBJECT, 4)), (F{static_cast<int32_t>(0x80000000u | BLACK_PEN)}));
    EXPECT_EQ(Fields(*FindRecord(records, EMR_SETTEXTCOLOR)), (F{0x1E140A}));
    EXPECT_EQ(Fields(*FindRecord(records, EMR_SETBKMODE)), (F{TRANSPARENT}));
    EXPECT_EQ(Fields(*FindRecord(records, EMR_SETROP2)), (F{R2_XORPEN}));
    EXPECT_EQ(Fields(*FindRecord(records, EMR_SETMAPMODE)), (F{MM_ANISOTROPIC}));
    EXPECT_EQ(Fields(*FindRecord(records, EMR_SETWINDOWEXTEX)), (F{1000, 500}));
    EXPECT_EQ(Fields(*FindRecord(records, EMR_SETVIEWPORTORGEX)), (F{4, 5}));
    // Saving has no arguments, so the record is only its type and size.
    EXPECT_EQ(FindRecord(records, EMR_SAVEDC)->bytes.size(), 8u);
    EXPECT_EQ(Fields(*FindRecord(records, EMR_INTERSECTCLIPRECT)), (F{1, 2, 3, 4}));
    EXPECT_EQ(Fields(*FindRecord(records, EMR_RESTOREDC)), (F{-1}));
    EXPECT_EQ(Fields(*FindRecord(records, EMR_MOVETOEX)), (F{1, 2}));
    EXPECT_EQ(Fields(*FindRecord(records, EMR_LINETO)), (F{30, 40}));
    EXPECT_EQ(Fields(*FindRecord(records, EMR_ELLIPSE)), (F{5, 6, 7, 8}));
    EXPECT_EQ(Fields(*FindRecord(records, EMR_ROUNDRECT)), (F{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Fields(*FindRecord(records, EMR_PIE)), (F{0, 0, 10, 10, 10, 5, 5, 0}));
    // Polygons: logical bounds (inclusive), count, points.
    EXPECT_EQ(Fields(*FindRecord(records, EMR_POLYGON)), (F{0, -8, 10, 0, 3, 0, 0, 10, 0, 5, -8}));
    // The count is the 2 points passed to the call, not the 3 in the array.
    EXPECT_EQ(Fields(*FindRecord(records, EMR_POLYLINE)), (F{0, 0, 10, 0, 2, 0, 0, 10, 0}));
    // After the bounds come the number of polygons, 2, and the total of points, 5, then the count
    // for each polygon and last the points in one run.
    EXPECT_EQ(Fields(*FindRecord(records, EMR_POLYPOLYGON)),
              (F{0, 0, 30, 20, 2, 5, 3, 2, 0, 0, 10, 0, 5, 8, 20, 20, 30, 20}));
    // A comment: its length, then the bytes padded to four.
    const Record& c = *FindRecord(records, EMR_GDICOMMENT);
    // Type, size and length take 12 bytes; the 5 bytes of data make 17, padded to 20. The length
    // field still says 5, so a reader can tell data from padding.
    EXPECT_EQ(c.bytes.size(), 20u);
    EXPECT_EQ(U32(c.bytes, 8), 5u);
    EXPECT_EQ(std::string(c.bytes.begin() + 12, c.bytes.begin() + 17), "abcde");
    // Three objects were created: the table holds them and the metafile itself.
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof h, &h);
    // Indexes 1 to 3 plus the reserved entry 0. The stock pen and the repeated select add nothing.
    EXPECT_EQ(h.nHandles, 4);
    DeleteEnhMetaFile(emf);
    // The test still owns the pens and the brush; closing the metafile did not take them.
    DeleteObject(pen);
    DeleteObject(dashed);
    DeleteObject(hatch);
}

TEST(EnhancedMetafile, FontsAndTextKeepEveryField)
{
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    LOGFONTW lf{};
    lf.lfHeight = -13;
    lf.lfEscapement = 900;
    lf.lfOrientation = 900;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    // Five letters and the null, two bytes each, make 12.
    std::memcpy(lf.lfFaceName, u"Arial", 12);
    HFONT font = CreateFontIndirectW(&lf);
    SelectObject(dc, font);
    const INT spacing[] = {7, 8, 9};
    ExtTextOutW(dc, 40, 50, ETO_CLIPPED, nullptr, u"Abc", 3, spacing);
    TextOutW(dc, 1, 2, u"xy", 2);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    const std::vector<Record> records = Records(Bits(emf));

    const Record& f = *FindRecord(records, EMR_EXTCREATEFONTINDIRECTW);
    ASSERT_EQ(f.bytes.size(), 104u); // index and the 92-byte logical font
    // The index sits at offset 8 and the logical font starts at 12, so a font field is found at 12
    // plus its offset in LOGFONTW: the height at 12, the escapement at 20, the face name at 40.
    EXPECT_EQ(I32(f.bytes, 8), 1);
    EXPECT_EQ(I32(f.bytes, 12), -13);
    EXPECT_EQ(I32(f.bytes, 20), 900);
    EXPECT_EQ(I32(f.bytes, 24), 900);
    EXPECT_EQ(I32(f.bytes, 28), FW_BOLD);
    EXPECT_EQ(f.bytes[32], 1);
    EXPECT_EQ(f.bytes[35], DEFAULT_CHARSET);
    EXPECT_EQ(f.bytes[39], VARIABLE_PITCH | FF_SWISS);
    EXPECT_EQ(std::string(f.bytes.begin() + 40, f.bytes.begin() + 52), std::string("A\0r\0i\0a\0l\0\0\0", 12));

    const Record& t = *FindRecord(records, EMR_EXTTEXTOUTW, 0);
    EXPECT_EQ(U32(t.bytes, 24), 1u); // compatible graphics mode
    EXPECT_EQ(I32(t.bytes, 36), 40);
    EXPECT_EQ(I32(t.bytes, 40), 50);
    EXPECT_EQ(U32(t.bytes, 44), 3u);
    const uint32_t offString = U32(t.bytes, 48), offDx = U32(t.bytes, 72);
    EXPECT_EQ(U32(t.bytes, 52), static_cast<uint32_t>(ETO_CLIPPED));
    // The fixed part of the record ends at 76, and the string follows it directly.
    EXPECT_EQ(offString, 76u);
    // Three characters take 6 bytes and end at 82; the spacing array has to start on a multiple of
    // four, so at 84.
    EXPECT_EQ(offDx, 84u);
    EXPECT_EQ(std::string(t.bytes.begin() + offString, t.bytes.begin() + offString + 6), std::string("A\0b\0c\0", 6));
    EXPECT_EQ((std::vector<int32_t>{I32(t.bytes, offDx), I32(t.bytes, offDx + 4), I32(t.bytes, offDx + 8)}),
              (std::vector<int32_t>{7, 8, 9}));
    // Three 4-byte advances after offset 84 end the record at 96.
    EXPECT_EQ(t.bytes.size(), 96u);
    // Without spacing the advances are measured: they add up to the width.
    const Record& u = *FindRecord(records, EMR_EXTTEXTOUTW, 1);
    // The offset is read from the record rather than assumed, because it depends on the length of
    // the string.
    const uint32_t dx = U32(u.bytes, 72);
    EXPECT_GT(I32(u.bytes, dx), 0);
    // The measured advances depend on the font found, so no fixed numbers can be expected; the two
    // must only match the width between the record's left and right bounds.
    EXPECT_EQ(I32(u.bytes, dx) + I32(u.bytes, dx + 4), I32(u.bytes, 16) - I32(u.bytes, 8)) << "bounds span the advances";
    DeleteEnhMetaFile(emf);
    DeleteObject(font);
}

// Starts from a one-bit pattern and expects it in the record as a device-independent bitmap with
// 32 bits for each pixel, so a row of eight pixels takes 32 bytes.
TEST(EnhancedMetafile, PatternBrushStoresItsBitmap)
{
    // CreateBitmap takes rows padded to 16 bits, so the eight one-bit pixels of a row fill one
    // WORD, with the pattern in its low byte.
    const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(bitmap);
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    SelectObject(dc, brush);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    const std::vector<Record> records = Records(Bits(emf));
    const Record* p = FindRecord(records, EMR_CREATEDIBPATTERNBRUSHPT);
    ASSERT_NE(p, nullptr);
    const std::vector<uint8_t>& r = p->bytes;
    EXPECT_EQ(U32(r, 12), static_cast<uint32_t>(DIB_RGB_COLORS));
    // The header and the pixels are found through offsets counted from the start of the record,
    // not from the field that holds them.
    const uint32_t offBmi = U32(r, 16), offBits = U32(r, 24), cbBits = U32(r, 28);
    EXPECT_EQ(U32(r, offBmi), 40u);
    EXPECT_EQ(I32(r, offBmi + 4), 8);
    // A positive height marks the rows as stored bottom up, which the row arithmetic below relies
    // on.
    EXPECT_EQ(I32(r, offBmi + 8), 8);
    // The pixels are the last thing in the record, with nothing after them.
    EXPECT_EQ(offBits + cbBits, r.size());
    // Rows are stored bottom up: the last stored row is the first drawn, 0xAA.
    const size_t top = offBits + 7 * 32;
    EXPECT_NE(U32(r, top), U32(r, top + 4)) << "alternating pixels";
    // 0xAA is 10101010 and 0x55 is 01010101, so the first pixel of the top row must equal the
    // second pixel of the row below. This would fail if the pattern were shifted or its rows all
    // alike.
    EXPECT_EQ(U32(r, top), U32(r, offBits + 6 * 32 + 4));
    DeleteEnhMetaFile(emf);
    DeleteObject(brush);
    DeleteObject(bitmap);
}

TEST(EnhancedMetafile, ContextAnswersItsStateAndRefusesPixels)
{
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    SetTextColor(dc, RGB(1, 2, 3));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    SetWindowOrgEx(dc, 7, 8, nullptr);
    POINT origin{};
    GetWindowOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, 7);
    EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
    EXPECT_TRUE(Rectangle(dc, 0, 0, 5, 5));
    // A plain context has no picture to close; a closed one is gone.
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(CloseEnhMetaFile(memory), nullptr);
    EXPECT_TRUE(GdiComment(memory, 1, reinterpret_cast<const BYTE*>("x"))) << "ignored elsewhere";
    DeleteDC(memory);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_NE(emf, nullptr);
    EXPECT_EQ(CloseEnhMetaFile(dc), nullptr);
    // Even an empty comment fails on a closed context, while a live context that is not recording
    // accepts one and ignores it.
    EXPECT_FALSE(GdiComment(dc, 0, nullptr));
    DeleteEnhMetaFile(emf);
}

TEST(EnhancedMetafile, BitsFilesAndCopiesHoldTheSameBytes)
{
    const std::string folder = qvtest::ConfigFolder() + "/emf";
    qvtest::WriteFile(folder + "/placeholder", "");
    const std::u16string path = Wide(folder + "/chart.emf");
    HDC dc = CreateEnhMetaFileW(nullptr, path.c_str(), nullptr, u"a\0b\0");
    Ellipse(dc, 0, 0, 50, 40);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_NE(emf, nullptr);
    const std::vector<uint8_t> bytes = Bits(emf);
    // Read only after the close, which is what has to leave the complete picture in the file.
    const std::string stored = qvtest::ReadFile(folder + "/chart.emf");
    EXPECT_EQ(stored, std::string(bytes.begin(), bytes.end()));

    HENHMETAFILE read = GetEnhMetaFileW(path.c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Bits(read), bytes);
    const std::u16string copyPath = Wide(folder + "/copy.emf");
    HENHMETAFILE copy = CopyEnhMetaFileW(emf, copyPath.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(qvtest::ReadFile(folder + "/copy.emf"), stored);
    HENHMETAFILE memoryCopy = CopyEnhMetaFileW(emf, nullptr);
    // The source is deleted before the copy is read, so a copy that merely shared its data would
    // be caught.
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    EXPECT_EQ(Bits(memoryCopy), bytes) << "a copy outlives its source";
    HENHMETAFILE set = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    EXPECT_EQ(Bits(set), bytes);
    // One byte too few is enough to be refused: the call returns 0 and sets the error instead of
    // reporting a partial copy.
    std::vector<uint8_t> small(bytes.size() - 1);
    EXPECT_EQ(GetEnhMetaFileBits(set, static_cast<UINT>(small.size()), small.data()), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    for (HENHMETAFILE h : {read, copy, memoryCopy, set}) DeleteEnhMetaFile(h);

    // A file that cannot be written makes the close fail, not pass.
    const std::u16string bad = Wide(folder + "/missing/folder/chart.emf");
    dc = CreateEnhMetaFileW(nullptr, bad.c_str(), nullptr, nullptr);
    // Creation succeeds even though the folder does not exist; the write failure shows only at the
    // close, so callers have to check that result as well.
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(CloseEnhMetaFile(dc), nullptr);
    EXPECT_NE(GetLastError(), 0u);
}

// Damaged tables are refused whole rather than taken in part.
TEST(EnhancedMetafile, SetBitsRefusesDamagedPictures)
{
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    Rectangle(dc, 0, 0, 9, 9);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    const std::vector<uint8_t> good = Bits(emf);
    DeleteEnhMetaFile(emf);
    // Returns a copy of the good picture with one 32-bit value overwritten, lowest byte first. The
    // original stays untouched, so each case built this way carries a single fault. The offset
    // must leave room for four bytes.
    auto with = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    // The header's own size is also the offset of the record that follows it, and that record's
    // size field lies four bytes further on.
    const size_t first = U32(good, 4); // the first record after the header
    // The size of 26 lies above the eight-byte minimum but is not a multiple of four, so only the
    // word rule can refuse it.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"too short for a header", std::vector<uint8_t>(good.begin(), good.begin() + 80)},
        {"not a header first", with(0, EMR_EOF)},
        {"no signature", with(40, 0x12345678)},
        {"more bytes than given", with(48, static_cast<uint32_t>(good.size() + 4))},
        {"header larger than the file", with(4, static_cast<uint32_t>(good.size() + 8))},
        {"record of size zero", with(first + 4, 0)},
        {"record size not in words", with(first + 4, 26)},
        {"record past the end", with(first + 4, 0x7FFFFFF0)},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the error left by the one before cannot satisfy the
        // check.
        SetLastError(0);
        EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(c.bytes.size()), c.bytes.data()), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.what;
    }
    EXPECT_EQ(SetEnhMetaFileBits(0, nullptr), nullptr);
}

// Python's image library reads the header the way other readers do: the
// picture's size from its bounds.
TEST(EnhancedMetafile, PeerReadsTheHeader)
{
    const std::string folder = qvtest::ConfigFolder() + "/peer";
    qvtest::WriteFile(folder + "/placeholder", "");
    const std::u16string path = Wide(folder + "/box.emf");
    HDC dc = CreateEnhMetaFileW(nullptr, path.c_str(), nullptr, nullptr);
    SelectObject(dc, GetStockObject(NULL_PEN));
    // Right and bottom edges are exclusive, so the inclusive bounds run from 10 to 130 and from 20
    // to 80. The reader subtracts them without adding one, which gives 120 by 60.
    Rectangle(dc, 10, 20, 131, 81);
    // Closing writes the file; deleting the handle afterwards frees only the picture in memory,
    // and the file stays for the reader.
    DeleteEnhMetaFile(CloseEnhMetaFile(dc));
    const std::string out = folder + "/size.txt";
    // The script gets both paths as arguments and writes its answer to a file, since std::system
    // returns only a status.
    const std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                "open(sys.argv[2], 'w').write('%s %dx%d' % (im.format, im.width, im.height))\" '" +
                                folder + "/box.emf' '" + out + "'";
    // A missing interpreter or library also gives a non-zero status, so this test needs both
    // installed. Stopping here avoids comparing a result that was not written.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The library uses the one format name WMF for enhanced metafiles as well.
    EXPECT_EQ(qvtest::ReadFile(out), "WMF 120x60");
}

} // namespace

namespace {

// The clipboard takes a picture's handle and gives the same one back; once
// emptied, the picture is freed with it.
TEST(EnhancedMetafileClipboard, TakesAndGivesHandles)
{
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    Rectangle(dc, 0, 0, 10, 10);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    // The clipboard must be open before it can be emptied or filled, so the test stops if this
    // fails.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // On success the handle belongs to the clipboard, which is why this test does not delete it.
    EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, emf), emf);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
    // Comparing handles, not bytes, shows that no copy is handed out.
    EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), emf);
    EXPECT_EQ(GetObjectType(emf), static_cast<DWORD>(OBJ_ENHMETAFILE));
    // This is what releases the picture; the type query below returns 0 because the handle no
    // longer names an object.
    EmptyClipboard();
    EXPECT_EQ(GetObjectType(emf), 0u) << "freed with the clipboard's contents";
    CloseClipboard();
}

} // namespace
