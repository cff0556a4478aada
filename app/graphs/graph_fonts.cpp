/*
 * Reads and writes the face, style and text size held in a graph's record, for the whole graph or
 * for its info box, and passes the same commands on to the object code when graph objects are
 * selected. Sizes are stored as relative codes, so each size travels from code to font height to
 * points for a dialog or toolbar, and back again to be stored. Edits of the record take an undo
 * snapshot before the new value goes in, drop it when nothing changed, and otherwise mark the
 * graph changed. Changes to the whole graph's font or size also become the defaults for later
 * graphs.
 */
#include "app/graphs/graph_fonts.h"

#include <cstdlib>
#include <cstring>

#include "app/document/command_states.h"
#include "app/document/document_windows.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/graph_undo.h"
#include "app/graphs/graph_object_drawing.h"
#include "app/graphs/graph_objects.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

constexpr int32_t kBoldWeight = 700;
constexpr int32_t kNormalWeight = 400;
constexpr intptr_t kGraphWindowKindCode = 4;

const GraphWindowServices& Services() { return GetGraphWindowServices(); }

bool ObjectsSelected(HWND window) { return GraphWindowHasObjects(window, true); }

// Snapshots the entire record, so it must run before the new font or size is written. Callers have
// already checked that state->graph is not null.
void PushWhole(GraphWindowState* state) { PushGraphUndo(state->undo, kUndoWholeRecord, nullptr, state->graph); }

// Takes the font from the record, not from the caller, so a new font has to be stored there first.
void RememberGraphFont(const GraphRecord& graph)
{
    LOGFONTW font{};
    GetRecordFont(graph, kGraphFontOffset, font);
    SetDefaultGraphFont(font);
}

void RememberGraphSize(int32_t size)
{
    // Read, change one field, write back: the other defaults keep their values.
    GraphRecordDefaults defaults = GetGraphRecordDefaults();
    defaults.textSize = size;
    SetGraphRecordDefaults(defaults);
}

// Applies one toggle or face or size to a LOGFONT; false for a command that
// is not a font field.
bool ApplyToFont(LOGFONTW& font, uint32_t command, intptr_t value)
{
    // For the three toggles exactly 1 means on and any other value off. Turning bold off sets 400,
    // so a lighter or heavier weight the font had before is not restored.
    switch (command) {
    case kFormatBold: font.lfWeight = value == 1 ? kBoldWeight : kNormalWeight; return true;
    case kFormatItalic: font.lfItalic = value == 1 ? 1 : 0; return true;
    case kFormatUnderline: font.lfUnderline = value == 1 ? 1 : 0; return true;
    case kFormatFace: {
        const auto* face = reinterpret_cast<const WCHAR*>(value);
        if (!face) return false;
        std::memset(font.lfFaceName, 0, sizeof(font.lfFaceName));
        // The array was zeroed and the loop stops one short of its capacity, so a name that is too
        // long is cut and still ends in a zero.
        for (uint32_t i = 0; i + 1 < kLogFontFaceCapacity && face[i] != 0; ++i) font.lfFaceName[i] = face[i];
        return true;
    }
    default: return false;
    }
}

} // namespace

int32_t GraphFontHeightToPoints(int32_t height)
{
    HDC dc = GetDC(nullptr);
    // The null window gives the screen's device context. Without one, 96 dots per inch is assumed.
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    // Heights may be negative in a LOGFONT, hence the absolute value. At 96 dots per inch a height
    // of -16 gives 16 * 72 / 96 = 12 points. MulDiv rounds to the nearest, so 15 gives 11.
    return MulDiv(std::abs(height), 72, dpi > 0 ? dpi : 96);
}

void CopyDefaultFontToInfoBox(GraphRecord& graph)
{
    // Face and size are tested separately: a box with its own face but size 0 keeps the face and
    // takes only the graph's size. An empty face means the whole font is replaced, weight and
    // italic included.
    LOGFONTW box{};
    GetRecordFont(graph, kLegendFontOffset, box);
    if (box.lfFaceName[0] == 0) {
        LOGFONTW font{};
        GetRecordFont(graph, kGraphFontOffset, font);
        SetRecordFont(graph, kLegendFontOffset, font);
    }
    if (GetRecordInt32(graph, kLegendTextSizeOffset) == 0)
        SetRecordInt32(graph, kLegendTextSizeOffset, GetRecordInt32(graph, kTextSizeOffset));
}

void GetInfoBoxFont(const GraphRecord& graph, LOGFONTW& font, int32_t& size)
{
    // The same fallback as CopyDefaultFontToInfoBox, but into the caller's variables, so showing
    // the font leaves the record untouched.
    GetRecordFont(graph, kLegendFontOffset, font);
    if (font.lfFaceName[0] == 0) GetRecordFont(graph, kGraphFontOffset, font);
    size = GetRecordInt32(graph, kLegendTextSizeOffset);
    if (size == 0) size = GetRecordInt32(graph, kTextSizeOffset);
}

bool StepFontSize(HWND window, bool wholeGraph, int32_t& size, int32_t step)
{
    const int32_t old = size;
    // The step is made in points, not in size codes. At 96 dots per inch a height of 16 is 12
    // points, so a step of +1 asks for the height of 13 points and turns that back into a code.
    const int32_t points = GraphFontHeightToPoints(SizeCodeToFontHeight(nullptr, window, old));
    int32_t next = FontHeightToSizeCode(nullptr, window, std::abs(PointsToFontHeight(nullptr, points + step)));
    // A step that would leave the range is refused.
    ClampGraphFontSize(next, old);
    size = next;
    const bool changed = size != old;
    if (wholeGraph && changed) {
        DestroyChildWindows(window);
        RememberGraphSize(size);
    }
    // The focus returns to the graph even after a refused step.
    if (window) SetFocus(window);
    return changed;
}

void ChangeGraphTextSize(HWND window, GraphWindowState* state, int32_t step)
{
    if (!state || !state->graph) return;
    GraphRecord& graph = *state->graph;
    DiscardGraphCache(state);
    // Selected objects come before the info box and the whole graph. Their code receives the undo
    // stack itself, so no whole-record snapshot is pushed on this path.
    if (ObjectsSelected(window)) {
        if (StepGraphObjectTextSize(window, state->undo, step)) MarkGraphChanged(window, state);
        UpdateGraphToolbar(window, state, true);
        return;
    }
    PushWhole(state);
    bool changed = false;
    if (IsInfoBoxSelected(graph)) {
        // Fills an empty size first, because the step below starts from the stored value and 0 is
        // not a size to step from.
        CopyDefaultFontToInfoBox(graph);
        int32_t size = GetRecordInt32(graph, kLegendTextSizeOffset);
        changed = StepFontSize(window, false, size, step);
        SetRecordInt32(graph, kLegendTextSizeOffset, size);
    } else {
        int32_t size = GetRecordInt32(graph, kTextSizeOffset);
        changed = StepFontSize(window, true, size, step);
        SetRecordInt32(graph, kTextSizeOffset, size);
    }
    // A refused step changed nothing: its snapshot would undo nothing.
    if (!changed) {
        DropGraphUndoSnapshot(state->undo);
        return;
    }
    MarkGraphChanged(window, state);
    UpdateGraphToolbar(window, state, true);
}

void ChooseGraphFont(HWND window, GraphWindowState* state)
{
    if (!state || !state->graph || !Services().ChooseFontDialog) return;
    GraphRecord& graph = *state->graph;
    if (ObjectsSelected(window)) {
        LOGFONTW font{};
        int32_t size = 0;
        if (!GetSelectedObjectFont(window, font, size)) return;
        // An object size of 0 falls back to the graph's text size, so the dialog opens with a
        // usable height.
        if (size == 0) size = GetRecordInt32(graph, kTextSizeOffset);
        font.lfHeight = SizeCodeToFontHeight(nullptr, window, size);
        if (!Services().ChooseFontDialog(font)) return;
        const int32_t chosen = FontHeightToSizeCode(nullptr, window, std::abs(font.lfHeight));
        if (SetSelectedObjectFont(window, state->undo, font, chosen)) MarkGraphChanged(window, state);
        return;
    }
    const bool box = IsInfoBoxSelected(graph);
    LOGFONTW font{};
    int32_t size = 0;
    if (box) {
        CopyDefaultFontToInfoBox(graph);
        GetInfoBoxFont(graph, font, size);
    } else {
        GetRecordFont(graph, kGraphFontOffset, font);
        size = GetRecordInt32(graph, kTextSizeOffset);
    }
    font.lfHeight = SizeCodeToFontHeight(nullptr, window, size);
    // Cancelling leaves before the snapshot is pushed, so the undo stack gains no entry.
    if (!Services().ChooseFontDialog(font)) return;
    const int32_t chosen = FontHeightToSizeCode(nullptr, window, std::abs(font.lfHeight));
    PushWhole(state);
    if (box) {
        SetRecordFont(graph, kLegendFontOffset, font);
        SetRecordInt32(graph, kLegendTextSizeOffset, chosen);
    } else {
        SetRecordFont(graph, kGraphFontOffset, font);
        SetRecordInt32(graph, kTextSizeOffset, chosen);
        // Must follow SetRecordFont, since it reads the font back from the record.
        RememberGraphFont(graph);
        RememberGraphSize(chosen);
    }
    MarkGraphChanged(window, state);
}

// Callers fill the empty fields first with CopyDefaultFontToInfoBox. Otherwise a bold toggle would
// store a font without a face, and GetInfoBoxFont would go on answering with the graph's font,
// hiding the change.
bool ApplyInfoBoxFontCommand(GraphRecord& graph, HWND window, uint32_t command, intptr_t value)
{
    LOGFONTW font{};
    GetRecordFont(graph, kLegendFontOffset, font);
    if (command == kFormatSize) {
        const int32_t size = FontHeightToSizeCode(nullptr, window,
                                                  std::abs(PointsToFontHeight(nullptr, static_cast<int32_t>(value))));
        SetRecordInt32(graph, kLegendTextSizeOffset, size);
        return true;
    }
    if (!ApplyToFont(font, command, value)) return false;
    SetRecordFont(graph, kLegendFontOffset, font);
    return true;
}

void ApplyFormatToolbarCommand(HWND window, GraphWindowState* state, uint32_t command, intptr_t value)
{
    if (!state || !state->graph) return;
    GraphRecord& graph = *state->graph;
    if (ObjectsSelected(window)) {
        if (ApplyFormatCommand(window, state->undo, command, value)) MarkGraphChanged(window, state);
        SetFocus(window);
        return;
    }
    // Pushed before the command is known to apply, because the snapshot must hold the old values.
    // An unknown command drops it again below.
    PushWhole(state);
    bool changed = false;
    if (IsInfoBoxSelected(graph)) {
        CopyDefaultFontToInfoBox(graph);
        changed = ApplyInfoBoxFontCommand(graph, window, command, value);
    } else {
        LOGFONTW font{};
        GetRecordFont(graph, kGraphFontOffset, font);
        if (command == kFormatShadow) {
            SetRecordByte(graph, kTextShadowOffset, value == 1 ? 1 : 0);
            changed = true;
        } else if (command == kFormatSize) {
            const int32_t size = FontHeightToSizeCode(
                nullptr, window, std::abs(PointsToFontHeight(nullptr, static_cast<int32_t>(value))));
            SetRecordInt32(graph, kTextSizeOffset, size);
            RememberGraphSize(size);
            changed = true;
        } else {
            // Alignment commands end here with false, as ApplyToFont has no case for them: they
            // have no effect on the graph's own font.
            changed = ApplyToFont(font, command, value);
        }
        if (changed) {
            // Shadow and size live in record fields of their own and leave the local font
            // unchanged, so only the other commands write it back.
            if (command != kFormatShadow && command != kFormatSize) SetRecordFont(graph, kGraphFontOffset, font);
            RememberGraphFont(graph);
            DestroyChildWindows(window);
        }
    }
    if (!changed) {
        DropGraphUndoSnapshot(state->undo);
        return;
    }
    // Every change of the graph counts as an edit: closing without storing
    // it must ask.
    MarkGraphChanged(window, state);
    SetFocus(window);
}

void UpdateSelectionToolbar(HWND window, GraphWindowState* state)
{
    if (!state || !state->graph || !Services().UpdateFormatToolbar) return;
    if (IsInfoBoxSelected(*state->graph)) {
        LOGFONTW font{};
        int32_t size = 0;
        GetInfoBoxFont(*state->graph, font, size);
        SetCommandStatesForWindow(kGraphWindowKindCode, true, true);
        const int32_t points = GraphFontHeightToPoints(SizeCodeToFontHeight(nullptr, window, size));
        // The mask leaves out alignment and shadow, so the 1 and the last false only fill their
        // places. Bold shows from weight 700 up: a font of 600 appears as not bold.
        Services().UpdateFormatToolbar(kToolbarFace | kToolbarSize | kToolbarBold | kToolbarItalic | kToolbarUnderline,
                                       WideView(std::u16string_view(font.lfFaceName)), points, 1,
                                       font.lfWeight >= kBoldWeight, font.lfItalic != 0, font.lfUnderline != 0, false);
        return;
    }
    SelectedObjectFormat format{};
    // With neither an info box nor an object format to show, the toolbar and the command states
    // stay as they are.
    if (!GetSelectedObjectFormat(window, format)) return;
    SetCommandStatesForWindow(kGraphWindowKindCode, true, true);
    const int32_t points = GraphFontHeightToPoints(SizeCodeToFontHeight(nullptr, window, format.sizeCode));
    Services().UpdateFormatToolbar(
        kToolbarFace | kToolbarSize | kToolbarBold | kToolbarItalic | kToolbarUnderline | kToolbarAlignment,
        WideView(std::u16string_view(format.face)), points, format.alignment, format.bold, format.italic,
        format.underline, false);
}

void UpdateGraphToolbar(HWND window, GraphWindowState* state, bool sizeOnly)
{
    if (!state || !state->graph) return;
    if (IsInfoBoxSelected(*state->graph) || ObjectsSelected(window)) {
        UpdateSelectionToolbar(window, state);
        return;
    }
    // Set before the toolbar service is checked, so the command states follow the window even when
    // no toolbar is connected.
    SetCommandStatesForWindow(kGraphWindowKindCode, false, true);
    if (!Services().UpdateFormatToolbar) return;
    LOGFONTW font{};
    GetRecordFont(*state->graph, kGraphFontOffset, font);
    const int32_t points =
        GraphFontHeightToPoints(SizeCodeToFontHeight(nullptr, window, GetRecordInt32(*state->graph, kTextSizeOffset)));
    // After a size step only face and size are refreshed. The style and shadow values are still
    // passed below, but their bits are not in the mask.
    const uint32_t mask =
        sizeOnly ? (kToolbarFace | kToolbarSize)
                 : (kToolbarFace | kToolbarSize | kToolbarBold | kToolbarItalic | kToolbarUnderline | kToolbarShadow);
    Services().UpdateFormatToolbar(mask, WideView(std::u16string_view(font.lfFaceName)), points, 1,
                                   font.lfWeight >= kBoldWeight, font.lfItalic != 0, font.lfUnderline != 0,
                                   GetRecordByte(*state->graph, kTextShadowOffset) != 0);
}
