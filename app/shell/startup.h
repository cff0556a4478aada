// The start-up routine: from initialised modules to a shown, ready main
// window; the start-up error box; the sample files of a first run.
#pragma once

#include <cstdint>

#include "lang/shell_ids.h"
#include "platform/user.h"

extern bool ShuttingDownFlag;
constexpr WCHAR kFrameWindowClass[] = u"{0441EF26-A83D-464E-ADF9-E402C6B1E454}";
constexpr int32_t kFrameIconId = IDI_PROGRAM;
constexpr uint32_t kAcceleratorTableId = IDA_FRAME;
constexpr uint32_t kProgramTitleString = 1;
constexpr uint32_t kProgramTitleCapacity = 30;
constexpr uint32_t kStartupErrorString = IDS_STARTUP_FAILED;
constexpr uint32_t kStartWithDefaultsString = IDS_START_WITH_DEFAULTS_QUESTION;

// Steps whose failure the error box names; they are the program's exit
// codes as well.
constexpr int32_t kStepGdiplus = 2;
constexpr int32_t kStepWindowClass = 3;
constexpr int32_t kStepMainWindow = 4;
// The work vectors could not be had: the out-of-memory message is shown
// instead of the error box, and the program ends with this code.
constexpr int32_t kStepWorkVectors = 5;

// The accelerators of the main window, loaded at the end of the start-up.
extern HACCEL MainAccelerators;
// The step of the last start-up error box (0: none).
extern int32_t StartupErrorStep;
// Set when the update check asked the program to end.
extern bool ClosingForUpdate;

// What the start-up takes from the machine and tests replace: the GDI+
// start and whether the Shift key is held. The program's wiring fills it
// with the machine's own unless a host (a test) lent its hooks first; a
// hook left out, and every hook while the record is empty, is the
// machine's own (StartGdiplus, ShiftKeyHeld).
struct StartupHooks {
    bool (*StartGdiplus)(uint32_t& status);
    bool (*ShiftHeld)();
};
void SetStartupHooks(const StartupHooks& hooks);
const StartupHooks& GetStartupHooks();
bool IsStartupHooksFilled();
// The machine's Shift key, held at this moment.
bool ShiftKeyHeld();

bool StartApplication(HINSTANCE instance);
void ShowStartupError(int32_t step, uint32_t systemCode);
// Copies the sample documents that the user's documents folder does not
// have yet; edited samples are kept.
void InstallSampleFiles();
void EnsureBuiltInColourSchemes();
// The saved placement fitted to the work area and moved for the instance.
void PlaceSavedWindow(WINDOWPLACEMENT& placement, uint32_t instanceNumber);
