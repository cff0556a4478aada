// What the console and the script window take from the frame above the
// script language: registering the program's window classes, the menu
// hints of the status bar, the toolbar's command states, help, the Stop
// button of the script window and the script font the options keep.
// Filled by the program's wiring; while an entry is empty its stand-in
// answers: no class is registered (so no console is made), hints, command
// states, help and the Stop button do nothing, and the script font is this
// module's own 10-point "Consolas".
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/base/fonts.h"
#include "platform/user.h"

struct ScriptFrameServices {
    // True when a class of that name exists or was registered with the
    // procedure, the arrow cursor and the background brush.
    bool (*RegisterWindowClass)(WideView className, WNDPROC procedure, HBRUSH background);
    void (*ShowMenuItemHint)(WPARAM wParam, LPARAM lParam, int32_t state);
    void (*ApplyCommandStates)(bool force);
    void (*ShowHelpTopic)(int32_t topic);
    // The script window's Stop button, enabled while a console line runs.
    void (*EnableStopButton)(bool enable);
    // The options' script font (saved with the options file).
    StoredFont& (*ScriptFontSetting)();
};
void SetScriptFrameServices(const ScriptFrameServices& services);
bool IsScriptFrameServicesFilled();
const ScriptFrameServices& GetScriptFrameServices();

// The script font setting through the services.
StoredFont& ScriptFontSetting();
