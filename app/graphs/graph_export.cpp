/*
 * Renders the graph of a graph window into files, Word documents, slides and the clipboard.
 * SaveGraphAs and SaveGraphToWord run a dialog first; SaveGraphFile then sends each file kind to
 * the method that writes it. Metafile kinds call RenderGraph with a recording or reference
 * context, while raster kinds go through SaveWindowImage, which reaches the graph through a
 * registered renderer and the module variable g_exported. Dialogs, settings and the slide writer
 * come from a services record that must be filled beforehand, since a missing dialog or slide
 * writer makes its export answer false.
 */
#include "app/graphs/graph_export.h"

#include <algorithm>

#include "app/base/file_copy.h"
#include "app/base/file_layer.h"
#include "app/base/messages.h"
#include "app/base/office_loader.h"
#include "app/base/service_record.h"
#include "app/base/sorting.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "app/framework/word_export.h"
#include "app/graphs/bitmaps.h"
#include "app/graphs/gdiplus_output.h"
#include "app/graphs/graph_render.h"
#include "lang/base_ids.h"
#include "lang/graphs_ids.h"
#include "platform/clipboard.h"
#include "platform/metafile.h"

namespace {

constexpr uint32_t kWordCreateFailed = 21318;
constexpr uint32_t kWordAppendFailed = 21319;
// These sizes apply when no GetExportSize service is set, and they still pass through the clamp in
// GetExportSize.
constexpr int64_t kDefaultExportWidth = 1200;
constexpr int64_t kDefaultExportHeight = 900;
constexpr int32_t kDefaultResolution = 300;
constexpr CursorKind kArrowCursor = 0;
constexpr CursorKind kHourglassCursor = 2;

// The reference is bound once to the record that SetGraphExportServices fills. A service may be
// absent, so each use below tests its function pointer before calling it.
constinit ServiceRecord<GraphExportServices> g_servicesRecord{};
constinit const GraphExportServices& g_services = g_servicesRecord.Get();

// The window whose picture SaveWindowImage is making; its paint procedure
// renders it.
GraphWindowState* g_exported = nullptr;

HWND FrameWindow()
{
    const GraphWindowServices& window = GetGraphWindowServices();
    return window.FrameWindow ? window.FrameWindow() : nullptr;
}

void ShowStatus(uint32_t id)
{
    if (g_services.SetStatusText) g_services.SetStatusText(id);
}

void TellNotSaved() { ShowErrorMessage(FrameWindow(), kGraphNotSavedOrPrintedMessage); }

// Sets a module variable for the length of one picture and clears it again
// whatever way the picture ends.
struct ExportedWindow {
    // Keeps the value found on entry rather than assuming null, so a picture started inside
    // another one gives the outer state back when it ends. Copying is deleted because a second
    // destructor would restore the old value at the wrong moment.
    explicit ExportedWindow(GraphWindowState* state) : earlier(g_exported) { g_exported = state; }
    ~ExportedWindow() { g_exported = earlier; }
    ExportedWindow(const ExportedWindow&) = delete;
    ExportedWindow& operator=(const ExportedWindow&) = delete;
    GraphWindowState* earlier;
};

// Callback for the bitmap path, registered by InitGraphExportModule. It gets only a window, so the
// state comes from g_exported while an export is running and from the window itself otherwise. An
// absent graph or an empty size answers false without drawing. The hit result that RenderGraph
// fills in is not needed here.
bool RenderExportBitmap(HWND window, HDC memoryDc, int32_t width, int32_t height, bool colour)
{
    GraphWindowState* state = g_exported ? g_exported : GetGraphWindowState(window);
    if (!state || !state->graph || width <= 0 || height <= 0) return false;
    int32_t hit = 0;
    RenderGraph(WholeGraphRequest(window, memoryDc, kOutputBitmap, width, height, colour), state, hit);
    return true;
}

// Renders into a metafile recording context.
void RenderInto(HDC dc, HWND window, GraphWindowState* state, uint8_t kind, int32_t width, int32_t height)
{
    int32_t hit = 0;
    RenderGraph(WholeGraphRequest(window, dc, kind, width, height), state, hit);
}

// The metafile's frame in hundredths of a millimetre, from the reference
// device's millimetres per pixel.
RECT MetafileFrame(HDC reference, int32_t width, int32_t height)
{
    // Example: a device 508 mm and 1920 pixels wide gives a 1200 pixel picture MulDiv(120000, 508,
    // 1920) = 31750, which is 317.5 mm.
    const int32_t horzSize = GetDeviceCaps(reference, HORZSIZE);
    const int32_t vertSize = GetDeviceCaps(reference, VERTSIZE);
    // MulDiv answers -1 for a zero divisor, which would spoil the frame, so the resolution is held
    // at 1 or more.
    const int32_t horzRes = std::max(1, GetDeviceCaps(reference, HORZRES));
    const int32_t vertRes = std::max(1, GetDeviceCaps(reference, VERTRES));
    return RECT{0, 0, MulDiv(width * 100, horzSize, horzRes), MulDiv(height * 100, vertSize, vertRes)};
}

// UI string 2680 ended by two terminators, as a metafile's description.
struct Description {
    // The array is zeroed before the string is loaded, and the zeros after the text supply the
    // second terminator, up to which CreateEnhMetaFileW reads a description.
    Description() { LoadUiString(IDS_GRAPH_METAFILE_DESCRIPTION, WideSpan(text, kNameLength)); }
    WCHAR text[kNameCapacity + 1] = {};
};

// An enhanced metafile of the graph, at the file or in memory (empty name).
HENHMETAFILE RecordEmf(HWND window, GraphWindowState* state, const WCHAR* fileName, int32_t width, int32_t height,
                       bool& created)
{
    // The same context serves the frame calculation and the recording, so the frame matches the
    // device the metafile is based on. It is needed only until the metafile context exists and is
    // released on success and failure alike.
    HDC reference = GetDC(window);
    const RECT frame = MetafileFrame(reference, width, height);
    const Description description;
    HDC dc = CreateEnhMetaFileW(reference, fileName, &frame, description.text);
    ReleaseDC(window, reference);
    // Tells a recording that could not start from one that failed on closing; the returned handle
    // is null in both cases.
    created = dc != nullptr;
    if (!dc) return nullptr;
    RenderInto(dc, window, state, kOutputEmf, width, height);
    // The caller owns the returned handle and must delete it or pass it on to the clipboard.
    return CloseEnhMetaFile(dc);
}

// A view carries a length and need not end in a zero, so the name is copied into a string whose
// c_str() does.
std::u16string Terminated(WideView text) { return std::u16string(text.view()); }

// A work file name of the program's temporary folder, deleted when the
// name goes out of scope.
struct WorkFile {
    // The path is empty until the constructor body fills it, and Made() takes a non-empty path as
    // success. Callers must test it before using the path.
    WorkFile() { GetTempFileNameInFolder(WideSpan(path)); }
    WorkFile(WideView prefix, WideView extension) { MakeUniqueTempPath(prefix, extension, WideSpan(path)); }
    ~WorkFile()
    {
        // Whatever has the file open must close it before this runs, because Windows normally
        // refuses to delete an open file.
        if (path[0] != 0) DeleteDiskFile(WideView(path));
    }
    // A copy would delete the same file a second time, possibly while the first owner still uses
    // it.
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    bool Made() const { return path[0] != 0; }
    WCHAR path[kPathCapacity + 1] = {};
};

// Stores the low byte first, as metafiles expect: 0x9AC6 becomes C6 9A. Writing single bytes also
// avoids any alignment demand on the address.
void PutWord(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Scales with rounding to the nearest whole number; a denominator of zero or less leaves the size
// unchanged instead of dividing.
int32_t Proportional(int32_t size, int32_t numerator, int32_t denominator)
{
    return denominator > 0 ? MulDiv(size, numerator, denominator) : size;
}

// The SaveWindowImage kind and colour of a raster file kind.
bool RasterKind(uint32_t kind, int32_t& imageKind, bool& colour)
{
    // Colour is the default, and only the monochrome TIFF clears it. For an unknown kind the
    // function answers false and leaves imageKind untouched, so callers must check the answer
    // first.
    colour = true;
    switch (kind) {
    case kGraphFileTiff: imageKind = kWindowImageTiff; return true;
    case kGraphFileTiffUncompressed: imageKind = kWindowImageTiffUncompressed; return true;
    case kGraphFileTiffMonochrome:
        imageKind = kWindowImageTiffAtResolution;
        colour = false;
        return true;
    case kGraphFilePng: imageKind = kWindowImagePng; return true;
    case kGraphFileGif: imageKind = kWindowImageGif; return true;
    case kGraphFileBmp: imageKind = kWindowImageBmp; return true;
    case kGraphFileJpeg: imageKind = kWindowImageJpeg; return true;
    default: return false;
    }
}

uint32_t StatusTextOf(uint32_t kind)
{
    switch (kind) {
    case kGraphFileEmf:
    case kGraphFileEmfPlus: return IDS_SAVING_GRAPH_METAFILE;
    case kGraphFileWmf: return IDS_SAVING_GRAPH_WINDOWS_METAFILE;
    case kGraphFileTiff:
    case kGraphFileTiffUncompressed: return IDS_SAVING_GRAPH_TIFF;
    case kGraphFileTiffMonochrome: return IDS_SAVING_GRAPH_MONOCHROME_TIFF;
    case kGraphFilePng: return IDS_SAVING_GRAPH_PNG;
    case kGraphFileGif: return IDS_SAVING_WINDOW_PICTURE;
    case kGraphFileBmp: return IDS_SAVING_GRAPH_BMP;
    case kGraphFileJpeg: return IDS_SAVING_GRAPH_JPEG;
    case kGraphFileSlide: return IDS_SAVING_GRAPH_SLIDE;
    default: return 0;
    }
}

} // namespace

void SetGraphExportServices(const GraphExportServices& services) { g_servicesRecord.Set(services); }
bool IsGraphExportServicesFilled() { return g_servicesRecord.IsFilled(); }

void InitGraphExportModule()
{
    // No picture is in progress at this point, so RenderExportBitmap falls back to the window's
    // own state until an export sets one.
    g_exported = nullptr;
    SetGraphBitmapRenderer(RenderExportBitmap);
}

void BuildPlaceableHeader(int32_t width, int32_t height, uint8_t (&header)[kPlaceableHeaderBytes])
{
    // Fields not written below, namely the handle, the left and top bounds and the reserved bytes,
    // rely on this fill for their zeros, and the checksum covers them too.
    std::fill(std::begin(header), std::end(header), uint8_t{0});
    // The key 0x9AC6CDD7, handle 0, bounds left and top 0.
    PutWord(header + 0, static_cast<uint16_t>(WMF_PLACEABLE_KEY & 0xFFFF));
    PutWord(header + 2, static_cast<uint16_t>(WMF_PLACEABLE_KEY >> 16));
    // The bounds hold the last coordinate, not the size: a width of 1200 is stored as 1199
    // (0x04AF), in bytes AF 04.
    PutWord(header + 10, static_cast<uint16_t>(width - 1));
    PutWord(header + 12, static_cast<uint16_t>(height - 1));
    PutWord(header + 14, kPlaceableUnitsPerInch);
    uint16_t checksum = 0;
    // XOR of the ten 16-bit words before the checksum, so it must run after the other fields are
    // set. The two key words give 0xCDD7 ^ 0x9AC6 = 0x5711; with 1200 by 900 the bounds 0x04AF and
    // 0x0383 turn that into 0x503D, and the units per inch are mixed in last.
    for (uint32_t i = 0; i < 20; i += 2) checksum ^= static_cast<uint16_t>(header[i] | (header[i + 1] << 8));
    PutWord(header + 20, checksum);
}

void GetExportSize(int32_t& width, int32_t& height)
{
    int64_t w = kDefaultExportWidth, h = kDefaultExportHeight;
    if (g_services.GetExportSize) g_services.GetExportSize(w, h);
    // The clamp works on 64 bits before the cast. Narrowing first would turn 5,000,000,000 into
    // 705,032,704 instead of letting it stop at the upper limit.
    width = static_cast<int32_t>(std::clamp<int64_t>(w, kExportWidthLow, kExportWidthHigh));
    height = static_cast<int32_t>(std::clamp<int64_t>(h, kExportHeightLow, kExportHeightHigh));
}

void GetExportPictureSize(bool clipboard, HWND window, GraphWindowState*, int32_t& width, int32_t& height)
{
    // The rule matters for the clipboard only. Other pictures, and the clipboard under the
    // window-size rule, take the window's client size, which may be empty, so callers must check
    // the result.
    const uint32_t rule = g_services.GetClipboardPictureSize ? g_services.GetClipboardPictureSize() : 0;
    if (!clipboard || rule == kClipboardWindowSize) {
        width = 0;
        height = 0;
        GetGraphWindowClientSize(window, width, height);
        return;
    }
    const int32_t office = g_services.GetOfficeVersion ? g_services.GetOfficeVersion() : 0;
    width = office >= kNewerOfficeVersion ? kNewerOfficePictureWidth : kOlderOfficePictureWidth;
    height = office >= kNewerOfficeVersion ? kNewerOfficePictureHeight : kOlderOfficePictureHeight;
    // The turned rule uses the same two sizes with width and height exchanged, whichever Office
    // size was chosen.
    if (rule == kClipboardStandardSizeTurned) std::swap(width, height);
}

bool SaveGraphAsImage(HWND window, GraphWindowState* state, int32_t imageKind, bool colour, WideView fileName,
                      int32_t width, int32_t height)
{
    const std::u16string name = Terminated(fileName);
    // Must stay alive across SaveWindowImage, because RenderExportBitmap reads the state during
    // that call. A failure is only returned here; the callers show the message.
    ExportedWindow kept(state);
    return SaveWindowImage(imageKind, window, PaintGraphBitmap, name.c_str(), width, height, colour);
}

bool SaveGraphAsEmf(HWND window, GraphWindowState* state, WideView fileName, int32_t width, int32_t height)
{
    const CursorKind earlier = SetCursorKind(kHourglassCursor);
    const std::u16string name = Terminated(fileName);
    bool created = false;
    // An empty name is stopped here, because recording without a name goes to memory and would
    // leave no file.
    HENHMETAFILE metafile = name.empty() ? nullptr : RecordEmf(window, state, name.c_str(), width, height, created);
    // The cursor is put back before a message can appear, so the user does not answer it under an
    // hourglass.
    SetCursorKind(earlier);
    // The layer writes the file whole when the recording closes, or leaves
    // the name as it was.
    if (!metafile) {
        TellNotSaved();
        return false;
    }
    // Frees the handle only; the metafile on disk stays.
    DeleteEnhMetaFile(metafile);
    return true;
}

bool SaveGraphAsEmfPlus(HWND window, GraphWindowState* state, WideView fileName, int32_t width, int32_t height)
{
    const std::u16string name = Terminated(fileName);
    if (name.empty()) return false;
    const CursorKind earlier = SetCursorKind(kHourglassCursor);
    // Recorded in memory and written in one piece, so that a file that
    // could not be written is known (the recording itself tells nothing).
    HDC reference = GetDC(window);
    int32_t hit = 0;
    // Here the renderer makes the recording itself and returns its handle; the window's context
    // serves only as a reference.
    HENHMETAFILE recorded = static_cast<HENHMETAFILE>(
        RenderGraph(WholeGraphRequest(window, reference, kOutputEmfPlus, width, height), state, hit));
    ReleaseDC(window, reference);
    // The copy returns a second handle, so the recording and the written file are each released
    // separately.
    HENHMETAFILE written = recorded ? CopyEnhMetaFileW(recorded, name.c_str()) : nullptr;
    if (recorded) DeleteEnhMetaFile(recorded);
    SetCursorKind(earlier);
    // A recording that could not start was told by the renderer.
    if (recorded && !written) TellNotSaved();
    if (!written) return false;
    DeleteEnhMetaFile(written);
    return true;
}

bool SaveGraphAsWmf(HWND window, GraphWindowState* state, WideView fileName, int32_t width, int32_t height)
{
    const CursorKind earlier = SetCursorKind(kHourglassCursor);
    // Windows records into this work file, and its bytes are then copied to the target. The detour
    // leaves room for a placeable header, which must come before the metafile's own bytes.
    const WorkFile work;
    bool saved = false;
    if (work.Made() && fileName.length() > 0) {
        HDC dc = CreateMetaFileW(work.path);
        if (dc) {
            RenderInto(dc, window, state, kOutputWmf, width, height);
            HMETAFILE metafile = CloseMetaFile(dc);
            // Deleting the handle leaves the work file on disk, and it is then opened again as the
            // source of the copy.
            if (metafile) DeleteMetaFile(metafile);
            FileRecord* source = metafile ? OpenDiskFile(WideView(work.path), 0, false) : nullptr;
            // The target is written beside itself and put in place only
            // when every byte went through.
            FileRecord* target = source ? CreateDiskFile(fileName, false) : nullptr;
            if (target) {
                bool whole = true;
                if (g_services.PlaceableMetafileHeader && g_services.PlaceableMetafileHeader()) {
                    uint8_t header[kPlaceableHeaderBytes];
                    BuildPlaceableHeader(width, height, header);
                    whole = WriteFileBytes(target, header, kPlaceableHeaderBytes) == kPlaceableHeaderBytes;
                }
                // A header that was not written in full skips the copy, and the target is then
                // abandoned. Even after a full copy, saved depends on the answer of CloseDiskFile.
                whole = whole && CopyFileContents(source, target);
                if (whole) saved = CloseDiskFile(target);
                else AbandonDiskFile(target);
            }
            // Closed inside this block so that the work file is no longer open when its destructor
            // deletes it.
            CloseDiskFile(source);
        }
    }
    SetCursorKind(earlier);
    if (!saved) TellNotSaved();
    return saved;
}

bool SaveGraphAsSlide(WideView fileName, HWND window, GraphWindowState* state, int32_t width, int32_t height)
{
    if (fileName.length() == 0) return false;
    ShowStatus(IDS_SAVING_GRAPH_SLIDE);
    const CursorKind earlier = SetCursorKind(kHourglassCursor);
    // Both work files last until the function returns, so they outlive the slide writer's use of
    // their paths and are removed on success and failure.
    const WorkFile picture;
    const WorkFile thumbnail;
    bool made = false;
    // The library's own message tells when it cannot be used.
    const bool library = EnsureOfficeLibraryLoaded(true, IDS_OFFICE_POWERPOINT_EXPORT_FAILED);
    if (library && picture.Made() && thumbnail.Made()) {
        bool created = false;
        HENHMETAFILE metafile = RecordEmf(window, state, picture.path, width, height, created);
        if (metafile) DeleteEnhMetaFile(metafile);
        // Keeps the proportions of the picture: at 1200 by 900 the thumbnail is four thirds as
        // wide as it is high.
        const int32_t thumbnailWidth = Proportional(kSlideThumbnailHeight, width, height);
        // The metafile handle is already deleted and serves here only as a sign that the recording
        // succeeded; it must not be passed to a call.
        made = metafile && SaveGraphAsImage(window, state, kWindowImageJpeg, true, WideView(thumbnail.path),
                                            thumbnailWidth, kSlideThumbnailHeight);
        // The slide is written only after both pictures exist, since the writer gets their paths
        // and not their contents.
        made = made && g_services.WriteGraphSlide &&
               g_services.WriteGraphSlide(fileName, WideView(picture.path), WideView(thumbnail.path));
    }
    SetCursorKind(earlier);
    // Without the library the user has already had a message, so a second one is held back.
    if (library && !made) TellNotSaved();
    return made;
}

bool SaveGraphFile(HWND window, GraphWindowState* state, uint32_t kind, WideView fileName, int32_t width,
                   int32_t height)
{
    // Set before the kinds are told apart, so that the raster encoders work with the current
    // setting rather than that of an earlier export.
    if (g_services.GetExportResolution) SetImageResolution(g_services.GetExportResolution());
    int32_t imageKind = 0;
    bool colour = true;
    switch (kind) {
    case kGraphFileEmf: return SaveGraphAsEmf(window, state, fileName, width, height);
    case kGraphFileEmfPlus: return SaveGraphAsEmfPlus(window, state, fileName, width, height);
    case kGraphFileWmf: return SaveGraphAsWmf(window, state, fileName, width, height);
    case kGraphFileSlide: return SaveGraphAsSlide(fileName, window, state, width, height);
    default: break;
    }
    // An unknown kind answers false without a message, unlike a failed save.
    if (!RasterKind(kind, imageKind, colour)) return false;
    const CursorKind earlier = SetCursorKind(kHourglassCursor);
    const bool saved = SaveGraphAsImage(window, state, imageKind, colour, fileName, width, height);
    SetCursorKind(earlier);
    // The encoders leave no part of a file behind; the user learns that
    // nothing was saved.
    if (!saved) TellNotSaved();
    return saved;
}

bool SaveGraphAs(HWND window, GraphWindowState* state)
{
    if (!state || !state->graph) return false;
    int32_t graphWidth = 0, graphHeight = 0;
    GetGraphWindowClientSize(window, graphWidth, graphHeight);
    // Handed over before the dialog opens, so its options can refer to the graph's present size.
    if (g_services.SetExportReferenceSize) g_services.SetExportReferenceSize(graphWidth, graphHeight);
    uint32_t kind = g_services.GetImageFilterIndex ? g_services.GetImageFilterIndex() : kDefaultGraphFileKind;
    // Valid kinds run from 1 to kGraphFileKinds. The remembered value is checked here and the
    // dialog's answer again below, because the dialog can change kind.
    if (kind < 1 || kind > kGraphFileKinds) kind = kDefaultGraphFileKind;
    WCHAR fileName[kPathCapacity + 1] = {};
    if (!g_services.RunGraphFileDialog || !g_services.RunGraphFileDialog(FrameWindow(), WideSpan(fileName), kind))
        return false;
    if (kind < 1 || kind > kGraphFileKinds) kind = kDefaultGraphFileKind;
    BringWindowToTop(window);
    // Reached only after the dialog was confirmed, so cancelling leaves the remembered file kind
    // as it was.
    if (g_services.SetImageFilterIndex) g_services.SetImageFilterIndex(kind);
    // The size is read after the dialog: its options change it.
    int32_t width = 0, height = 0;
    GetExportSize(width, height);
    ShowStatus(StatusTextOf(kind));
    const bool saved = SaveGraphFile(window, state, kind, WideView(fileName), width, height);
    ShowStatus(0);
    SetCursorKind(kArrowCursor);
    return saved;
}

bool SaveGraphToWord(HWND window, GraphWindowState* state)
{
    if (!state || !state->graph) return false;
    WCHAR document[kPathCapacity + 1] = {};
    bool append = false, withDate = false, portrait = true;
    if (!g_services.RunSaveToWordDialog ||
        !g_services.RunSaveToWordDialog(FrameWindow(), WideSpan(document), append, withDate, portrait))
        return false;
    const WideView path(document);
    const WorkFile picture(WideView(u"image"), WideView(u".png"));
    int32_t exportWidth = 0, exportHeight = 0;
    GetExportSize(exportWidth, exportHeight);
    const int32_t width = kWordPictureWidth;
    // The width is fixed and the height follows the export proportions: at 1200 by 900 the height
    // is three quarters of kWordPictureWidth. Only the ratio of the export size is used.
    const int32_t height = Proportional(exportHeight, kWordPictureWidth, exportWidth);
    if (g_services.GetExportResolution) SetImageResolution(g_services.GetExportResolution());
    const CursorKind earlier = SetCursorKind(kHourglassCursor);
    const bool drawn =
        picture.Made() && SaveGraphAsImage(window, state, kWindowImagePng, true, WideView(picture.path), width, height);
    // The cursor is restored before the Word step, so error messages from here on appear with the
    // earlier one.
    SetCursorKind(earlier);
    if (!drawn) {
        TellNotSaved();
        return false;
    }
    WCHAR title[kNameCapacity] = {};
    // Without a title id the title stays an empty string, and the picture is still added.
    if (state->titleId > 0) LoadUiString(static_cast<uint32_t>(state->titleId), WideSpan(title));
    bool done = false;
    // Appending needs an existing document. If the user asked to append but the file is not there,
    // the other branch creates it, and a failure then shows the creation message.
    if (append && DiskFileExists(path)) {
        done = IsFileWritable(path) && AddPictureToWordDocument(false, path, WideView(picture.path), WideView(title),
                                                                width, height, withDate, portrait);
        if (!done) ShowErrorMessage(FrameWindow(), kWordAppendFailed);
    } else {
        // Success is confirmed by looking for the file afterwards, so a call that answers true
        // without leaving a document still counts as a failure.
        done = CanWriteFile(path) &&
               AddPictureToWordDocument(true, path, WideView(picture.path), WideView(title), width, height, withDate,
                                        portrait) &&
               DiskFileExists(path);
        if (!done) ShowErrorMessage(FrameWindow(), kWordCreateFailed);
    }
    return done;
}

bool CopyGraphToClipboard(HWND window, GraphWindowState* state)
{
    if (!state || !state->graph) return false;
    int32_t width = 0, height = 0;
    GetExportPictureSize(true, window, state, width, height);
    // The window-size rule can yield an empty size; stopping here leaves the present clipboard
    // contents alone.
    if (width <= 0 || height <= 0) return false;
    const CursorKind earlier = SetCursorKind(kHourglassCursor);
    bool created = false;
    HENHMETAFILE metafile = RecordEmf(window, state, nullptr, width, height, created);
    bool placed = false;
    if (OpenClipboard(FrameWindow())) {
        // After a successful SetClipboardData the system owns the metafile, so the local handle is
        // set to null to keep the deletion below from freeing it.
        EmptyClipboard();
        // Without a metafile the bitmap still goes on the clipboard.
        if (metafile && SetClipboardData(CF_ENHMETAFILE, metafile)) metafile = nullptr;
        // The clipboard is released before the bitmap is made, because SaveWindowImage, called
        // with a null file name, places the picture itself. The function's answer therefore speaks
        // for the bitmap, not for the metafile.
        CloseClipboard();
        ExportedWindow kept(state);
        placed = SaveWindowImage(kWindowImageBmp, window, PaintGraphBitmap, nullptr, width, height, true);
    }
    // Still set when the clipboard could not be opened or did not accept the metafile; the handle
    // is then ours to free.
    if (metafile) DeleteEnhMetaFile(metafile);
    SetCursorKind(earlier);
    SetCursorKind(kArrowCursor);
    return placed;
}
