// The enabled state of the toolbar commands: one table of 30 slots, each a
// control of the main or the format toolbar, recomputed from the kind of
// the active document window, from what that window says it can do now
// (cut, copy, paste, undo) and from the modified state (the Save button).
#pragma once

#include "app/base/edit_messages.h"
#include "platform/types.h"

#include <cstdint>

// The messages a document window answers for the command states (the
// edit questions are those of app/base/edit_messages.h).
constexpr UINT kWindowKindMessage = 32788; // its kind
constexpr UINT kIsEditableMessage = 32809;
constexpr UINT kHasTextFormatMessage = 32826;
constexpr UINT kRefusesRecoveryCopyMessage = 32848;
// Asked of the frame: the recent-commands list has an entry.
constexpr UINT kHasRecentCommandMessage = 32852;

// The kinds the windows answer to kWindowKindMessage.
constexpr int32_t kNoWindowKind = 0;
constexpr int32_t kEntryBarKind = 2;
constexpr int32_t kDataWindowKind = 3;
constexpr int32_t kGraphWindowKind = 4;
constexpr int32_t kResultsWindowKind = 7;
constexpr int32_t kRichTextWindowKind = 9;
constexpr int32_t kCalculatorWindowKind = 10;
constexpr int32_t kScriptWindowKind = 15;
// Not a window: asks for the Repeat button alone.
constexpr int32_t kRepeatCommandRefresh = 999;

constexpr uint32_t kCommandSlots = 30;
constexpr uint32_t kSaveCommandSlot = 1;
constexpr uint32_t kMainToolbar = 1;
constexpr uint32_t kFormatToolbar = 2;

struct CommandState
{
    uint32_t Toolbar;
    uint32_t ControlId;
    bool Enabled;
};

// Module start-up: forgets the toolbars and copies the constant initial
// table.
void InitCommandStatesModule();
const CommandState& CommandSlot(uint32_t slot);

// The toolbars, stored when they are made; none until then (an update is
// then a no-op).
void SetToolbarHandle(HWND mainToolbar);
void SetToolbarControlHandles(HWND formatToolbar, HWND fontNameCombo, HWND fontSizeCombo);
// Refills the font-name combo box when it is enabled (scriptFonts in a
// script window); lent by the toolbar code, none until it lands.
void SetFontNameComboFiller(void (*fill)(HWND combo, bool scriptFonts));

// Brings one slot's control to the slot's state.
void UpdateCommandButton(uint32_t slot, int32_t kind);
// Slot 1 := notes modified or data modified; the button follows a change.
void UpdateModifiedIndicator();
// Recomputes slots 4..29 for the window kind and applies those that
// changed.
void SetCommandStatesForWindow(intptr_t kind, bool subState, bool active);
// Recomputes slots 5..8 (cut, copy, paste, undo) from the top document
// window and slot 1; with force every one of them is applied.
void ApplyCommandStates(bool force);
// The answers of a document window, each true when the reply is not 0:
// f select all, a cut, b copy, c paste, d clear, e undo; n the pending undo
// operation when e is true, else 0. A missing window answers 0 throughout.
void QueryChildEditStates(HWND child, bool& a, bool& b, bool& c, bool& d, bool& e, bool& f,
                          int32_t& n);
// The active window's kind, then SetCommandStatesForWindow; with force
// every slot is applied to its control whether or not it changed (after
// the toolbars were rebuilt).
void RefreshCommandStates(bool force);
