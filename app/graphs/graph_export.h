// Carrying a graph out of its window: the save-as command in eleven file
// kinds (enhanced metafile, GDI+ metafile, Windows metafile with or without
// its placeable header, three TIFF kinds, PNG, GIF, BMP, JPEG and a
// PowerPoint slide), the picture put into a new or an existing Word
// document, and the copy to the clipboard as an enhanced metafile and a
// bitmap. Every picture is a rendering of the window's records through
// RenderGraph in the output kind of its target: the metafiles record the
// drawing calls, the raster kinds draw into an off-screen bitmap that
// SaveWindowImage encodes.
//
// A kind's file is either written whole or not at all: a failure tells the
// user (the graph-not-saved message, or the Word messages), and no part of
// a file is left under the chosen name (a file that stood there before is
// kept). Work files go in every case.
//
// User-interface thread only. The window being exported is kept in one
// module variable for the length of one raster picture, for the paint
// procedure of SaveWindowImage.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/graph_window.h"

// The filter indexes of the graph file dialog.
enum GraphFileKind : uint32_t {
    kGraphFileEmf = 1,
    kGraphFileEmfPlus = 2,
    kGraphFileWmf = 3,
    kGraphFileTiff = 4,
    kGraphFileTiffUncompressed = 5,
    kGraphFileTiffMonochrome = 6,
    kGraphFilePng = 7,
    kGraphFileGif = 8,
    kGraphFileBmp = 9,
    kGraphFileJpeg = 10,
    kGraphFileSlide = 11,
};
constexpr uint32_t kGraphFileKinds = 11;
constexpr uint32_t kDefaultGraphFileKind = kGraphFileTiff;

// The export size the settings may ask for; a stored size outside is held
// to it.
constexpr int32_t kExportWidthLow = 80;
constexpr int32_t kExportWidthHigh = 1200;
constexpr int32_t kExportHeightLow = 60;
constexpr int32_t kExportHeightHigh = 1200;
// The Word picture is this wide, its height in the export's proportion.
constexpr int32_t kWordPictureWidth = 600;
// The slide's thumbnail is this high, its width in the export's proportion.
constexpr int32_t kSlideThumbnailHeight = 192;
// The clipboard picture of a computer with an Office of this major version
// or later, and of any other.
constexpr int32_t kNewerOfficeVersion = 12;
constexpr int32_t kNewerOfficePictureWidth = 600;
constexpr int32_t kNewerOfficePictureHeight = 450;
constexpr int32_t kOlderOfficePictureWidth = 800;
constexpr int32_t kOlderOfficePictureHeight = 600;
// Settings of the clipboard picture's size.
enum ClipboardPictureSize : uint32_t {
    kClipboardStandardSize = 0,
    kClipboardStandardSizeTurned = 1,
    kClipboardWindowSize = 2,
};

// The placeable header written before a Windows metafile: 22 bytes,
// little-endian, the bounds 0, 0, width - 1, height - 1 at 128 units per
// inch, and the XOR of the ten words before it as checksum.
constexpr uint32_t kPlaceableHeaderBytes = 22;
constexpr uint16_t kPlaceableUnitsPerInch = 128;
void BuildPlaceableHeader(int32_t width, int32_t height, uint8_t (&header)[kPlaceableHeaderBytes]);

// What the export takes from the frame above the graph framework, filled
// at start-up by the program's wiring. While an entry is empty: no file
// dialog and no save-to-Word dialog (each a cancelled one), no slide
// service (a failed slide), no status text, no Office (version 0), the
// default settings (1,200 x 900, 300 dots per inch, no placeable header,
// the standard clipboard size, filter 4, nothing remembered).
struct GraphExportServices {
    // The graph file dialog over the frame, starting in the options' graph
    // folder: true with the chosen path and the filter the user ended with.
    bool (*RunGraphFileDialog)(HWND owner, WideSpan fileName, uint32_t& filterIndex);
    // The window's graph size, the reference of the export options
    // dialog's keep-the-window's-proportions mode.
    void (*SetExportReferenceSize)(int32_t width, int32_t height);
    // The export settings of the options, as they are stored.
    void (*GetExportSize)(int64_t& width, int64_t& height);
    int32_t (*GetExportResolution)();
    bool (*PlaceableMetafileHeader)();
    uint32_t (*GetClipboardPictureSize)();
    // The image filter index the window capture shares.
    uint32_t (*GetImageFilterIndex)();
    void (*SetImageFilterIndex)(uint32_t index);
    // Interface string id in the status bar; 0 the idle text.
    void (*SetStatusText)(uint32_t id);
    // The save-to-Word dialog: true with the document, whether to add to
    // it, and the two layout settings (a date stamp, portrait pages).
    bool (*RunSaveToWordDialog)(HWND owner, WideSpan document, bool& append, bool& withDate, bool& portrait);
    // The major version of the installed Office, 0 when none.
    int32_t (*GetOfficeVersion)();
    // The presentation made from the slide template with the enhanced
    // metafile and the JPEG thumbnail; false when it was not made.
    bool (*WriteGraphSlide)(WideView presentation, WideView picture, WideView thumbnail);
};
void SetGraphExportServices(const GraphExportServices& services);
bool IsGraphExportServicesFilled();

// The save-as command: the graph file dialog, then the file of the chosen
// kind at the export size. True when a file was written; false for a
// cancelled dialog and for a failure (after its message).
bool SaveGraphAs(HWND window, GraphWindowState* state);
// The file kind of the filter index written at width x height; true when
// it was written.
bool SaveGraphFile(HWND window, GraphWindowState* state, uint32_t kind, WideView fileName, int32_t width,
                   int32_t height);
bool SaveGraphAsEmf(HWND window, GraphWindowState* state, WideView fileName, int32_t width, int32_t height);
bool SaveGraphAsEmfPlus(HWND window, GraphWindowState* state, WideView fileName, int32_t width, int32_t height);
bool SaveGraphAsWmf(HWND window, GraphWindowState* state, WideView fileName, int32_t width, int32_t height);
bool SaveGraphAsSlide(WideView fileName, HWND window, GraphWindowState* state, int32_t width, int32_t height);
// A raster picture of SaveWindowImage's kind drawn by the graph's
// renderer, in colour or in black and white.
bool SaveGraphAsImage(HWND window, GraphWindowState* state, int32_t imageKind, bool colour, WideView fileName,
                      int32_t width, int32_t height);
// The save-to-Word command: the dialog, then a picture 600 pixels wide
// into the document. True when the picture went in.
bool SaveGraphToWord(HWND window, GraphWindowState* state);
// The copy command: an enhanced metafile and a bitmap of the picture size
// on the clipboard; true when the bitmap is there.
bool CopyGraphToClipboard(HWND window, GraphWindowState* state);
// The size of a picture: the window's graph size, or for the clipboard the
// standard size of the installed Office (turned, or the window's, as the
// setting says).
void GetExportPictureSize(bool clipboard, HWND window, GraphWindowState* state, int32_t& width, int32_t& height);
// The export size of the settings, held to its range.
void GetExportSize(int32_t& width, int32_t& height);

// Module initialiser: makes the export's renderer the paint procedure of
// graph bitmaps (PaintGraphBitmap).
void InitGraphExportModule();
