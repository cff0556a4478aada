// The graph print dialog: the current printer (and a button to choose
// another), black and white, portrait or landscape, whether the graph keeps
// the proportions of its window, and a preview of the printer page on which
// the user places and sizes the graph by dragging it, its edges or its
// corners. The dialog gives the graph window a printer device context with
// the orientation set and the graph's rectangle on the preview page with
// the preview page's size; the graph window maps the one onto the real
// page in proportion.
//
// Geometry of the preview, all in preview pixels: the page is the largest
// page of the printer's shape that fits the preview frame with a margin of
// a seventeenth of its width; on the page the margin frame lies a
// seventeenth of the page width inside the edges, and the graph always
// stays inside it, at least 20 pixels wide and high.
//
// One dialog at a time: the dialog state is the module's.
#pragma once

#include "app/base/bounded_strings.h"
#include "platform/gdi.h"
#include "platform/user.h"

#include <cstdint>

// Which print dialog runs: the preview takes the mouse only while the graph
// dialog does.
constexpr int32_t kGraphPrintKind = 1;
constexpr int32_t kDataPrintKind = 2;
constexpr int32_t kResultsPrintKind = 3;
extern int32_t PrintKind;

constexpr int32_t kGraphPrintHelpId = 57;
// The print dialogs share one remembered position.
constexpr int32_t kPrintDialogSlot = 30;
// The Help button's icon in the shared strip.
constexpr int32_t kPrintHelpIcon = 25;
// The preview's class, and its child id inside the frame control.
constexpr const WCHAR* kPreviewClassName = u"QVGrPreview";
// A document title longer than this is cut in the caption.
constexpr uint32_t kPrintTitleCapacity = 264;

// Runs the dialog over the frame window for the graph of graphWindow (its
// client size gives the proportions). True when the user pressed OK: then
// colour (false whenever colour is not allowed), portrait, the graph's
// rectangle and the preview page's size, and a device context of the
// current printer with that orientation (null when it could not be made;
// the caller deletes it). False on Cancel, the outputs unchanged. When no
// preview could be built (no printer, no settings, no resolution) OK
// returns the rectangle and page size of the last preview built, zeros
// before any.
bool RunGraphPrintDialog(HWND graphWindow, bool colourAllowed, bool& colour, bool& portrait,
                         int32_t& pageWidth, int32_t& pageHeight, int32_t& left, int32_t& top,
                         int32_t& right, int32_t& bottom, HDC& dc, WideView title);

INT_PTR CALLBACK GraphPrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// (Re)builds the preview page in the dialog's preview frame for the
// current printer and the dialog's orientation, with the default graph
// rectangle; no preview when the printer gives no settings, no
// information context or no resolution.
void BuildPrintPreview(HWND dialog);

// Fits a rectangle whose height is ratio times its width into the area
// (left, top, right, bottom), keeping a margin of a seventeenth of the
// area's width at the sides, or of its height at top and bottom when the
// height limits it. Centred: (x1, y1) within the area's coordinates;
// otherwise (x1, y1) is the margin itself, measured from the area's own
// origin. The height is computed in single precision.
void FitPageRect(bool centre, int32_t left, int32_t top, int32_t right, int32_t bottom, float ratio,
                 int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);

// The default graph rectangle on a preview page of that size: three
// quarters as high as wide inside the margin frame, in portrait at most
// the upper half of the frame, and with keepProportions the shape of a
// graph window of that client size (not when the window has no width or
// no height: a minimised window keeps the default shape).
RECT DefaultGraphRect(int32_t pageWidth, int32_t pageHeight, bool portrait, bool keepProportions,
                      int32_t windowWidth, int32_t windowHeight);

LRESULT CALLBACK PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registers the preview's class once; true when it is there.
bool RegisterPreviewClass();

// Shared with the print dialog for data and results.
// The printer's name in 7069 and black and white (7071) checked unless
// colour.
void ShowPrinterChoice(HWND dialog, bool colour);
// A device context of the current printer with the orientation set (the
// driver's settings when the printer gives no settings record), or an
// information context, which needs the settings record; null when there is
// no printer or the context cannot be made.
HDC CreateCurrentPrinterContext(bool portrait, bool information);
