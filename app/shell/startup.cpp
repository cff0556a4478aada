/*
 * Takes the program from its entry to a ready main window in one fixed sequence, from switches and
 * COM through options and the update check to the frame and its documents. StartApplication
 * returns true when the window is ready and false when the program is to end; StartupErrorStep
 * then holds the failed step, or ClosingForUpdate gives an update as the reason. The options come
 * before the steps that use them, such as placing the window, copying samples and registering
 * colour schemes. Starting GDI+ and reading the Shift key go through replaceable hooks.
 */
#include "app/shell/startup.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/program_folders.h"
#include "app/base/scratch_path.h"
#include "app/base/program_version.h"
#include "app/base/service_record.h"
#include "app/base/shell_folders.h"
#include "app/base/sorting.h"
#include "app/base/system_wrappers.h"
#include "app/base/ui_strings.h"
#include "app/document/command_states.h"
#include "app/document/data_selection.h"
#include "app/document/modified_flags.h"
#include "app/document/document_save.h"
#include "app/document/pending.h"
#include "app/document/recovery_dialog.h"
#include "app/framework/pending.h"
#include "app/framework/recall_registry.h"
#include "app/graphs/gdiplus_session.h"
#include "app/graphs/colour_schemes.h"
#include "app/shell/application_record.h"
#include "app/shell/command_dispatcher.h"
#include "app/shell/command_line.h"
#include "app/shell/context_help.h"
#include "app/shell/frame_window.h"
#include "app/shell/instance_slots.h"
#include "app/shell/language.h"
#include "app/shell/options_file.h"
#include "app/shell/pending.h"
#include "app/shell/update_check.h"
#include "app/shell/splash_screen.h"
#include "app/shell/status_bar.h"
#include "app/shell/window_classes.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/pending.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/com.h"
#include "platform/common_controls.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/gdi.h"
#include "support/startup.h"
#include "support/web_host.h"

namespace {

// A hook left out is the machine's own.
void CompleteHooks(StartupHooks& hooks)
{
    if (!hooks.StartGdiplus) hooks.StartGdiplus = StartGdiplus;
    if (!hooks.ShiftHeld) hooks.ShiftHeld = ShiftKeyHeld;
}

// Initialised at compile time, so no other static initialiser can find the hooks unset.
constinit ServiceRecord<StartupHooks> g_hooksRecord({StartGdiplus, ShiftKeyHeld}, CompleteHooks);
constinit const StartupHooks& g_hooks = g_hooksRecord.Get();

constexpr DWORD kFrameStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

// Shift wins and shows the frame at its default place. Full-screen mode comes next and applies the
// saved placement as it stands before filling the screen; otherwise the placement is first fitted
// to the work area. A length of 0 means there is no saved placement, and the frame stays where the
// system put it.
void ShowMainWindow(bool shiftHeld, bool savedMaximized)
{
    WINDOWPLACEMENT& placement = AppRecord.WindowPlacement;
    if (shiftHeld) {
        ShowWindow(MainWindow, SW_SHOWNORMAL);
        return;
    }
    if (FullScreenMode == 1) {
        if (placement.length != 0) SetWindowPlacement(MainWindow, &placement);
        SetFullScreenMode(true);
        return;
    }
    if (placement.length != 0) {
        // Changes AppRecord.WindowPlacement itself, as placement is a reference to it.
        PlaceSavedWindow(placement, InstanceNumber);
        SetWindowPlacement(MainWindow, &placement);
    }
    ShowWindow(MainWindow, savedMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
}

} // namespace

bool ShuttingDownFlag = false;
// Stays null when the shared resource library is not loaded.
HACCEL MainAccelerators = nullptr;
// 0 as long as no step has failed.
int32_t StartupErrorStep = 0;
bool ClosingForUpdate = false;

// The top bit says that the key is down; the low bit holds only its toggle state.
bool ShiftKeyHeld() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

void SetStartupHooks(const StartupHooks& hooks) { g_hooksRecord.Set(hooks); }
const StartupHooks& GetStartupHooks() { return g_hooksRecord.Get(); }
bool IsStartupHooksFilled() { return g_hooksRecord.IsFilled(); }

void PlaceSavedWindow(WINDOWPLACEMENT& placement, uint32_t instanceNumber)
{
    RECT& r = placement.rcNormalPosition;
    const int32_t width = r.right - r.left;
    const int32_t height = r.bottom - r.top;
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // Fitted to the work area: the size is kept, the corner moved in.
    if (r.left + width > area.right) r.left = area.right - width;
    if (r.top + height > area.bottom) r.top = area.bottom - height;
    // Left and top are tested last, so they win when the window is larger than the area. In an
    // area from 0 to 1920, left 1800 with width 800 becomes 1120; with width 2000 it becomes -80
    // and then 0, and the excess hangs over on the right.
    if (r.left < area.left) r.left = area.left;
    if (r.top < area.top) r.top = area.top;
    r.right = r.left + width;
    r.bottom = r.top + height;
    if (instanceNumber > 1) {
        placement.showCmd = SW_SHOWNORMAL;
        // Added to all four sides after the fitting, so the size does not change.
        const int32_t shift = InstanceWindowShift(instanceNumber);
        r.left += shift;
        r.top += shift;
        r.right += shift;
        r.bottom += shift;
    }
}

// Builds the text from the message, the step in decimal and the system code in hexadecimal, in the
// form (Error step-code). The box has no owner because some steps fail before the main window
// exists.
void ShowStartupError(int32_t step, uint32_t systemCode)
{
    StartupErrorStep = step;
    WCHAR text[kNameCapacity * 2] = {};
    LoadUiString(kStartupErrorString, WideSpan(text));
    WCHAR number[16] = {};
    IntegerToText(step, WideSpan(number));
    WCHAR hex[16] = {};
    FormatHex8(systemCode, WideSpan(hex));
    AppendString(WideSpan(text), u"(Error ");
    AppendString(WideSpan(text), WideView(number));
    AppendString(WideSpan(text), u"-");
    AppendString(WideSpan(text), WideView(hex));
    AppendString(WideSpan(text), u")");
    MessageBoxW(nullptr, text, ProgramTitle, MB_OK | MB_ICONSTOP);
}

void InstallSampleFiles()
{
    WCHAR source[kPathCapacity] = {};
    GetProgramFolder(WideSpan(source));
    AppendString(WideSpan(source), u"Sample files\\");
    WCHAR target[kPathCapacity] = {};
    GetSpecialFolderPath(CSIDL_PERSONAL, WideSpan(target));
    // Without a documents folder nothing is copied. The test also keeps target[n - 1] below from
    // reading in front of the array when n is 0.
    if (target[0] == 0) return;
    const uint32_t n = StringLength(WideView(target));
    if (target[n - 1] != u'\\' && target[n - 1] != u'/') AppendString(WideSpan(target), u"\\");
    AppendString(WideSpan(target), u"Quorvel\\Sample files\\");
    // Only the missing samples: a user's edits of a sample survive.
    CopyFolderFiles(WideView(source), WideView(target), WideView(u"*.qv1"), false, false);
}

void EnsureBuiltInColourSchemes()
{
    // Options of the same or a newer version leave the schemes as they are.
    if (OptionsVersionNumber < ProgramVersionNumber) RegisterBuiltInColourSchemes();
}

bool StartApplication(HINSTANCE instance)
{
    // 1. Switches.
    OpenNewDocumentFlag = false;
    RestartFlag = false;
    ShuttingDownFlag = false;
    StartupErrorStep = 0;
    ClosingForUpdate = false;
    DetectNetworkInstallation();
    // The first of two passes over the command line; the second has to wait until the window can
    // take documents.
    ProcessCommandLine(kStageBeforeOptions);
    // 2. Busy cursor; the program's title.
    SetCursorKind(static_cast<CursorKind>(9));
    WCHAR title[kProgramTitleCapacity] = {};
    LoadUiString(kProgramTitleString, WideSpan(title));
    CopyString(WideSpan(ProgramTitle), WideView(title));
    // 3. COM.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        // CoInitializeEx fails when the thread already uses COM with another threading model.
        // Leaving that one lets the second call choose the apartment model.
        CoUninitialize();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    // 4. Right-to-left languages.
    DWORD exStyle = 0;
    // The default layout applies to windows created after the call, so it has to be set before the
    // splash screen and the frame. The extended style is kept for the frame.
    if (RightToLeftUi != 0) {
        exStyle = WS_EX_RTLREADING;
        TrySetProcessDefaultLayout(LAYOUT_RTL);
    }
    // 5, 6. Splash screen, GDI+.
    ShowSplashWindow(true);
    uint32_t gdiplusStatus = 0;
    if (!g_hooks.StartGdiplus(gdiplusStatus)) {
        ShowStartupError(kStepGdiplus, gdiplusStatus);
        return false;
    }
    // 7. Support library; the dialogs' keyboard filter.
    InitMyLib2(instance);
    InstallDialogMessageHook();
    // 8. The common controls of the first eight groups. 9. The frame's class.
    const INITCOMMONCONTROLSEX commonControls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&commonControls);
    if (!RegisterWindowClass(WideView(kFrameWindowClass), instance, 0, kFrameIconId, 0, 0,
                             FrameWindowProc, nullptr, 0)) {
        // Read before the splash screen closes, because the calls made there can overwrite the
        // thread's last error.
        const DWORD error = GetLastError();
        CloseSplashScreen(false);
        ShowStartupError(kStepWindowClass, error);
        return false;
    }
    // 10. Options: with Shift held the user may start with the defaults.
    bool defaults = false;
    if (g_hooks.ShiftHeld()) {
        defaults = ShowUiStringMessage(nullptr, kStartWithDefaultsString,
                                       MB_YESNO | MB_ICONEXCLAMATION | MB_SYSTEMMODAL) == IDYES;
    }
    // When the user chooses the defaults the file is not read and FirstRun stays false, so no
    // samples are copied further down.
    FirstRun = false;
    if (!defaults) LoadOptionsFile(FirstRun);
    // 11. Saved state, instance slot, number symbols.
    const bool savedMaximized = AppRecord.Maximized;
    ClaimInstanceSlot();
    LoadNumberFormatSettings();
    // 12. Update check.
    if (RunAutomaticUpdateCheck(nullptr, false)) {
        // StartupErrorStep is still 0 here, so this flag is what tells the ending from a failed
        // step.
        ClosingForUpdate = true;
        return false;
    }
    // 13, 14. Main window.
    ShowSplashWindow(false);
    // Created without WS_VISIBLE and at a default position: the frame stays hidden until
    // ShowMainWindow has placed it.
    HWND frame = CreateWindowExW(exStyle, kFrameWindowClass, ProgramTitle, kFrameStyle, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                 instance, nullptr);
    // The steps below use MainWindow rather than frame, so MainWindow has to be set by the time
    // the creation returns.
    if (!frame) {
        ShowStartupError(kStepMainWindow, GetLastError());
        CloseSplashScreen(false);
        return false;
    }
    // 15. Placement.
    ShowMainWindow(g_hooks.ShiftHeld(), savedMaximized);
    // 16 to 21.
    RaiseSplashScreen();
    if (FirstRun) InstallSampleFiles();
    InitHtmlHelp();
    PrepareHelpFile(FirstRun);
    EnsureBuiltInColourSchemes();
    // Every procedure stands on the work vectors: a frame without them
    // would take data that nothing could analyse, so the program ends here,
    // before any document opens, and gives back what it took.
    if (!AllocateWorkVectors()) {
        FreeWorkVectors();
        CloseSplashScreen(false);
        ShowOutOfMemoryError(MainWindow);
        // Set directly, because the out-of-memory message takes the place of ShowStartupError
        // here.
        StartupErrorStep = kStepWorkVectors;
        DestroyWindow(MainWindow);
        // This return skips the end of the function, so the busy cursor and the long operation are
        // ended here too.
        SetCursorKind(static_cast<CursorKind>(0));
        EndLongOperation();
        return false;
    }
    // Formulas are connected only to a store that came up; if it did not, the start still goes on.
    if (InitWorksheetStore()) ConnectFormulaMachine();
    InitUserWorkFolder();
    RegisterAllRecallProcs();
    InitWebhostModule(instance, MainWindow, nullptr);
    // Paints the frame now, since opening documents may take a while and no message loop runs in
    // this function.
    UpdateWindow(MainWindow);
    // 22. The documents of the command line.
    const bool opened = ProcessCommandLine(kStageWindowReady);
    // 23 to 28.
    MainAccelerators = SharedResourceLibrary
                           ? LoadAcceleratorsW(SharedResourceLibrary, MAKEINTRESOURCEW(kAcceleratorTableId))
                           : nullptr;
    SetStatusText(0, 0);
    UpdateKeyIndicators(true);
    // Does not hold up the start: if the picture's second is not over, the call returns and the
    // timer closes it in a later message loop.
    CloseSplashScreen(true);
    BringWindowToTop(MainWindow);
    UpdateModifiedIndicator();
    SetCursorKind(static_cast<CursorKind>(0));
    // Only now is there a window to say over that the options file was
    // damaged.
    ReportDamagedOptionsFile();
    // The dialog appears only when the command line opened nothing.
    if (!opened) ShowStartupDialog();
    EndLongOperation();
    return true;
}
