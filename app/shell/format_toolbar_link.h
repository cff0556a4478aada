// The format toolbar tied to the document window being edited, both ways:
// the toolbar's buttons, its two boxes and their keyboard shortcuts send
// the format to the topmost document window (kFormatToolbarMessage, word
// parameter the command, long parameter the value), and a document window
// whose caret or selection moves shows its format back on the toolbar.
//
// The toolbar is a popup panel of icon buttons (PanelSetButtonCheck and
// its two neighbours) with a font-name and a font-size combo box. Until
// its handles are set, and after they are cleared, nothing is shown and
// nothing is sent. User-interface thread only.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The panel and its two boxes; nulls clear them.
void SetFormatToolbarHandles(HWND panel, HWND fontNameBox, HWND fontSizeBox);
// Whether the format toolbar's buttons are there: they hold the states the
// format commands send, so without them the commands have nothing to send.
bool FormatToolbarPresent();

// A format command of the toolbar, the menu or an accelerator. For a
// button, toggleFirst (an accelerator's command) inverts it before its
// state is sent; the two buttons of a pair that exclude each other are
// never inverted. For a box, textFromSelection (a new list entry chosen)
// takes the chosen entry, else (the box left) the typed text. An empty
// font name, or a size that is not a positive whole number, sends nothing.
void HandleFormatCommand(uint32_t command, bool textFromSelection, bool toggleFirst);

// Bits of UpdateFormatToolbar's mask.
constexpr uint32_t kShowFontName = 0x001; // clear: the box is emptied
constexpr uint32_t kShowFontSize = 0x002; // clear: the box is emptied
constexpr uint32_t kShowBold = 0x004;
constexpr uint32_t kShowItalic = 0x008;
constexpr uint32_t kShowUnderline = 0x010;
constexpr uint32_t kShowCharacterFormat = 0x020;
constexpr uint32_t kShowExclusivePair = 0x040;
constexpr uint32_t kShowAlignment = 0x080;
constexpr uint32_t kShowFontColour = 0x100;

// Shows the format at the caret: only what the mask names (the boxes are
// emptied when their bit is clear). Alignment 1 checks left, 2 right,
// 3 centred, anything else none. The states are the checks of bold,
// italic, underline, the character-format button, the two buttons that
// exclude each other and the font-colour button.
void UpdateFormatToolbar(uint32_t mask, WideView fontName, int32_t size, int32_t alignment, bool bold,
                         bool italic, bool underline, bool characterFormat, bool firstOfPair,
                         bool secondOfPair, bool fontColour);

// Start-up: no panel.
void InitFormatToolbarModule();
