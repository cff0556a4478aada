/*
 * Fills the tables of callbacks through which the base services reach the frame, then hands each
 * table over. Control later runs the other way: a dialog or message calls back for the main
 * window, status text or compile error when it needs them.
 */
#include "app/shell/base_connections.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/input_alerts.h"
#include "app/base/messages.h"
#include "app/base/ui_strings.h"
#include "app/formula/compile_error.h"
#include "app/graphs/window_capture.h"
#include "app/shell/command_dispatcher.h"
#include "app/shell/frame_window.h"
#include "app/shell/language.h"
#include "app/shell/status_text.h"

void ConnectBaseServices()
{
    SetUiStringLibrarySource(&UiStringLibrary);
    SetInterfaceLanguageSource(&InterfaceLanguageCode);
    DialogShellServices dialogs{};
    // The variable is read at each call, so a main window created after this connection is still
    // found.
    dialogs.MainWindow = [] { return MainWindow; };
    dialogs.RightToLeftUi = [] { return RightToLeftUi != 0; };
    dialogs.SetStatusText = SetStatusText;
    dialogs.UpdateKeyIndicators = UpdateKeyIndicators;
    dialogs.ShowMenuItemHint = ShowMenuItemHint;
    dialogs.CaptureWindowToFile = CaptureWindowToFile;
    // Lets the dialog code clear the dispatcher's flag without including its header.
    dialogs.ClearRepeatingRecentCommand = [] { RepeatingRecentCommand = false; };
    SetDialogShellServices(dialogs);
    MessageSources sources{};
    sources.LastCompileError = [](int32_t& number, int32_t& position) {
        number = CompileError.Number;
        position = CompileError.Position;
    };
    // The worksheet store does not exist yet: its extents stay unknown.
    sources.UsedWorksheetExtent = nullptr;
    SetMessageSources(sources);
    ConnectLongOperationDisplay();
}
