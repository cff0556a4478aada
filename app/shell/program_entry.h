// The process entry: the program's wiring, every module's initialiser in
// the fixed start-up order, the start-up routine, the only message loop and
// the shutdown; and the list of open modeless dialogs that the loop serves.
#pragma once

#include <cstdint>

#include "platform/user.h"

// Exit codes: 0 a normal end (also closing for an update), 2 to 4 the
// start-up error of that step, 1 any other failure to start.
constexpr int kExitNormal = 0;
constexpr int kExitOtherFailure = 1;

constexpr uint32_t kModuleInitialiserCount = 82;
struct ModuleInitialiser {
    const char* name;
    void (*initialise)();
};
// The table in start-up order: each module comes after the modules it
// uses.
extern const ModuleInitialiser ModuleInitialisers[kModuleInitialiserCount];

// Runs the table in order; with a trace each initialiser's name is handed
// to it first.
using StartupTrace = void (*)(const char* name);
void RunModuleInitialisers(StartupTrace trace);

// The modeless dialogs: 32 slots, 0 a free one.
constexpr uint32_t kModelessDialogSlots = 32;
void AddModelessDialog(HWND dialog);
void RemoveModelessDialog(HWND dialog);
void BroadcastToModelessDialogs(UINT message);
bool IsModelessDialogMessage(MSG* message);
void ClearModelessDialogs();
HWND ModelessDialogAt(uint32_t slot);
void InitModelessDialogModule();

// The loop's steps before TranslateMessage: true when one of them took the
// message.
bool PreTranslateLoopMessage(MSG* message);
// Until WM_QUIT; answers its exit code.
int RunMessageLoop();

// The whole program: the wiring of the service records, the initialisers,
// start-up, loop, shutdown; answers the exit code. Module exit steps run
// last.
int ProgramEntry(HINSTANCE instance, StartupTrace trace);
