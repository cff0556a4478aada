// Metafiles recorded through graphics objects, and graphics objects on
// bitmaps: the records a recording holds, the picture its plain records
// play back to, what two outside readers made of the same picture, and
// the life of a recording from start to hand-over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/gdi_fixture.h"
#include "platform/gdiplus.h"
#include "platform/metafile.h"
#include "test_graph.h"

using namespace Gdiplus;
using qvtest::Canvas;
using qvtest::Wide;

namespace {

class MetafileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GdiplusStartupInput input;
        input.SuppressExternalCodecs = TRUE;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
        screen_ = GetDC(nullptr);
    }
    void TearDown() override
    {
        ReleaseDC(nullptr, screen_);
        GdiplusShutdown(token_);
    }
    ULONG_PTR token_ = 0;
    HDC screen_ = nullptr;
};

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
float F32(const uint8_t* p)
{
    const uint32_t v = U32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}


std::vector<uint8_t> Bits(HENHMETAFILE emf)
{
    std::vector<uint8_t> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
    return bytes;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One record of the file: its type, and for comments of the enhanced-plus
// kind the type and flags of each record they carry.
struct Record {
    uint32_t type = 0;
    size_t at = 0;
    struct Plus {
        uint16_t type, flags;
        size_t at; // of its data
    };
    std::vector<Plus> plus;
};

std::vector<Record> Walk(const std::vector<uint8_t>& bytes)
{
    std::vector<Record> out;
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        Record r;
        r.type = U32(&bytes[at]);
        r.at = at;
        const uint32_t size = U32(&bytes[at + 4]);
        if (size < 8 || at + size > bytes.size()) break;
        if (r.type == EMR_GDICOMMENT && size >= 16 && U32(&bytes[at + 12]) == 0x2B464D45) {
            size_t p = at + 16;
            const size_t end = at + 12 + U32(&bytes[at + 8]);
            while (p + 12 <= end) {
                r.plus.push_back({U16(&bytes[p]), U16(&bytes[p + 2]), p + 12});
                const uint32_t plusSize = U32(&bytes[p + 4]);
                if (plusSize < 12) break;
                p += plusSize;
            }
        }
        out.push_back(r);
        at += size;
    }
    return out;
}

// The record types in order, the carried ones in brackets: what stays the
// same when only numbers change.
std::string Shape(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char buffer[32];
    for (const Record& r : Walk(bytes)) {
        std::snprintf(buffer, sizeof buffer, " %u", r.type);
        s += buffer;
        if (r.plus.empty()) continue;
        s += "[";
        for (const Record::Plus& p : r.plus) {
            std::snprintf(buffer, sizeof buffer, " %04X/%04X", p.type, p.flags);
            s += buffer;
        }
        s += " ]";
    }
    return s;
}

std::vector<uint8_t> RecordGraph()
{
    HDC screen = GetDC(nullptr);
    std::vector<uint8_t> bytes;
    {
        Metafile metafile(screen, Rect(0, 0, qvtest::kGraphWidth, qvtest::kGraphHeight), MetafileFrameUnitPixel,
                          EmfTypeEmfPlusDual, reinterpret_cast<LPCWSTR>(u"Quorvel graph"));
        EXPECT_EQ(metafile.GetLastStatus(), Ok);
        {
            Graphics g(&metafile);
            EXPECT_EQ(g.GetLastStatus(), Ok);
            qvtest::DrawTestGraph(g);
            EXPECT_EQ(g.GetLastStatus(), Ok);
        }
        HENHMETAFILE emf = metafile.GetHENHMETAFILE();
        EXPECT_NE(emf, nullptr);
        bytes = Bits(emf);
        DeleteEnhMetaFile(emf);
    }
    ReleaseDC(nullptr, screen);
    return bytes;
}

// ---- What a recording holds -------------------------------------------

TEST_F(MetafileTest, DualRecordingCarriesBothKindsOfRecords)
{
    const std::vector<uint8_t> bytes = RecordGraph();
    const std::vector<Record> records = Walk(bytes);
    ASSERT_GE(records.size(), 4u);
    EXPECT_EQ(records.front().type, static_cast<uint32_t>(EMR_HEADER));
    EXPECT_EQ(records.back().type, static_cast<uint32_t>(EMR_EOF));

    // The header of the enhanced-plus records comes first, marked dual,
    // with the reference's resolution; their end comes last.
    ASSERT_EQ(records[1].plus.size(), 1u);
    const Record::Plus header = records[1].plus[0];
    EXPECT_EQ(header.type, 0x4001);
    EXPECT_EQ(header.flags, 1);
    EXPECT_EQ(U32(&bytes[header.at]), 0xDBC01002u);
    EXPECT_EQ(U32(&bytes[header.at + 8]), 96u);
    const Record& last = records[records.size() - 2];
    ASSERT_EQ(last.plus.size(), 1u);
    EXPECT_EQ(last.plus[0].type, 0x4002);

    // Each drawing is followed by its plain records inside a saved state;
    // a lent context's steps follow a get-DC record, with nothing between.
    int fills = 0, gradients = 0, lends = 0, antialias = 0;
    for (size_t i = 0; i + 1 < records.size(); ++i) {
        for (size_t k = 0; k < records[i].plus.size(); ++k) {
            const Record::Plus& p = records[i].plus[k];
            if (p.type == 0x400A) {
                // A solid fill carries its colour; a gradient is an object
                // of the brush kind, written just before.
                if (p.flags & 0x8000) {
                    ++fills;
                } else {
                    ++gradients;
                    ASSERT_GT(k, 0u);
                    EXPECT_EQ(records[i].plus[k - 1].type, 0x4008);
                    EXPECT_EQ(records[i].plus[k - 1].flags >> 8, 1);
                    EXPECT_EQ(U32(&bytes[p.at]), records[i].plus[k - 1].flags & 0xFFu);
                }
                EXPECT_EQ(records[i + 1].type, static_cast<uint32_t>(EMR_SAVEDC));
            }
            if (p.type == 0x401E && p.flags == ((SmoothingModeAntiAlias << 1) | 1)) ++antialias;
        }
        if (records[i].plus.size() == 1 && records[i].plus[0].type == 0x4004) {
            ++lends;
            EXPECT_TRUE(records[i + 1].plus.empty());
            EXPECT_NE(records[i + 1].type, static_cast<uint32_t>(EMR_SAVEDC));
        }
    }
    // The dashed pen: width 6 in world units, miter joins, dash style 1;
    // the string in its own characters, in a font object of 20 pixels.
    bool dashedPen = false, text = false;
    for (const Record& r : records)
        for (const Record::Plus& p : r.plus) {
            if (p.type == 0x4008 && (p.flags >> 8) == 2) {
                const uint8_t* d = &bytes[p.at];
                if (U32(d + 8) == 0x38 && F32(d + 16) == 6.0f && U32(d + 20) == 0 && U32(d + 28) == 1) dashedPen = true;
            }
            if (p.type == 0x401C) {
                const uint8_t* d = &bytes[p.at];
                ASSERT_EQ(U32(d + 8), 7u);
                std::u16string s;
                for (int i = 0; i < 7; ++i) s.push_back(static_cast<char16_t>(U16(d + 28 + 2 * i)));
                text = s == u"Quorvel";
            }
        }
    EXPECT_TRUE(dashedPen);
    EXPECT_TRUE(text);
    EXPECT_EQ(fills, 3);     // the background and two bars
    EXPECT_EQ(gradients, 1);
    EXPECT_EQ(lends, 3);     // two group comments and the pattern fill
    EXPECT_EQ(antialias, 1); // switched on once for the circle
}

// The clip goes down in page units with no world transform, which is
// written again after it; the plain records clip and turn the same way.
TEST_F(MetafileTest, StateIsWrittenBeforeTheDrawingItAffects)
{
    Metafile metafile(screen_, Rect(0, 0, 100, 100), MetafileFrameUnitPixel);
    {
        Graphics g(&metafile);
        g.SetClip(Rect(40, 0, 8, 40));
        g.TranslateTransform(50.0f, 0.0f);
        g.RotateTransform(90.0f);
        SolidBrush brush(Color(0, 128, 0));
        g.FillRectangle(&brush, 0.0f, 0.0f, 10.0f, 5.0f);
    }
    HENHMETAFILE emf = metafile.GetHENHMETAFILE();
    const std::vector<uint8_t> bytes = Bits(emf);
    DeleteEnhMetaFile(emf);
    std::vector<Record::Plus> plus;
    std::vector<uint32_t> plain;
    for (const Record& r : Walk(bytes)) {
        plus.insert(plus.end(), r.plus.begin(), r.plus.end());
        if (r.plus.empty()) plain.push_back(r.type);
    }
    std::vector<uint16_t> types;
    for (const Record::Plus& p : plus) types.push_back(p.type);
    const std::vector<uint16_t> want = {0x4001, 0x401E, 0x4030, 0x402A, 0x4031, 0x4032, 0x402A, 0x400A, 0x4002};
    ASSERT_EQ(types, want);
    const Record::Plus clip = plus[5];
    EXPECT_EQ(clip.flags, 0); // replacing
    const float rect[4] = {F32(&bytes[clip.at]), F32(&bytes[clip.at + 4]), F32(&bytes[clip.at + 8]), F32(&bytes[clip.at + 12])};
    EXPECT_EQ(rect[0], 40.0f);
    EXPECT_EQ(rect[1], 0.0f);
    EXPECT_EQ(rect[2], 8.0f);
    EXPECT_EQ(rect[3], 40.0f);
    // Turned a quarter after the shift: (x, y) lands at (50 - y, x).
    const Record::Plus world = plus[6];
    const float m[6] = {F32(&bytes[world.at]),      F32(&bytes[world.at + 4]),  F32(&bytes[world.at + 8]),
                        F32(&bytes[world.at + 12]), F32(&bytes[world.at + 16]), F32(&bytes[world.at + 20])};
    EXPECT_NEAR(m[0], 0.0f, 1e-6);
    EXPECT_NEAR(m[1], 1.0f, 1e-6);
    EXPECT_NEAR(m[2], -1.0f, 1e-6);
    EXPECT_NEAR(m[3], 0.0f, 1e-6);
    EXPECT_NEAR(m[4], 50.0f, 1e-4);
    EXPECT_NEAR(m[5], 0.0f, 1e-4);
    const std::vector<uint32_t> fallback = {EMR_HEADER, EMR_SAVEDC, EMR_INTERSECTCLIPRECT, EMR_SELECTOBJECT, EMR_SETPOLYFILLMODE,
                                            EMR_CREATEBRUSHINDIRECT, EMR_SELECTOBJECT, EMR_POLYGON, EMR_RESTOREDC, EMR_EOF};
    EXPECT_EQ(plain, fallback);
    // The plain polygon lies where the turned rectangle does.
    Canvas canvas(100, 100);
    canvas.Fill(RGB(255, 255, 255));
    HENHMETAFILE again = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    const RECT all{0, 0, 100, 100};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, again, &all));
    DeleteEnhMetaFile(again);
    EXPECT_EQ(GetPixel(canvas.dc, 46, 5), RGB(0, 128, 0));     // inside the turned rectangle and the clip
    EXPECT_EQ(GetPixel(canvas.dc, 49, 5), RGB(255, 255, 255)); // in the rectangle, cut by the clip
    EXPECT_EQ(GetPixel(canvas.dc, 52, 2), RGB(255, 255, 255)); // the unturned place
}

TEST_F(MetafileTest, PixelFrameAndDescriptionAreKept)
{
    Metafile metafile(screen_, Rect(0, 0, 400, 300), MetafileFrameUnitPixel, EmfTypeEmfPlusDual,
                      reinterpret_cast<LPCWSTR>(u"Quorvel graph"));
    EXPECT_EQ(metafile.GetWidth(), 400u);
    EXPECT_EQ(metafile.GetHeight(), 300u);
    HENHMETAFILE emf = metafile.GetHENHMETAFILE();
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER header{};
    ASSERT_GT(GetEnhMetaFileHeader(emf, sizeof header, &header), 0u);
    // 0.01 mm per pixel of the reference.
    const double perPixel = GetDeviceCaps(screen_, HORZSIZE) * 100.0 / GetDeviceCaps(screen_, HORZRES);
    EXPECT_NEAR(header.rclFrame.right, 400 * perPixel, 1.0);
    EXPECT_NEAR(header.rclFrame.bottom, 300 * GetDeviceCaps(screen_, VERTSIZE) * 100.0 / GetDeviceCaps(screen_, VERTRES), 1.0);
    const std::vector<uint8_t> bytes = Bits(emf);
    ASSERT_EQ(header.nDescription, 15u); // the text, its null and the closing null
    std::u16string description;
    for (UINT i = 0; i < 13; ++i) description.push_back(static_cast<char16_t>(U16(&bytes[header.offDescription + 2 * i])));
    EXPECT_EQ(description, u"Quorvel graph");
    DeleteEnhMetaFile(emf);
}

// ---- Pictures of the graph --------------------------------------------

// Where a picture of the graph, at its own scale, has the graph's colours.
struct Probe {
    const char* what;
    double x, y;
    COLORREF colour;
};
const Probe kProbes[] = {
    {"red bar", 100, 80, qvtest::kRed},
    {"blue bar", 270, 70, qvtest::kBlue},
    {"between the bars", 180, 70, RGB(255, 255, 255)},
    {"first dash", 48, qvtest::kDashY, qvtest::kGreen},
    {"first gap", 61, qvtest::kDashY, RGB(255, 255, 255)},
    {"second dash", 72, qvtest::kDashY, qvtest::kGreen},
    {"circle at the right", qvtest::kCircleX + qvtest::kCircleRadius, qvtest::kCircleY, qvtest::kBlack},
    {"circle at the top", qvtest::kCircleX, qvtest::kCircleY - qvtest::kCircleRadius, qvtest::kBlack},
    {"inside the circle", qvtest::kCircleX, qvtest::kCircleY, RGB(255, 255, 255)},
    {"gradient's top row", 205, qvtest::kGradientBox.top, qvtest::kYellow},
    {"gradient's bottom row", 205, qvtest::kGradientBox.bottom - 1, qvtest::kTeal},
};

bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// A picture as colours; transparent pixels are the white page.
struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return RGB(255, 255, 255);
        return pixels[static_cast<size_t>(y) * width + x];
    }
};

Picture FromBitmap(GpBitmap* bitmap)
{
    Picture p;
    UINT w = 0, h = 0;
    GdipGetImageWidth(bitmap, &w);
    GdipGetImageHeight(bitmap, &h);
    p.width = static_cast<int>(w);
    p.height = static_cast<int>(h);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            ARGB c = 0;
            GdipBitmapGetPixel(bitmap, x, y, &c);
            const unsigned a = c >> 24;
            auto over = [a](unsigned v) { return (v * a + 255 * (255 - a) + 127) / 255; };
            p.pixels.push_back(RGB(over((c >> 16) & 0xFF), over((c >> 8) & 0xFF), over(c & 0xFF)));
        }
    return p;
}

Picture FromCanvas(const Canvas& canvas)
{
    Picture p;
    p.width = canvas.width;
    p.height = canvas.height;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.pixels.push_back(GetPixel(canvas.dc, x, y));
    return p;
}

// Where a reader put the graph in its picture: the picture's pixels per
// pixel of the graph, and the graph's corner.
struct Placement {
    double scale = 1, x = 0, y = 0;
};

// A colour within two pixels of the probe.
bool FoundNear(const Picture& p, const Placement& at, const Probe& probe, int tolerance)
{
    const int cx = static_cast<int>(std::lround(at.x + probe.x * at.scale));
    const int cy = static_cast<int>(std::lround(at.y + probe.y * at.scale));
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (Near(p.At(cx + dx, cy + dy), probe.colour, tolerance)) return true;
    return false;
}

// The box of the pixels near a colour, in the graph's coordinates, of
// the whole picture or of the part of it left of `right`.
qvtest::GraphBox InkBox(const Picture& p, const Placement& at, COLORREF colour, int tolerance, int right = qvtest::kGraphWidth)
{
    int l = p.width, t = p.height, r = -1, b = -1;
    const int end = std::min(p.width, static_cast<int>(std::lround(at.x + right * at.scale)));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < end; ++x)
            if (Near(p.At(x, y), colour, tolerance)) {
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
            }
    auto backX = [&at](int v) { return static_cast<int>(std::lround((v - at.x) / at.scale)); };
    auto backY = [&at](int v) { return static_cast<int>(std::lround((v - at.y) / at.scale)); };
    return {backX(l), backY(t), backX(r), backY(b)};
}

struct Reader {
    const char* name;
    Placement at;
    bool dashColour = true; // draws the dashed line in its colour
    bool pattern = true;    // draws the pattern brush of the lent context
};

void ExpectGraph(const Picture& p, const Reader& reader, int tolerance)
{
    const char* name = reader.name;
    const Placement& at = reader.at;
    ASSERT_GT(p.width, 0) << name;
    for (const Probe& probe : kProbes) {
        if (!reader.dashColour && probe.colour == qvtest::kGreen) continue;
        EXPECT_TRUE(FoundNear(p, at, probe, tolerance)) << name << ": " << probe.what;
    }
    auto expectBox = [&](const char* what, const qvtest::GraphBox& got, const qvtest::GraphBox& want) {
        EXPECT_NEAR(got.left, want.left, 2) << name << ": " << what;
        EXPECT_NEAR(got.top, want.top, 2) << name << ": " << what;
        EXPECT_NEAR(got.right, want.right, 2) << name << ": " << what;
        EXPECT_NEAR(got.bottom, want.bottom, 2) << name << ": " << what;
    };
    expectBox("red bar", InkBox(p, at, qvtest::kRed, tolerance), qvtest::kRedBar);
    expectBox("blue bar", InkBox(p, at, qvtest::kBlue, tolerance), qvtest::kBlueBar);
    // The line ends in a dash: 13 dashes and 13 gaps of 24 from its start.
    const qvtest::GraphBox dashes{qvtest::kDashLeft, qvtest::kDashY - qvtest::kDashWidth / 2,
                                  qvtest::kDashLeft + 13 * 24 + 18 > qvtest::kDashRight ? qvtest::kDashRight
                                                                                        : qvtest::kDashLeft + 13 * 24 + 18,
                                  qvtest::kDashY + qvtest::kDashWidth / 2};
    if (reader.dashColour) expectBox("dashed line", InkBox(p, at, qvtest::kGreen, tolerance), dashes);
    // Stripes on every fourth row across the pattern's box; readers anchor
    // the pattern on the device or on the box, and may smooth it.
    if (reader.pattern) {
        const qvtest::GraphBox stripes = InkBox(p, at, qvtest::kOrange, 2 * tolerance, qvtest::kGradientBox.left);
        const qvtest::GraphBox& box = qvtest::kPatternBox;
        EXPECT_NEAR(stripes.left, box.left, 2) << name << ": pattern";
        EXPECT_NEAR(stripes.right, box.right, 2) << name << ": pattern";
        EXPECT_GE(stripes.top, box.top - 2) << name << ": pattern";
        EXPECT_LE(stripes.top, box.top + 4 + 2) << name << ": pattern";
        EXPECT_LE(stripes.bottom, box.bottom + 2) << name << ": pattern";
        EXPECT_GE(stripes.bottom, box.bottom - 4 - 4) << name << ": pattern";
    }
    // The turned text stands in a column left of the pattern, its start
    // at the bottom, reading upwards: twenty pixels high, about seventy long.
    const qvtest::GraphBox text = InkBox(p, at, qvtest::kPurple, tolerance);
    EXPECT_NEAR(text.bottom, qvtest::kTextY, 3) << name << ": text start";
    EXPECT_GE(text.left, qvtest::kTextX - 2) << name << ": text side";
    EXPECT_LE(text.right, qvtest::kTextX + 26) << name << ": text side";
    EXPECT_NEAR(text.bottom - text.top, 75, 8) << name << ": text reads upwards";
}

TEST_F(MetafileTest, PlainRecordsPlayBackToTheGraph)
{
    const std::vector<uint8_t> bytes = RecordGraph();
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(emf, nullptr);
    Canvas canvas(qvtest::kGraphWidth, qvtest::kGraphHeight);
    canvas.Fill(RGB(255, 255, 255));
    const RECT all{0, 0, qvtest::kGraphWidth, qvtest::kGraphHeight};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, emf, &all));
    // Extended pens play in their own colour, dashes included.
    const Reader self{"playback", {}, true, true};
    ExpectGraph(FromCanvas(canvas), self, 40);
    DeleteEnhMetaFile(emf);
}

// Two outside readers were given data/emfplus_graph.emf by hand: one draws
// the enhanced-plus records (soffice --headless --convert-to png), the other
// the plain ones (inkscape --export-type=png). Their pictures are kept.
TEST_F(MetafileTest, OutsideReadersDrawTheGraph)
{
    // The first puts the picture in the middle of a page of 794 x 1123
    // pixels, at its own size, and leaves the pattern brush out (it does so
    // in plain pictures too); the second makes a picture of the frame.
    const Reader readers[] = {
        {"emfplus_graph_soffice.png", {1.0, (794 - qvtest::kGraphWidth) / 2, (1123 - qvtest::kGraphHeight) / 2}, true, false},
        {"emfplus_graph_inkscape.png", {1.0, 0, 0}, true, true},
    };
    for (const Reader& reader : readers) {
        const std::u16string path = Wide(std::string(QV_TEST_DATA_DIR) + "/" + reader.name);
        GpBitmap* bitmap = nullptr;
        ASSERT_EQ(GdipCreateBitmapFromFile(reinterpret_cast<LPCWSTR>(path.c_str()), &bitmap), Ok) << reader.name;
        ExpectGraph(FromBitmap(bitmap), reader, 40);
        GdipDisposeImage(bitmap);
    }
}

// What the readers were given is what is recorded now, record for record.
TEST_F(MetafileTest, RecordingMatchesWhatTheReadersRead)
{
    const std::vector<uint8_t> given = ReadFile(std::string(QV_TEST_DATA_DIR) + "/emfplus_graph.emf");
    ASSERT_FALSE(given.empty());
    EXPECT_EQ(Shape(RecordGraph()), Shape(given));
}

// Writes the readers' input again after a deliberate change:
// --gtest_also_run_disabled_tests --gtest_filter=*WriteReadersInput*
TEST_F(MetafileTest, DISABLED_WriteReadersInput)
{
    const std::vector<uint8_t> bytes = RecordGraph();
    std::ofstream out(std::string(QV_TEST_DATA_DIR) + "/emfplus_graph.emf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---- The life of a recording ------------------------------------------

TEST_F(MetafileTest, DisposingCompletesTheFile)
{
    const std::string path = std::string(QV_BIN_DIR) + "/metafile_test_dispose.emf";
    std::remove(path.c_str());
    const std::u16string wide = Wide(path);
    auto* metafile = new Metafile(reinterpret_cast<LPCWSTR>(wide.c_str()), screen_, Rect(0, 0, 50, 50), MetafileFrameUnitPixel);
    ASSERT_EQ(metafile->GetLastStatus(), Ok);
    Graphics g(metafile);
    SolidBrush brush(Color(255, 0, 0));
    EXPECT_EQ(g.FillRectangle(&brush, 0.0f, 0.0f, 10.0f, 10.0f), Ok);
    EXPECT_TRUE(ReadFile(path).empty()); // nothing until it is complete
    delete metafile;                      // with the graphics object still there
    const std::vector<uint8_t> bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty());
    const std::vector<Record> records = Walk(bytes);
    EXPECT_EQ(records.back().type, static_cast<uint32_t>(EMR_EOF));
    EXPECT_EQ(g.FillRectangle(&brush, 0.0f, 0.0f, 10.0f, 10.0f), WrongState);
    std::remove(path.c_str());
}

TEST_F(MetafileTest, HandedOverPictureOutlivesTheMetafile)
{
    HENHMETAFILE emf = nullptr;
    {
        Metafile metafile(screen_, Rect(0, 0, 20, 20), MetafileFrameUnitPixel);
        {
            Graphics g(&metafile);
            SolidBrush brush(Color(0, 0, 255));
            g.FillRectangle(&brush, 0.0f, 0.0f, 20.0f, 20.0f);
        }
        emf = metafile.GetHENHMETAFILE();
        ASSERT_NE(emf, nullptr);
        EXPECT_EQ(metafile.GetHENHMETAFILE(), nullptr); // handed over once
        EXPECT_EQ(metafile.GetLastStatus(), WrongState);
        Graphics again(&metafile);
        EXPECT_EQ(again.GetLastStatus(), WrongState); // the recording is over
    }
    Canvas canvas(20, 20);
    const RECT all{0, 0, 20, 20};
    ASSERT_TRUE(PlayEnhMetaFile(canvas.dc, emf, &all));
    EXPECT_EQ(GetPixel(canvas.dc, 10, 10), RGB(0, 0, 255));
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
}

TEST_F(MetafileTest, OneGraphicsObjectPerRecording)
{
    Metafile metafile(screen_, Rect(0, 0, 20, 20), MetafileFrameUnitPixel);
    Graphics first(&metafile);
    EXPECT_EQ(first.GetLastStatus(), Ok);
    Graphics second(&metafile);
    EXPECT_EQ(second.GetLastStatus(), WrongState);
}

TEST_F(MetafileTest, OnlyTheChosenKindsOfRecordsAreWritten)
{
    struct Case {
        EmfType type;
        bool plus, plain;
    };
    for (const Case& c : {Case{EmfTypeEmfOnly, false, true}, Case{EmfTypeEmfPlusOnly, true, false}}) {
        Metafile metafile(screen_, Rect(0, 0, 20, 20), MetafileFrameUnitPixel, c.type);
        {
            Graphics g(&metafile);
            SolidBrush brush(Color(0, 0, 255));
            g.FillRectangle(&brush, 0.0f, 0.0f, 20.0f, 20.0f);
        }
        HENHMETAFILE emf = metafile.GetHENHMETAFILE();
        bool plus = false, plain = false;
        for (const Record& r : Walk(Bits(emf))) {
            plus |= !r.plus.empty();
            plain |= r.type == EMR_POLYGON;
        }
        EXPECT_EQ(plus, c.plus) << c.type;
        EXPECT_EQ(plain, c.plain) << c.type;
        DeleteEnhMetaFile(emf);
    }
}

TEST_F(MetafileTest, BadArgumentsAreRefused)
{
    GpMetafile* metafile = nullptr;
    const RectF frame(0, 0, 10, 10);
    EXPECT_EQ(GdipRecordMetafile(nullptr, EmfTypeEmfPlusDual, &frame, MetafileFrameUnitPixel, nullptr, &metafile), InvalidParameter);
    EXPECT_EQ(GdipRecordMetafile(screen_, static_cast<EmfType>(9), &frame, MetafileFrameUnitPixel, nullptr, &metafile), InvalidParameter);
    const RectF negative(0, 0, -10, 10);
    EXPECT_EQ(GdipRecordMetafile(screen_, EmfTypeEmfPlusDual, &negative, MetafileFrameUnitPixel, nullptr, &metafile), InvalidParameter);
    EXPECT_EQ(GdipRecordMetafile(screen_, EmfTypeEmfPlusDual, &frame, static_cast<MetafileFrameUnit>(1), nullptr, &metafile),
              InvalidParameter);
    EXPECT_EQ(GdipRecordMetafileFileName(reinterpret_cast<LPCWSTR>(u""), screen_, EmfTypeEmfPlusDual, &frame,
                                         MetafileFrameUnitPixel, nullptr, &metafile),
              InvalidParameter);
    EXPECT_EQ(metafile, nullptr);
    HENHMETAFILE emf = nullptr;
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
    EXPECT_EQ(GdipGetHemfFromMetafile(bitmap, &emf), InvalidParameter); // not a metafile
    GdipDisposeImage(bitmap);
    EXPECT_EQ(GdipCreateBitmapFromScan0(0, 4, 0, PixelFormat32bppARGB, nullptr, &bitmap), InvalidParameter);
    EXPECT_EQ(GdipCreateBitmapFromScan0(100000, 100000, 0, PixelFormat32bppARGB, nullptr, &bitmap), InvalidParameter);
    GpGraphics* graphics = nullptr;
    EXPECT_EQ(GdipGetImageGraphicsContext(nullptr, &graphics), InvalidParameter);

    GdiplusShutdown(token_);
    EXPECT_EQ(GdipRecordMetafile(screen_, EmfTypeEmfPlusDual, &frame, MetafileFrameUnitPixel, nullptr, &metafile),
              GdiplusNotInitialized);
    EXPECT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppARGB, nullptr, &bitmap), GdiplusNotInitialized);
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
}

// ---- Graphics on a bitmap ---------------------------------------------

TEST_F(MetafileTest, GraphicsDrawOnABitmapsPixels)
{
    Bitmap bitmap(20, 20);
    ASSERT_EQ(bitmap.GetLastStatus(), Ok);
    {
        Graphics g(&bitmap);
        ASSERT_EQ(g.GetLastStatus(), Ok);
        SolidBrush opaque(Color(255, 200, 0, 0));
        SolidBrush half(Color(128, 0, 0, 255));
        g.FillRectangle(&opaque, 2.0f, 2.0f, 6.0f, 6.0f);
        g.FillRectangle(&half, 10.0f, 10.0f, 4.0f, 4.0f);
        // GDI on the lent context comes back opaque, over what was drawn.
        HDC dc = g.GetHDC();
        ASSERT_NE(dc, nullptr);
        SetPixel(dc, 5, 5, RGB(0, 255, 0));
        g.ReleaseHDC(dc);
        SolidBrush later(Color(255, 0, 0, 0));
        g.FillRectangle(&later, 16.0f, 0.0f, 2.0f, 2.0f);
    }
    struct Case {
        int x, y;
        ARGB want;
    } cases[] = {
        {3, 3, 0xFFC80000u},   // the opaque fill
        {5, 5, 0xFF00FF00u},   // the GDI pixel
        {11, 11, 0x800000FFu}, // the half-transparent fill keeps its alpha
        {0, 19, 0x00000000u},  // untouched: still transparent
        {16, 1, 0xFF000000u},  // drawn after the lent context came back
    };
    for (const Case& c : cases) {
        Color got;
        ASSERT_EQ(bitmap.GetPixel(c.x, c.y, &got), Ok);
        EXPECT_EQ(got.GetValue(), c.want) << c.x << "," << c.y;
    }
}

} // namespace
