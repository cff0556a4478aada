// The fonts and text size of a graph: one font and one relative size for
// the whole graph, the info box's own, and each graph object's own. The
// font dialog, larger / smaller text (commands and the wheel) and the
// frame's format toolbar act on the current target: the selected graph
// objects, else the selected info box, else the whole graph; the toolbar
// always shows the target's font. Every change pushes an undo snapshot
// first and marks the graph changed, so closing asks to store it.
#pragma once

#include <cstdint>

#include "app/graphs/graph_window.h"
#include "app/graphs/info_box_edit.h"

// Format toolbar commands.
enum FormatToolbarCommand : uint32_t {
    kFormatBold = 1950,
    kFormatItalic = 1951,
    kFormatUnderline = 1952,
    kFormatAlignLeft = 1955,
    kFormatAlignCentre = 1956,
    kFormatAlignRight = 1957,
    kFormatFace = 1960,
    kFormatSize = 1961,
    kFormatShadow = 1983,
};

// Fields of the toolbar: the bits of the frame's format toolbar link.
constexpr uint32_t kToolbarFace = 0x01;
constexpr uint32_t kToolbarSize = 0x02;
constexpr uint32_t kToolbarBold = 0x04;
constexpr uint32_t kToolbarItalic = 0x08;
constexpr uint32_t kToolbarUnderline = 0x10;
constexpr uint32_t kToolbarShadow = 0x20;
constexpr uint32_t kToolbarAlignment = 0x80;

// Points of a LOGFONT height on the screen, and back (72 points an inch at
// the screen's vertical resolution).
int32_t GraphFontHeightToPoints(int32_t height);

void ChooseGraphFont(HWND window, GraphWindowState* state);
// step +1 larger, -1 smaller.
void ChangeGraphTextSize(HWND window, GraphWindowState* state, int32_t step);
// One point up or down at the window's drawing size, refused (the size kept)
// when it would leave 1000..3500; for the whole graph a changed size
// becomes the remembered default. True when the size changed.
bool StepFontSize(HWND window, bool wholeGraph, int32_t& size, int32_t step);
// A command of the frame's format toolbar; value 1 / 0 for the toggles,
// the points for the size, the address of the face text for the face.
void ApplyFormatToolbarCommand(HWND window, GraphWindowState* state, uint32_t command, intptr_t value);
void UpdateGraphToolbar(HWND window, GraphWindowState* state, bool sizeOnly);
void UpdateSelectionToolbar(HWND window, GraphWindowState* state);
// Empty info-box font fields (face, size) from the graph's.
void CopyDefaultFontToInfoBox(GraphRecord& graph);
// A toolbar command on the info box's font fields; false for a command it
// does not know.
bool ApplyInfoBoxFontCommand(GraphRecord& graph, HWND window, uint32_t command, intptr_t value);
// The info box's font and size (the graph's where its own are empty).
void GetInfoBoxFont(const GraphRecord& graph, LOGFONTW& font, int32_t& size);
