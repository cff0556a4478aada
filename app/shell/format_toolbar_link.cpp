/*
 * Carries formatting between the toolbar's controls and the active document window. Outward,
 * HandleFormatCommand reads a box's text or a button's check and passes it on through SendFormat;
 * inward, UpdateFormatToolbar writes a document's format into the same controls. The checks live
 * in the panel, not in variables here, so what is sent is what the button shows. The three window
 * handles are the shared state.
 */
#include "app/shell/format_toolbar_link.h"

#include "app/base/icon_buttons.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/document/document_windows.h"
#include "app/worksheet/cell_formatting.h"
#include "app/worksheet/data_window.h"
#include "lang/shell_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

namespace {

HWND g_panel = nullptr;
HWND g_fontNameBox = nullptr;
HWND g_fontSizeBox = nullptr;

// The two buttons that exclude each other: setting one clears the other.
constexpr uint32_t kFirstOfPair = ID_FORMAT_SUBSCRIPT;
constexpr uint32_t kSecondOfPair = ID_FORMAT_SUPERSCRIPT;

// The exclusive pair is left out because HandleFormatCommand deals with it before asking here; a
// command not listed is dropped.
bool IsToggleCommand(uint32_t command)
{
    switch (command) {
    case ID_FORMAT_BOLD:
    case ID_FORMAT_ITALIC:
    case ID_FORMAT_UNDERLINE:
    case kFormatAlignLeft:
    case kFormatCentre:
    case kFormatAlignRight:
    case ID_FORMAT_BULLETS:
    case ID_FORMAT_SHADOW: return true;
    default: return false;
    }
}

bool ButtonChecked(uint32_t command)
{
    int32_t checked = 0;
    SendMessageW(g_panel, PanelGetButtonCheck, command, reinterpret_cast<LPARAM>(&checked));
    return checked != 0;
}

void SetButtonCheck(uint32_t command, bool checked)
{
    SendMessageW(g_panel, PanelSetButtonCheck, command, checked ? 1 : 0);
}

void SendFormat(uint32_t command, LPARAM value)
{
    SendToActiveChild(kFormatToolbarMessage, command, value);
}

// The box's text: the chosen list entry (written into the edit field too)
// or what was typed, cut at the capacity.
void ReadBoxText(HWND box, bool textFromSelection, WideSpan text)
{
    // Emptied first, so that the early returns below leave the caller with no text.
    text.terminate(0);
    if (textFromSelection) {
        const LRESULT chosen = SendMessageW(box, CB_GETCURSEL, 0, 0);
        if (chosen < 0) return;
        // The length leaves out the terminator: with a capacity of 64, an entry of 63 characters
        // fits and one of 64 does not.
        const LRESULT length = SendMessageW(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(chosen), 0);
        // An entry that would not fit is taken as none rather than written
        // past the buffer.
        if (length < 0 || static_cast<uint32_t>(length) >= text.capacity()) return;
        SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(text.data()));
        SetWindowTextW(box, text.data());
        return;
    }
    GetWindowTextW(box, text.data(), static_cast<int>(text.capacity()));
}

void SendFontName(bool textFromSelection)
{
    if (!g_fontNameBox) return;
    NameString name;
    ReadBoxText(g_fontNameBox, textFromSelection, name.span());
    if (name.view().empty()) return;
    // The value points into this function's local buffer, so the receiver may use it only until
    // the call returns.
    SendFormat(ID_FORMAT_FONT_NAME, reinterpret_cast<LPARAM>(name.span().data()));
}

void SendFontSize(bool textFromSelection)
{
    if (!g_fontSizeBox) return;
    NameString text;
    ReadBoxText(g_fontSizeBox, textFromSelection, text.span());
    bool ok = false;
    const int32_t size = TextToInteger(text.view(), ok);
    // A size of 0 or less would make the window's font from nothing.
    if (!ok || size <= 0) return;
    SendFormat(ID_FORMAT_FONT_SIZE, size);
}

void SetBoxText(HWND box, WideView text)
{
    if (!box) return;
    NameString copy;
    // SetWindowTextW needs a terminated string, which a view does not promise, hence the local
    // copy.
    CopyString(copy.span(), text);
    SetWindowTextW(box, copy.span().data());
}

} // namespace

// IsWindow also catches a panel that was destroyed while its handle was still kept here.
bool FormatToolbarPresent() { return g_panel != nullptr && IsWindow(g_panel); }

void SetFormatToolbarHandles(HWND panel, HWND fontNameBox, HWND fontSizeBox)
{
    g_panel = panel;
    g_fontNameBox = fontNameBox;
    g_fontSizeBox = fontSizeBox;
}

void HandleFormatCommand(uint32_t command, bool textFromSelection, bool toggleFirst)
{
    if (command == ID_FORMAT_FONT_NAME) return SendFontName(textFromSelection);
    if (command == ID_FORMAT_FONT_SIZE) return SendFontSize(textFromSelection);
    if (!g_panel) return;
    // With subscript checked, superscript is cleared and subscript is sent as 1; toggleFirst is
    // not looked at for the pair.
    if (command == kFirstOfPair || command == kSecondOfPair) {
        SetButtonCheck(command == kFirstOfPair ? kSecondOfPair : kFirstOfPair, false);
        SendFormat(command, ButtonChecked(command) ? 1 : 0);
        return;
    }
    if (!IsToggleCommand(command)) return;
    // The inversion must come before the check is read: with bold off, an accelerator turns the
    // button on and sends 1.
    if (toggleFirst) SendMessageW(g_panel, PanelToggleButtonCheck, command, 0);
    SendFormat(command, ButtonChecked(command) ? 1 : 0);
}

void UpdateFormatToolbar(uint32_t mask, WideView fontName, int32_t size, int32_t alignment, bool bold,
                         bool italic, bool underline, bool characterFormat, bool firstOfPair,
                         bool secondOfPair, bool fontColour)
{
    // With a mask of 0x005 the name is shown, the size box is emptied, the bold check follows its
    // argument and the other buttons keep their checks.
    SetBoxText(g_fontNameBox, (mask & kShowFontName) ? fontName : WideView(u""));
    NameString sizeText;
    if (mask & kShowFontSize) IntegerToText(size, sizeText.span());
    SetBoxText(g_fontSizeBox, sizeText.view());
    if (!g_panel) return;
    if (mask & kShowBold) SetButtonCheck(ID_FORMAT_BOLD, bold);
    if (mask & kShowItalic) SetButtonCheck(ID_FORMAT_ITALIC, italic);
    if (mask & kShowUnderline) SetButtonCheck(ID_FORMAT_UNDERLINE, underline);
    if (mask & kShowCharacterFormat) SetButtonCheck(ID_FORMAT_SHADOW, characterFormat);
    if (mask & kShowExclusivePair) {
        SetButtonCheck(kFirstOfPair, firstOfPair);
        SetButtonCheck(kSecondOfPair, secondOfPair);
    }
    if (mask & kShowAlignment) {
        // The three are set together, so a value such as 0 clears them all. The numbering differs
        // from FormatSpreadsheetRecord's, where 2 is centred.
        SetButtonCheck(kFormatAlignLeft, alignment == 1);
        SetButtonCheck(kFormatAlignRight, alignment == 2);
        SetButtonCheck(kFormatCentre, alignment == 3);
    }
    if (mask & kShowFontColour) SetButtonCheck(ID_FORMAT_BULLETS, fontColour);
}

void InitFormatToolbarModule()
{
    SetFormatToolbarHandles(nullptr, nullptr, nullptr);
}
