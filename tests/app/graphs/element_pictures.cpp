/*
 * Draws a graph scene through a chosen output kind onto a canvas and measures how far the result
 * is from a reference picture or from another canvas. Render hands the work to RenderOnto, which
 * makes a draw context, runs the scene and, for the file kinds, finishes the file and brings its
 * picture back onto the canvas. Those files go in the test's folder under the name given, so a
 * second render of the same kind and name replaces the first. CompareWithReference counts exact
 * pixel differences, while InkMismatch forgives small shifts; both read their canvases through
 * Pixels.
 */
#include "element_pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/graphs/svg_writer.h"
#include "common/command_output.h"
#include "common/test_folder.h"
#include "platform/gdi_files.h"
#include "platform/gdiplus.h"
#include "platform/metafile.h"
#include "app/graphs/gdiplus_output.h"

namespace graph_pictures {
namespace {

// Each byte becomes one UTF-16 unit without decoding, so the names and paths passed here must be
// plain ASCII.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The pixels of a bitmap, top row first, each 0x00RRGGBB, in one read: a
// pixel at a time through GetPixel is slow under the sanitizers.
std::vector<uint32_t> Pixels(HDC dc, HBITMAP bitmap, int32_t width, int32_t height)
{
    std::vector<uint32_t> pixels(size_t(width) * height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks for the top row first, so pixel (x, y) is at y * width + x. At 32
    // bits a pixel the rows need no padding, and the vector is exactly the size that is read.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) != height)
        ADD_FAILURE() << "the pixels cannot be read";
    // The top byte carries no colour, so it is cleared; otherwise two equal colours could compare
    // as different.
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

std::vector<bool> Ink(const Canvas& canvas)
{
    const std::vector<uint32_t> pixels = Pixels(canvas.dc, canvas.bitmap, canvas.width, canvas.height);
    std::vector<bool> ink(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t c = pixels[i];
        // White sums to 765 and ink is anything below 605. A grey of 202 in each channel sums to
        // 606 and is still paper; 201 sums to 603 and is ink. Faint antialiased edges are left out
        // this way.
        ink[i] = ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 255 - 160;
    }
    return ink;
}

// Counts the ink pixels of one picture that have no ink near them in the other, looking in a
// square of 2 * radius + 1 pixels a side: the same pixel for radius 0, a block of 3 by 3 for
// radius 1. It looks one way only, so InkMismatch calls it twice. Both vectors must hold width *
// height entries.
int32_t Unmatched(const std::vector<bool>& from, const std::vector<bool>& in, int32_t width, int32_t height,
                  int32_t radius)
{
    int32_t missing = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (!from[size_t(y) * width + x]) continue;
            bool found = false;
            for (int32_t dy = -radius; dy <= radius && !found; ++dy)
                for (int32_t dx = -radius; dx <= radius && !found; ++dx) {
                    const int32_t u = x + dx, v = y + dy;
                    // The bounds are tested before the index is used, and places outside the
                    // picture count as having no ink.
                    found = u >= 0 && v >= 0 && u < width && v < height && in[size_t(v) * width + u];
                }
            if (!found) ++missing;
        }
    return missing;
}

} // namespace

// The ground must be white, because Ink measures from white and a metafile played back paints only
// what it recorded.
Canvas::Canvas(int32_t w, int32_t h) : MemoryBitmap(w, h) { Fill(RGB(255, 255, 255)); }

void Save(const Canvas& canvas, const std::string& path)
{
    QvSaveBitmapFile(canvas.bitmap, Wide(path).c_str(), QV_IMAGE_PNG);
}

namespace {
bool RenderOnto(Scene scene, const uint8_t* styleTable, uint8_t kind, Canvas& canvas, const std::string& name);
}

bool Render(Scene scene, const uint8_t* styleTable, uint8_t kind, Canvas& canvas, const std::string& name)
{
    // The result is kept until the end, so that a render that failed still leaves its picture to
    // look at.
    const bool done = RenderOnto(scene, styleTable, kind, canvas, name);
    // For review by eye: every picture as a PNG in the folder named.
    if (const char* folder = std::getenv("QV_PICTURE_DIR"); folder && *folder) {
        Save(canvas, std::string(folder) + "/" + name + ".png");
        // With the files themselves, for other programs to open.
        for (const char* suffix : {".svg", ".emf", ".emfplus.emf", ".wmf"}) {
            // One render writes at most one of the four files, so those that do not exist are
            // passed over. A failed copy is ignored and does not change the result.
            const std::string file = qvtest::ConfigFolder() + "/" + name + suffix;
            std::error_code ignored;
            if (std::filesystem::exists(file))
                std::filesystem::copy_file(file, std::string(folder) + "/" + name + suffix,
                                           std::filesystem::copy_options::overwrite_existing, ignored);
        }
    }
    return done;
}

namespace {
// The cases keep one order: open the recording, make the context, set its output kind, run the
// scene, free the context, and only then close the recording. The kind has to be set before the
// scene runs, since the context is made without being told it.
bool RenderOnto(Scene scene, const uint8_t* styleTable, uint8_t kind, Canvas& canvas, const std::string& name)
{
    const std::string base = qvtest::ConfigFolder() + "/" + name;
    const RECT all{0, 0, canvas.width, canvas.height};
    DrawContext* context = nullptr;
    switch (kind) {
    case kOutputSvg: {
        const std::u16string file = Wide(base + ".svg");
        if (!BeginSvgFile(WideView(file.data(), static_cast<uint32_t>(file.size())), canvas.width, canvas.height))
            return false;
        // The drawing goes to the file, but the context still needs a device context to be made
        // with. This one is never copied to the canvas.
        HDC measuring = CreateCompatibleDC(nullptr);
        CreateDrawContext(nullptr, context, measuring, styleTable, canvas.width, canvas.height);
        if (context == nullptr) return false;
        context->outputKind = kOutputSvg;
        scene(context);
        FreeDrawContext(context);
        DeleteDC(measuring);
        // The file must be finished before rsvg-convert reads it.
        if (!EndSvgFile()) return false;
        const std::string png = base + ".svg.png";
        // The exit status is not looked at: the command counts as failed when it prints something,
        // so its error output is joined to the normal one. The white ground stands in for the
        // parts the SVG leaves transparent.
        const std::string out = qvtest::CommandOutput("rsvg-convert -b white -o '" + png + "' '" + base + ".svg' 2>&1");
        if (!out.empty()) {
            ADD_FAILURE() << out;
            return false;
        }
        HBITMAP rendered = QvLoadBitmapFile(Wide(png).c_str());
        if (rendered == nullptr) return false;
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(source, rendered);
        BitBlt(canvas.dc, 0, 0, canvas.width, canvas.height, source, 0, 0, SRCCOPY);
        // The bitmap is taken out of the device context first, because GDI will not delete one
        // that is still selected.
        SelectObject(source, previous);
        DeleteDC(source);
        DeleteObject(rendered);
        return true;
    }
    case kOutputEmf: {
        const std::string path = base + ".emf";
        // The frame in hundredths of a millimetre: the picture plays back
        // at its own size, not stretched from the bounds of what it drew.
        const RECT frame{0, 0, MulDiv(canvas.width, 100 * GetDeviceCaps(canvas.dc, HORZSIZE), GetDeviceCaps(canvas.dc, HORZRES)),
                         MulDiv(canvas.height, 100 * GetDeviceCaps(canvas.dc, VERTSIZE), GetDeviceCaps(canvas.dc, VERTRES))};
        // The canvas is also the reference device whose sizes the frame was worked out from. On a
        // device 320 mm and 1280 pixels wide, a canvas of 400 pixels gets a frame of 400 * 32000 /
        // 1280 = 10000, which is 100 mm.
        HDC recorder = CreateEnhMetaFileW(canvas.dc, Wide(path).c_str(), &frame, nullptr);
        if (recorder == nullptr) return false;
        CreateDrawContext(nullptr, context, recorder, styleTable, canvas.width, canvas.height);
        if (context == nullptr) return false;
        context->outputKind = kOutputEmf;
        scene(context);
        FreeDrawContext(context);
        HENHMETAFILE emf = CloseEnhMetaFile(recorder);
        if (emf == nullptr) return false;
        // This frees the handle only and leaves the file on disk. The file is then opened again,
        // so the picture played is the one that was really written.
        DeleteEnhMetaFile(emf);
        HENHMETAFILE read = GetEnhMetaFileW(Wide(path).c_str());
        if (read == nullptr) return false;
        const bool played = PlayEnhMetaFile(canvas.dc, read, &all);
        DeleteEnhMetaFile(read);
        return played;
    }
    case kOutputEmfPlus: {
        // The longer suffix keeps this recording apart from the plain EMF when both are made under
        // one name.
        const std::string path = base + ".emfplus.emf";
        void* metafile = nullptr;
        Gdiplus::GpGraphics* graphics = nullptr;
        if (!BeginGdiplusMetafile(canvas.dc, canvas.width, canvas.height, Wide(path).c_str(), metafile, graphics))
            return false;
        CreateDrawContext(nullptr, context, canvas.dc, styleTable, canvas.width, canvas.height);
        if (context == nullptr) return false;
        // The context comes with a graphics object for the canvas. It is deleted and replaced by
        // the recording's, so that the scene goes into the metafile and not straight onto the
        // canvas.
        GdipDeleteGraphics(context->graphics);
        context->graphics = graphics;
        context->outputKind = kOutputEmfPlus;
        scene(context);
        // GDI+ completes a recording when its graphics object goes, so the context that now holds
        // it is freed before the metafile is ended and read back.
        FreeDrawContext(context);
        EndGdiplusMetafile(metafile);
        HENHMETAFILE read = GetEnhMetaFileW(Wide(path).c_str());
        if (read == nullptr) return false;
        const bool played = PlayEnhMetaFile(canvas.dc, read, &all);
        DeleteEnhMetaFile(read);
        return played;
    }
    case kOutputWmf: {
        const std::string path = base + ".wmf";
        HDC recorder = CreateMetaFileW(Wide(path).c_str());
        if (recorder == nullptr) return false;
        CreateDrawContext(nullptr, context, recorder, styleTable, canvas.width, canvas.height);
        if (context == nullptr) return false;
        context->outputKind = kOutputWmf;
        scene(context);
        FreeDrawContext(context);
        HMETAFILE wmf = CloseMetaFile(recorder);
        if (wmf == nullptr) return false;
        // Unlike the EMF, this is played from the handle that closing returned and not read again
        // from disk. PlayMetaFile takes no target rectangle, so the mapping of the canvas decides
        // place and size.
        const bool played = PlayMetaFile(canvas.dc, wmf);
        DeleteMetaFile(wmf);
        return played;
    }
    default:
        // Other kinds draw straight onto the canvas, with no file between.
        CreateDrawContext(nullptr, context, canvas.dc, styleTable, canvas.width, canvas.height);
        if (context == nullptr) return false;
        context->outputKind = kind;
        scene(context);
        FreeDrawContext(context);
        return true;
    }
}

} // namespace

bool PlayFixture(const std::string& relativePath, Canvas& canvas)
{
    const std::string path = std::string(QV_TEST_DATA_DIR) + "/" + relativePath;
    HENHMETAFILE emf = GetEnhMetaFileW(Wide(path).c_str());
    if (emf == nullptr) return false;
    const RECT all{0, 0, canvas.width, canvas.height};
    // The picture is stretched to fill the canvas, so the canvas should have the fixture's
    // proportions.
    const bool played = PlayEnhMetaFile(canvas.dc, emf, &all);
    DeleteEnhMetaFile(emf);
    return played;
}

int32_t CompareWithReference(Canvas& canvas, const std::string& referenceName)
{
    const std::string reference = std::string(QV_TEST_DATA_DIR) + "/" + referenceName;
    if (const char* write = std::getenv("QV_WRITE_REFERENCE"); write && *write) {
        Save(canvas, reference);
        // Nothing is compared in this mode, and 0 reads as a match to the caller.
        return 0;
    }
    HBITMAP expected = QvLoadBitmapFile(Wide(reference).c_str());
    if (expected == nullptr) {
        ADD_FAILURE() << "no reference " << reference;
        // A missing reference gives -1, which stays distinct from 0 for a match and from a count
        // of differences.
        return -1;
    }
    BITMAP size{};
    GetObjectW(expected, sizeof size, &size);
    int32_t different = 0;
    if (size.bmWidth != canvas.width || size.bmHeight != canvas.height) {
        // Pictures of unequal size cannot be compared pixel by pixel, so the whole canvas counts
        // as different: 20000 for one of 200 by 100.
        different = canvas.width * canvas.height;
    } else {
        const std::vector<uint32_t> want = Pixels(canvas.dc, expected, canvas.width, canvas.height);
        const std::vector<uint32_t> got = Pixels(canvas.dc, canvas.bitmap, canvas.width, canvas.height);
        for (size_t i = 0; i < want.size(); ++i)
            if (want[i] != got[i]) ++different;
    }
    DeleteObject(expected);
    if (different) Save(canvas, qvtest::ConfigFolder() + "/actual-" + referenceName);
    return different;
}

// Both canvases must be the same size, as the width and height of the first are used for both.
// With 100 ink pixels in each, and 6 unmatched one way and 4 the other, the result is 10 / 200 =
// 0.05.
double InkMismatch(const Canvas& a, const Canvas& b, int32_t radius)
{
    const std::vector<bool> inkA = Ink(a), inkB = Ink(b);
    int64_t total = 0;
    for (bool i : inkA) total += i;
    for (bool i : inkB) total += i;
    // Two blank pictures match, and this also avoids dividing by zero. If only one is blank, the
    // ink of the other is all unmatched and the result is 1.
    if (total == 0) return 0;
    const int32_t missing =
        Unmatched(inkA, inkB, a.width, a.height, radius) + Unmatched(inkB, inkA, a.width, a.height, radius);
    return double(missing) / double(total);
}

} // namespace graph_pictures
