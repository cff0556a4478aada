// Other programs read our metafiles, and we read theirs. The test graph was
// recorded as an enhanced metafile and as a Windows metafile with a
// placeable header (data/graph.emf, data/graph.wmf) and turned into
// pictures by hand with the peers:
//   soffice --headless --convert-to png graph.emf   (and graph.wmf; the page
//     is cropped to the picture, which sits in its middle:
//     convert graph.png -crop 240x180+277+471 +repage)
//   inkscape --export-type=png --export-filename=graph-emf.inkscape.png graph.emf   (and graph.wmf)
//   wmf2svg -o graph-wmf.wmf2svg.svg graph.wmf
// The pictures they made must show the graph's shapes where the graph puts
// them, and what we write now must still be what they read. The other way,
// a small drawing (data/drawing.svg) saved as EMF and WMF by both programs
//   soffice --headless --convert-to emf drawing.svg   (and wmf)
//   inkscape --export-type=emf --export-filename=inkscape.emf drawing.svg   (and wmf)
// plays here as the reference pictures held beside them, reviewed once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "common/test_folder.h"
#include "picture_file.h"
#include "test_graph.h"

namespace {

std::string Data(const std::string& name) { return std::string(QV_TEST_DATA_DIR) + "/" + name; }

using Picture = qvtest::PictureFile;

Picture Load(const std::string& path) { return qvtest::LoadPicture(path); }

bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// The box of the pixels that match `test` inside `window` (inclusive).
template <typename Test>
RECT InkBox(const Picture& p, RECT window, Test test)
{
    RECT box{INT32_MAX, INT32_MAX, -1, -1};
    for (int y = std::max(0, static_cast<int>(window.top)); y <= std::min<int>(window.bottom, p.height - 1); ++y)
        for (int x = std::max(0, static_cast<int>(window.left)); x <= std::min<int>(window.right, p.width - 1); ++x)
            if (test(p.At(x, y))) {
                box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x), box.bottom = std::max<LONG>(box.bottom, y);
            }
    return box;
}

RECT Grow(const RECT& r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

void ExpectBox(const RECT& got, const RECT& want, const std::string& what)
{
    EXPECT_NEAR(got.left, want.left, 2) << what;
    EXPECT_NEAR(got.top, want.top, 2) << what;
    EXPECT_NEAR(got.right, want.right, 2) << what;
    EXPECT_NEAR(got.bottom, want.bottom, 2) << what;
}

struct PeerPicture {
    const char* file;
    bool patternRead; // the peer draws the pattern brush (not every one does)
};

// The graph's shapes in a peer's picture, at the graph's own coordinates.
TEST(PeerPictures, PeersDrawTheGraphWhereItIs)
{
    using namespace qvtest;
    const PeerPicture peers[] = {
        {"graph-emf.libreoffice.png", false}, // its reader skips pattern brushes of enhanced metafiles
        {"graph-wmf.libreoffice.png", true},  // drawn in the pattern's mean colour
        {"graph-emf.inkscape.png", true},
        {"graph-wmf.inkscape.png", true},
    };
    for (const PeerPicture& peer : peers) {
        SCOPED_TRACE(peer.file);
        const Picture p = Load(Data(peer.file));
        ASSERT_EQ(p.width, static_cast<UINT>(kGraphWidth));
        ASSERT_EQ(p.height, static_cast<UINT>(kGraphHeight));
        for (const GraphProbe& probe : GraphProbes())
            EXPECT_TRUE(Near(p.At(probe.at.x, probe.at.y), probe.colour, 24)) << probe.what;
        // Fills inside their one-pixel frames.
        auto colour = [](COLORREF want) { return [want](COLORREF c) { return Near(c, want, 40); }; };
        ExpectBox(InkBox(p, Grow(kFirstBar, 4), colour(RGB(0, 0, 200))), Grow(kFirstBar, -1), "first bar");
        ExpectBox(InkBox(p, Grow(kSecondBar, 4), colour(RGB(200, 0, 0))), Grow(kSecondBar, -1), "second bar");
        ExpectBox(InkBox(p, Grow(kCircle, 4), colour(RGB(0, 150, 0))), kCircle, "circle");
        auto ink = [](COLORREF c) { return !Near(c, RGB(255, 255, 255), 40); };
        ExpectBox(InkBox(p, Grow(kPatternBar, 4), ink), kPatternBar, "pattern bar");
        if (peer.patternRead) {
            EXPECT_FALSE(Near(p.At(115, 130), RGB(200, 0, 0), 60)) << "the pattern bar has a fill of its own";
        }
        // Lines 4 wide on y = 10 and x = 230.
        auto dark = [](COLORREF c) { return Near(c, RGB(0, 0, 0), 90); };
        ExpectBox(InkBox(p, {4, 4, 146, 16}, dark), {10, 8, 139, 11}, "dashed line across");
        ExpectBox(InkBox(p, {222, 94, 238, 176}, dark), {228, 100, 231, 169}, "dashed line down");
        // The rotated text runs upwards from (5, 160): taller than wide.
        const RECT text = InkBox(p, {0, 100, 19, 165}, dark);
        EXPECT_GT(text.bottom - text.top, 3 * (text.right - text.left)) << "text turned a quarter";
        EXPECT_NEAR(text.bottom, 160, 4);
    }
}

TEST(PeerPictures, SvgConverterPlacesTheShapes)
{
    using namespace qvtest;
    const std::string svg = qvtest::ReadFile(Data("graph-wmf.wmf2svg.svg"));
    ASSERT_FALSE(svg.empty());
    const std::regex size("<svg width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, size));
    // The converter draws the picture at its own size; the graph's
    // coordinates scale to it.
    const double sx = std::stod(m[1]) / kGraphWidth, sy = std::stod(m[2]) / kGraphHeight;
    std::vector<RECT> rects;
    const std::regex rect("<rect x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\"[^>]*fill:([a-z]+)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it) {
        const double x = std::stod((*it)[1]), y = std::stod((*it)[2]), w = std::stod((*it)[3]), h = std::stod((*it)[4]);
        rects.push_back({static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y)), static_cast<LONG>(std::lround(x + w)),
                         static_cast<LONG>(std::lround(y + h))});
    }
    auto scaled = [&](const RECT& r) {
        return RECT{static_cast<LONG>(std::lround(r.left * sx)), static_cast<LONG>(std::lround(r.top * sy)),
                    static_cast<LONG>(std::lround((r.right + 1) * sx)), static_cast<LONG>(std::lround((r.bottom + 1) * sy))};
    };
    ASSERT_EQ(rects.size(), 4u) << "background and three bars";
    ExpectBox(rects[1], scaled(kFirstBar), "first bar");
    ExpectBox(rects[2], scaled(kSecondBar), "second bar");
    ExpectBox(rects[3], scaled(kPatternBar), "pattern bar");
    const std::regex ellipse("<ellipse cx=\"([0-9.]+)\" cy=\"([0-9.]+)\" rx=\"([0-9.]+)\" ry=\"([0-9.]+)\"[^>]*fill:green");
    ASSERT_TRUE(std::regex_search(svg, m, ellipse));
    EXPECT_NEAR(std::stod(m[1]), 180 * sx, 2);
    EXPECT_NEAR(std::stod(m[2]), 50 * sy, 2);
    EXPECT_NEAR(std::stod(m[3]), 30 * sx, 2);
    EXPECT_NEAR(std::stod(m[4]), 30 * sy, 2);
    EXPECT_NE(svg.find("stroke-dasharray:3"), std::string::npos) << "the wide lines keep their dashes";
    EXPECT_NE(svg.find("matrix(0.000000 -1.000000 1.000000 0.000000"), std::string::npos) << "the text turned a quarter";
}

// Records of a picture: their kinds in order, and their bytes apart from
// text, whose advances come from the installed fonts.
struct Walked {
    std::vector<uint32_t> kinds;
    std::vector<std::string> bytes;
};

Walked WalkEnhanced(const std::string& b)
{
    Walked w;
    for (size_t at = 0; at + 8 <= b.size();) {
        auto u32 = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(b[i]) | (static_cast<uint8_t>(b[i + 1]) << 8) |
                                                                 (static_cast<uint8_t>(b[i + 2]) << 16) | (static_cast<uint8_t>(b[i + 3]) << 24)); };
        const uint32_t type = u32(at), size = u32(at + 4);
        if (size < 8 || at + size > b.size()) break;
        w.kinds.push_back(type);
        // The header's bounds follow the text; its frame and the rest do not.
        if (type == EMR_HEADER) w.bytes.push_back(b.substr(at + 24, 24));
        else if (type != EMR_EXTTEXTOUTW) w.bytes.push_back(b.substr(at, size));
        at += size;
    }
    return w;
}

Walked WalkWindows(const std::string& b)
{
    Walked w;
    for (size_t at = 22 + 18; at + 6 <= b.size();) {
        auto u16 = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(b[i]) | (static_cast<uint8_t>(b[i + 1]) << 8)); };
        const uint32_t words = u16(at) | (u16(at + 2) << 16), function = u16(at + 4);
        if (words < 3 || at + words * 2 > b.size()) break;
        w.kinds.push_back(function);
        if (function != 0x0A32) w.bytes.push_back(b.substr(at, words * 2));
        at += words * 2;
    }
    return w;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// What the peers read is what we write today.
TEST(PeerPictures, WhatWeWriteIsWhatThePeersRead)
{
    using namespace qvtest;
    HDC reference = CreateCompatibleDC(nullptr);
    const RECT frame{0, 0, MulDiv(kGraphWidth, GetDeviceCaps(reference, HORZSIZE) * 100, GetDeviceCaps(reference, HORZRES)),
                     MulDiv(kGraphHeight, GetDeviceCaps(reference, VERTSIZE) * 100, GetDeviceCaps(reference, VERTRES))};
    HDC dc = CreateEnhMetaFileW(reference, nullptr, &frame, u"Quorvel\0graph\0");
    DeleteDC(reference);
    DrawTestGraph(dc);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    std::vector<uint8_t> emfBytes(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, static_cast<UINT>(emfBytes.size()), emfBytes.data());
    DeleteEnhMetaFile(emf);
    const Walked emfNow = WalkEnhanced(Bytes(emfBytes)), emfRead = WalkEnhanced(qvtest::ReadFile(Data("graph.emf")));
    EXPECT_EQ(emfNow.kinds, emfRead.kinds);
    EXPECT_EQ(emfNow.bytes, emfRead.bytes);

    dc = CreateMetaFileW(nullptr);
    DrawTestGraph(dc);
    HMETAFILE wmf = CloseMetaFile(dc);
    std::vector<uint8_t> wmfBytes(GetMetaFileBitsEx(wmf, 0, nullptr));
    GetMetaFileBitsEx(wmf, static_cast<UINT>(wmfBytes.size()), wmfBytes.data());
    DeleteMetaFile(wmf);
    const std::string stored = qvtest::ReadFile(Data("graph.wmf"));
    ASSERT_GT(stored.size(), 22u);
    const Walked wmfNow = WalkWindows(std::string(22, '\0') + Bytes(wmfBytes)), wmfRead = WalkWindows(stored);
    EXPECT_EQ(wmfNow.kinds, wmfRead.kinds);
    EXPECT_EQ(wmfNow.bytes, wmfRead.bytes);
    EXPECT_EQ(stored.substr(22, 18), Bytes(wmfBytes).substr(0, 18)) << "the header";
}

// Pictures the peers saved play here as they did when reviewed.
TEST(PeerPictures, PeersFilesPlayAsTheirReferencePictures)
{
    for (const char* name : {"libreoffice.emf", "libreoffice.wmf", "inkscape.emf", "inkscape.wmf"}) {
        SCOPED_TRACE(name);
        const Picture played = Load(Data(name));
        const Picture reference = Load(Data(std::string(name) + ".reference.png"));
        ASSERT_GT(reference.width, 0u);
        ASSERT_EQ(played.width, reference.width);
        ASSERT_EQ(played.height, reference.height);
        // Text may land a pixel apart with other font versions.
        int differences = 0;
        for (UINT y = 0; y < played.height; ++y)
            for (UINT x = 0; x < played.width; ++x)
                differences += !Near(played.At(static_cast<int>(x), static_cast<int>(y)), reference.At(static_cast<int>(x), static_cast<int>(y)), 8);
        EXPECT_LT(differences, static_cast<int>(played.width * played.height / 100));
    }
}

} // namespace
