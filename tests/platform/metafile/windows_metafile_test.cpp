// Windows metafiles: calls on a recording context become 16-bit records in
// the published layout, objects follow the table's lowest-free-slot rule,
// the picture keeps its bytes through handles and files, and playing it
// draws what the calls drew. Damaged pictures are refused or their broken
// records skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../gdi/gdi_fixture.h"
#include "common/test_folder.h"
#include "picture_file.h"
#include "test_graph.h"

using qvtest::Canvas;

namespace {

// Joins two bytes low byte first, so the bytes 32 0A (hex) read as 0x0A32. Nothing checks the
// range: `at + 1` must lie inside the vector, which callers ensure by testing the size first.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
// The low word comes first. The upper word is widened to unsigned before the shift, so a set top
// bit never shifts into the sign of an int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | (static_cast<uint32_t>(U16(b, at + 2)) << 16); }

std::vector<uint8_t> Bits(HMETAFILE wmf)
{
    // The first call has no buffer and only asks for the size; the second copies, and must report
    // exactly the same count.
    const UINT size = GetMetaFileBitsEx(wmf, 0, nullptr);
    std::vector<uint8_t> bytes(size);
    EXPECT_EQ(GetMetaFileBitsEx(wmf, size, bytes.data()), size);
    return bytes;
}

// One record without its size: the function number and the raw parameter bytes after it. `S`
// counts in 16-bit words, not bytes, and reads them signed, so 0xFFFD comes back as -3. The word
// asked for must exist in `params`.
struct Record {
    uint16_t function;
    std::vector<uint8_t> params;
    int16_t S(size_t word) const { return static_cast<int16_t>(params[word * 2] | (params[word * 2 + 1] << 8)); }
};

// Walks the records after the 18-byte header; the sizes must land on the end.
std::vector<Record> Records(const std::vector<uint8_t>& b)
{
    std::vector<Record> out;
    size_t at = 18;
    // Six bytes are the smallest record, a 32-bit size and a 16-bit function, so both reads below
    // stay inside the vector.
    while (at + 6 <= b.size()) {
        const uint32_t words = U32(b, at);
        // Sizes count 16-bit words and include the size field itself. Fewer than three could not
        // cover size and function, and zero would keep the walk on the same spot for ever.
        if (words < 3 || at + words * 2 > b.size()) {
            ADD_FAILURE() << "bad record size " << words << " at " << at;
            return out;
        }
        // The parameters start after the six bytes of size and function: a rectangle of 7 words,
        // 14 bytes, leaves 8 bytes or four coordinates.
        out.push_back({U16(b, at + 4), std::vector<uint8_t>(b.begin() + at + 6, b.begin() + at + words * 2)});
        at += words * 2;
    }
    // The loop also stops when one to five stray bytes remain; this check catches them.
    EXPECT_EQ(at, b.size());
    return out;
}

// Without a file name the picture is recorded in memory. The caller owns the returned handle and
// deletes it with DeleteMetaFile. A plain function pointer is enough because the lambdas passed in
// capture nothing.
HMETAFILE RecordWith(void (*draw)(HDC))
{
    HDC dc = CreateMetaFileW(nullptr);
    EXPECT_NE(dc, nullptr);
    draw(dc);
    return CloseMetaFile(dc);
}

// The image decoders read a metafile file by playing it onto a bitmap.
qvtest::PictureFile Decode(const std::vector<uint8_t>& bytes, const std::string& name)
{
    // The string is built from a pair of iterators, not a C string, so the zero bytes of the
    // picture survive. A refused picture comes back with width 0.
    return qvtest::LoadPicture(qvtest::WriteFile(qvtest::ConfigFolder() + "/wmf/" + name, std::string(bytes.begin(), bytes.end())));
}

int Differences(const Canvas& a, const Canvas& b)
{
    // Counts differing pixels, each comparison adding 0 or 1. The loops run over the size of `a`,
    // so both canvases must have the same size for the count to mean anything.
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) n += GetPixel(a.dc, x, y) != GetPixel(b.dc, x, y);
    return n;
}

TEST(WindowsMetafile, HeaderAndRecordsFollowTheLayout)
{
    HMETAFILE wmf = RecordWith(qvtest::DrawTestGraph);
    ASSERT_NE(wmf, nullptr);
    const std::vector<uint8_t> b = Bits(wmf);
    // The 18-byte header and the 6-byte end record make 24 bytes, the least a picture can have;
    // the fixed offsets read below all fall within that.
    ASSERT_GE(b.size(), 24u);
    EXPECT_EQ(U16(b, 0), 1);      // in memory
    EXPECT_EQ(U16(b, 2), 9);      // header words
    EXPECT_EQ(U16(b, 4), 0x0300); // version
    // The header gives the size of the whole picture in words, hence the doubling.
    EXPECT_EQ(U32(b, 6) * 2, b.size());
    EXPECT_EQ(U16(b, 16), 0);
    const std::vector<Record> records = Records(b);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().function, 0x0000) << "the end record closes the picture";
    uint32_t largest = 0;
    // A second walk is needed because `Record` does not keep its size. The header field is in
    // words too, so the sizes are compared undoubled.
    for (size_t at = 18; at + 6 <= b.size(); at += U32(b, at) * 2) largest = std::max(largest, U32(b, at));
    EXPECT_EQ(U32(b, 12), largest);
    // The window the renderer set, stored though the context maps as text.
    bool window = false, rectangle = false, text = false, comment = false;
    // The graph draws several rectangles, so a match is latched with `||`; a later rectangle with
    // other coordinates must not clear it.
    for (const Record& r : records) {
        // The extents are stored vertical first: 179, then 239.
        if (r.function == 0x020C) window = window || (r.S(0) == qvtest::kGraphHeight - 1 && r.S(1) == qvtest::kGraphWidth - 1);
        // Rectangle: bottom, right, top, left.
        if (r.function == 0x041B) rectangle = rectangle || (r.S(0) == 160 && r.S(1) == 50 && r.S(2) == 80 && r.S(3) == 20);
        if (r.function == 0x0A32) {
            // Y, X, length, options, then the 8-bit text and its advances.
            text = r.S(0) == 160 && r.S(1) == 5 && r.S(2) == 6 && std::string(r.params.begin() + 8, r.params.begin() + 14) == "Counts";
            // Four fixed words take 8 bytes, the six letters 6, and six 16-bit advances 12, so 26
            // in all. The even number of letters needs no filler byte before the advances.
            EXPECT_EQ(r.params.size(), 8u + 6 + 12) << "every character keeps its advance";
        }
        // The first word is the escape number, the second the byte count. BeginGroup sends seven
        // 32-bit words, 28 bytes, while EndGroup sends only 8 and does not match.
        if (r.function == 0x0626) comment = comment || (r.S(0) == 0x000F && r.S(1) == 28);
    }
    EXPECT_TRUE(window);
    EXPECT_TRUE(rectangle);
    EXPECT_TRUE(text);
    EXPECT_TRUE(comment) << "group comments travel as comment escapes";
    DeleteMetaFile(wmf);
}

// Creations take the lowest free slot, deletions free it; the writer
// deletes what can no longer be selected, so many pens need few slots.
TEST(WindowsMetafile, ObjectTableStaysSmallAndConsistent)
{
    // Forty short-lived pens would fill forty slots if none were reused. The saved level
    // afterwards makes the table cope with a brush that is selected only until RestoreDC brings
    // the earlier one back.
    auto draw = [](HDC dc) {
        for (int i = 0; i < 40; ++i) {
            HPEN pen = CreatePen(PS_SOLID, 1, RGB(i * 6, 0, 0));
            HGDIOBJ old = SelectObject(dc, pen);
            MoveToEx(dc, i, 0, nullptr);
            LineTo(dc, i, 50);
            // The pen is taken out of the context before it is deleted, as GDI does not delete a
            // pen that is still selected.
            SelectObject(dc, old);
            DeleteObject(pen);
        }
        SaveDC(dc);
        SelectObject(dc, GetStockObject(GRAY_BRUSH));
        Rectangle(dc, 0, 0, 10, 10);
        RestoreDC(dc, -1);
        Rectangle(dc, 20, 20, 30, 30);
    };
    HMETAFILE wmf = RecordWith(draw);
    ASSERT_NE(wmf, nullptr);
    const std::vector<uint8_t> b = Bits(wmf);
    // The object count in the header; a reader sizes its table from it, so every slot used below
    // must be smaller.
    const uint16_t tableSize = U16(b, 10);
    EXPECT_LE(tableSize, 4);
    std::set<int> slots;
    for (const Record& r : Records(b)) {
        // Pens, fonts, brushes and pattern brushes, in that order. Each creation occupies a slot,
        // and no record names the slot, so the test has to work it out as a player would.
        const bool creates = r.function == 0x02FA || r.function == 0x02FB || r.function == 0x02FC || r.function == 0x0142;
        if (creates) {
            // Replays the lowest-free-slot rule: with slots 0 and 2 taken, the next creation gets
            // 1.
            int slot = 0;
            while (slots.count(slot)) ++slot;
            ASSERT_LT(slot, tableSize);
            slots.insert(slot);
        } else if (r.function == 0x012D) {
            EXPECT_TRUE(slots.count(r.S(0))) << "selects an object that exists";
        } else if (r.function == 0x01F0) {
            // `erase` returns how many entries it removed, so deleting a slot that is already free
            // gives 0 and fails.
            EXPECT_EQ(slots.erase(r.S(0)), 1u) << "deletes an object that exists";
        }
    }
    EXPECT_TRUE(slots.empty()) << "every object is deleted before the end";
    DeleteMetaFile(wmf);
}

TEST(WindowsMetafile, PlayingDrawsTheFigureAsDrawingItDirectly)
{
    using namespace qvtest;
    Canvas direct(kGraphWidth, kGraphHeight), played(kGraphWidth, kGraphHeight);
    direct.Fill(RGB(255, 255, 255));
    played.Fill(RGB(255, 255, 255));
    DrawTestGraph(direct.dc);
    HMETAFILE wmf = RecordWith(DrawTestGraph);
    // PlayMetaFile takes no target rectangle, so the records' own coordinates must land on the
    // right pixels; both canvases therefore have the size of the graph.
    ASSERT_TRUE(PlayMetaFile(played.dc, wmf));
    // Half a percent of the area may differ: 240 * 180 / 200 allows fewer than 216 pixels.
    EXPECT_LT(Differences(direct, played), kGraphWidth * kGraphHeight / 200);
    for (const GraphProbe& p : GraphProbes()) EXPECT_EQ(GetPixel(played.dc, p.at.x, p.at.y), p.colour) << p.what;
    EXPECT_EQ(GetMapMode(played.dc), MM_TEXT) << "the context is left as it was";
    // SaveDC returns the new level, so 1 shows that playback left no saved state behind. The
    // RestoreDC after it takes this probe's own level off again.
    EXPECT_EQ(SaveDC(played.dc), 1);
    RestoreDC(played.dc, 1);
    DeleteMetaFile(wmf);
}

// Frames and fills stored by either kind play as they draw directly.
TEST(WindowsMetafile, FramesStayFramesInBothKinds)
{
    auto draw = [](HDC dc) {
        HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
        // Right and bottom are exclusive: the frame covers pixels 10 to 39 across and 10 to 29
        // down, which is why (39, 29) is its last corner and (40, 30) is already outside.
        const RECT frame{10, 10, 40, 30}, fill{50, 10, 60, 20};
        FrameRect(dc, &frame, red);
        FillRect(dc, &fill, red);
        DeleteObject(red);
    };
    HMETAFILE wmf = RecordWith(draw);
    HDC reference = CreateCompatibleDC(nullptr);
    // No frame rectangle is given, so the extent of the picture comes from what is drawn, and the
    // header is read afterwards to learn it.
    HDC emfDc = CreateEnhMetaFileW(reference, nullptr, nullptr, nullptr);
    DeleteDC(reference);
    draw(emfDc);
    HENHMETAFILE emf = CloseEnhMetaFile(emfDc);
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(emf, sizeof header, &header);
    Canvas direct(70, 40), fromWmf(70, 40), fromEmf(70, 40);
    for (const Canvas* c : {&direct, &fromWmf, &fromEmf}) c->Fill(RGB(255, 255, 255));
    draw(direct.dc);
    ASSERT_TRUE(PlayMetaFile(fromWmf.dc, wmf));
    // The enhanced picture's bounds onto the same pixels.
    const RECT bounds{header.rclBounds.left, header.rclBounds.top, header.rclBounds.right + 1, header.rclBounds.bottom + 1};
    // The header's bounds are inclusive while a RECT ends one past the last pixel, hence the added
    // ones. Bounds of 10, 10, 59, 29 become a target of 10, 10, 60, 30; without that the picture
    // would be squeezed by a pixel.
    ASSERT_TRUE(PlayEnhMetaFile(fromEmf.dc, emf, &bounds));
    for (const Canvas* played : {&fromWmf, &fromEmf}) {
        // Nothing is scaled here, so unlike the graph test no pixel may differ.
        EXPECT_EQ(Differences(direct, *played), 0);
        EXPECT_EQ(GetPixel(played->dc, 25, 20), RGB(255, 255, 255)) << "inside the frame";
        EXPECT_EQ(GetPixel(played->dc, 10, 20), RGB(200, 0, 0)) << "its left side";
        EXPECT_EQ(GetPixel(played->dc, 39, 29), RGB(200, 0, 0)) << "its last corner";
        EXPECT_EQ(GetPixel(played->dc, 40, 30), RGB(255, 255, 255)) << "past it";
    }
    DeleteMetaFile(wmf);
    DeleteEnhMetaFile(emf);
}

// The placeable header the program writes in front of its files.
std::vector<uint8_t> Placeable(int right, int bottom, int perInch)
{
    // The result is 22 bytes: the 32-bit key with its low word first, a handle, left, top, right,
    // bottom, units per inch, two reserved words and a checksum. Left and top stay zero, so right
    // and bottom are also the width and height.
    std::vector<uint8_t> h;
    auto put16 = [&](uint32_t v) { h.push_back(static_cast<uint8_t>(v)), h.push_back(static_cast<uint8_t>(v >> 8)); };
    put16(0xCDD7), put16(0x9AC6), put16(0), put16(0), put16(0), put16(static_cast<uint32_t>(right)),
        put16(static_cast<uint32_t>(bottom)), put16(static_cast<uint32_t>(perInch)), put16(0), put16(0);
    // The checksum is the exclusive or of the ten words before it, so it has to be computed after
    // they are all in place and appended last.
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= U16(h, i);
    put16(sum);
    return h;
}

TEST(WindowsMetafile, PlaceableHeaderIsSkippedAndGivesTheFrame)
{
    using namespace qvtest;
    HMETAFILE wmf = RecordWith(DrawTestGraph);
    std::vector<uint8_t> file = Placeable(kGraphWidth - 1, kGraphHeight - 1, 96);
    const std::vector<uint8_t> bits = Bits(wmf);
    file.insert(file.end(), bits.begin(), bits.end());
    // The 22 bytes in front are passed in along with the picture, so the reader has to recognise
    // the key and step over them.
    HMETAFILE read = SetMetaFileBitsEx(static_cast<UINT>(file.size()), file.data());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Bits(read), bits) << "the picture is what follows the placeable header";
    // The image decoders play it onto a bitmap of the header's size.
    const qvtest::PictureFile image = Decode(file, "placeable.wmf");
    // `PictureFile::At` does not check its range, so wrong sizes must end the test before the
    // probes index the pixels.
    ASSERT_EQ(image.width, static_cast<UINT>(kGraphWidth - 1));
    ASSERT_EQ(image.height, static_cast<UINT>(kGraphHeight - 1));
    for (const GraphProbe& p : GraphProbes()) EXPECT_EQ(image.At(p.at.x, p.at.y), p.colour) << p.what;
    // At the program's 128 units per inch the picture is three quarters as wide.
    std::vector<uint8_t> program = Placeable(kGraphWidth - 1, kGraphHeight - 1, 128);
    program.insert(program.end(), bits.begin(), bits.end());
    const qvtest::PictureFile smaller = Decode(program, "program.wmf");
    // The decoders work at 96 pixels per inch: 239 * 96 / 128 is 179.25 and rounds to 179, and 179
    // gives 134.25 and rounds to 134.
    EXPECT_EQ(smaller.width, static_cast<UINT>(MulDiv(kGraphWidth - 1, 96, 128)));
    EXPECT_EQ(smaller.height, static_cast<UINT>(MulDiv(kGraphHeight - 1, 96, 128)));
    DeleteMetaFile(read);
    DeleteMetaFile(wmf);
}

TEST(WindowsMetafile, FilesCopiesAndHandles)
{
    const std::string folder = qvtest::ConfigFolder() + "/wmf";
    qvtest::WriteFile(folder + "/placeholder", "");
    const std::u16string path = qvtest::Wide(folder + "/graph.wmf");
    HDC dc = CreateMetaFileW(path.c_str());
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_METADC));
    qvtest::DrawTestGraph(dc);
    // The refused call must leave the context open, since the next line still closes it properly
    // and expects a whole picture.
    EXPECT_EQ(CloseEnhMetaFile(dc), nullptr) << "a Windows metafile context is not closed as an enhanced one";
    HMETAFILE wmf = CloseMetaFile(dc);
    ASSERT_NE(wmf, nullptr);
    // Closing used up the context, so a second close yields nothing.
    EXPECT_EQ(CloseMetaFile(dc), nullptr);
    const std::string stored = qvtest::ReadFile(folder + "/graph.wmf");
    const std::vector<uint8_t> onDisk(stored.begin(), stored.end());
    // The file holds byte for byte what the handle returns, header included.
    EXPECT_EQ(onDisk, Bits(wmf));
    HMETAFILE again = GetMetaFileW(path.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Bits(again), onDisk);
    const std::u16string copyPath = qvtest::Wide(folder + "/copy.wmf");
    HMETAFILE copy = CopyMetaFileW(wmf, copyPath.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Bits(copy), onDisk);
    std::vector<uint8_t> small(10);
    // Ten bytes cannot hold even the header; the answer is 0 and not a partial count.
    EXPECT_EQ(GetMetaFileBitsEx(wmf, 10, small.data()), 0u) << "a cut-off copy is refused";
    EXPECT_TRUE(DeleteMetaFile(copy));
    EXPECT_TRUE(DeleteMetaFile(again));
    EXPECT_TRUE(DeleteMetaFile(wmf));
    EXPECT_FALSE(DeleteMetaFile(wmf));
    EXPECT_EQ(GetMetaFileW(qvtest::Wide(folder + "/missing.wmf").c_str()), nullptr);
}

void Put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(static_cast<uint8_t>(v)), b.push_back(static_cast<uint8_t>(v >> 8)); }

// A picture written by hand as another program would.
std::vector<uint8_t> Picture(const std::vector<std::vector<uint16_t>>& records, uint16_t objects = 2)
{
    // Each inner list starts with the function number. {0x041B, 9, 9, 1, 1} has 5 words, and two
    // more for the 32-bit size make a record of 7. With 9 header words and 3 for the end record
    // the picture has 19 words, 38 bytes.
    std::vector<uint8_t> b;
    // The two words after the version are the total size, filled in at the end; the largest-record
    // field stays zero.
    for (uint16_t w : {uint16_t{1}, uint16_t{9}, uint16_t{0x0300}, uint16_t{0}, uint16_t{0}, objects, uint16_t{0}, uint16_t{0}, uint16_t{0}}) Put16(b, w);
    for (const auto& r : records) {
        Put16(b, static_cast<uint16_t>(r.size() + 2)), Put16(b, 0);
        for (uint16_t w : r) Put16(b, w);
    }
    for (uint16_t w : {uint16_t{3}, uint16_t{0}, uint16_t{0}}) Put16(b, w);
    const uint32_t words = static_cast<uint32_t>(b.size() / 2);
    // Only the low 16 bits of the size are patched, which is enough for pictures below 65536
    // words.
    b[6] = static_cast<uint8_t>(words), b[7] = static_cast<uint8_t>(words >> 8);
    return b;
}

TEST(WindowsMetafile, ForeignRecordsPlayAndDamagedOnesAreSkipped)
{
    // Three objects are created although the header announces two: the palette takes slot 0, the
    // red brush 1 and the empty pen 2. The selections of 1 and 2 work only if the palette is
    // counted, and the empty pen keeps outlines off the shapes.
    const std::vector<std::vector<uint16_t>> records = {
        {0x00F7, 0x0300, 0},                  // a palette: takes slot 0 though it draws nothing
        {0x02FC, BS_SOLID, 0x00FF, 0x0000, 0}, // red brush, slot 1
        {0x012D, 1},
        {0x012D, 9},                          // beyond the table
        {0x02FA, PS_NULL, 0, 0, 0, 0},        // the table grows for a short count
        {0x012D, 2},
        {0x0324, 4, 0, 0, 40, 0, 40, 40, 0, 40}, // polygon
        {0x0324, 5000, 1, 2},                 // five thousand points in two words
        {0x0538, 1, 40000, 50, 50},           // a polygon count beyond the record
        {0x0A32, 5, 5, 0x7FFF, 0},            // text longer than its record
        {0x0F43, 0xCC20, 0x00CC, 0, 4, 4, 0, 0, 4, 4, 0, 0, 40, 0}, // bits without room for them
        {0x0127, static_cast<uint16_t>(-3)},  // restoring more than was saved
        {0x7777, 1, 2, 3},                    // unknown
        {0x041B, 90, 90, 60, 60},             // rectangle: bottom, right, top, left
    };
    const std::vector<uint8_t> bytes = Picture(records);
    HMETAFILE wmf = SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(wmf, nullptr);
    Canvas c(100, 100);
    c.Fill(RGB(255, 255, 255));
    // Playback as a whole succeeds even though several records in it are skipped.
    EXPECT_TRUE(PlayMetaFile(c.dc, wmf));
    EXPECT_EQ(GetPixel(c.dc, 20, 20), RGB(255, 0, 0)) << "the polygon";
    // The last rectangle is red only if neither the selection of slot 9 nor the failed restore
    // disturbed the brush chosen earlier.
    EXPECT_EQ(GetPixel(c.dc, 75, 75), RGB(255, 0, 0)) << "what follows the damage still plays";
    EXPECT_EQ(GetPixel(c.dc, 50, 20), RGB(255, 255, 255));
    EXPECT_EQ(SaveDC(c.dc), 1);
    RestoreDC(c.dc, 1);
    DeleteMetaFile(wmf);
}

TEST(WindowsMetafile, DamagedPicturesAreRefused)
{
    // 38 bytes: the header up to 18, the rectangle up to 32, then the end record. Damage to this
    // structure refuses the picture on loading, whereas bad parameters inside a well-formed record
    // are only skipped on playing.
    const std::vector<uint8_t> good = Picture({{0x041B, 9, 9, 1, 1}});
    // One byte at `at` is replaced by `value`, then the picture is cut to `keep` bytes. Offset 18
    // is the low byte of the first record's size: 0xFF claims 255 words, 510 bytes, in a picture
    // of 38. The last case writes back the value already there, so only the cut matters.
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        size_t keep;
    };
    const Case cases[] = {
        {"a record larger than the picture", 18, 0xFF, good.size()},
        {"a record of fewer than three words", 18, 2, good.size()},
        {"an unknown header size", 2, 7, good.size()},
        {"an unknown type", 0, 5, good.size()},
        {"no room for the header", 0, 1, 12},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        // The byte is patched while the vector still has its full length; the cut comes second.
        bad[c.at] = c.value;
        bad.resize(c.keep);
        EXPECT_EQ(SetMetaFileBitsEx(static_cast<UINT>(bad.size()), bad.data()), nullptr) << c.what;
    }
    EXPECT_EQ(SetMetaFileBitsEx(0, nullptr), nullptr);
}

TEST(WindowsMetafile, ImageDecodersReadMetafilesByPlayingThem)
{
    using namespace qvtest;
    HMETAFILE wmf = RecordWith(DrawTestGraph);
    const std::vector<uint8_t> bits = Bits(wmf);
    // The handle can go at once, as `Bits` returned a copy.
    DeleteMetaFile(wmf);
    // Without a placeable header the window the records set is the frame.
    const qvtest::PictureFile image = Decode(bits, "plain.wmf");
    ASSERT_EQ(image.width, static_cast<UINT>(kGraphWidth - 1));
    ASSERT_EQ(image.height, static_cast<UINT>(kGraphHeight - 1));
    for (const GraphProbe& p : GraphProbes()) EXPECT_EQ(image.At(p.at.x, p.at.y), p.colour) << p.what;
    // A header alone, without a size, is a damaged picture, not an unknown kind.
    const std::vector<uint8_t> bare(bits.begin(), bits.begin() + 18);
    // The 18 bytes left are a header with no records, so no window gives a size, and a width of 0
    // is how LoadPicture reports refusal.
    EXPECT_EQ(Decode(bare, "bare.wmf").width, 0u);
}

} // namespace
