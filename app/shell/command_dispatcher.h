// The menu commands: the frame's own commands (files, windows, view
// options, edit commands, help links) and the dispatcher of the procedures,
// calculators and data tools, where a confirmed command becomes a recent
// command. Both are tables of data.
#pragma once

#include <cstdint>

#include "lang/base_ids.h"
#include "lang/shell_ids.h"
#include "platform/types.h"

// Cleared before a command runs; set by a confirmed dialog.
extern bool CommandCompleted;
// Set while a command chosen from the recent commands runs.
extern bool RepeatingRecentCommand;

constexpr uint32_t kBusyCommandString = IDS_BUSY;
constexpr uint32_t kRepeatLastCommand = ID_TOOLS_REPEAT_LAST_COMMAND;
constexpr uint32_t kRecentCommandsMenuCommand = ID_TOOLS_RECENT_COMMANDS;
// lParam of the New command sent by the script interpreter.
constexpr LPARAM kScriptNewDocument = ID_FILE_NEW_FROM_SCRIPT;

enum class ArgumentKind : uint8_t {
    None,                  // the entry takes nothing
    FromScript,            // the from-script flag (false here)
    FromScriptVariant,     // the flag and a variant
    FromScriptTwoVariants, // the flag and two variants
    CalculatorKind,        // the calculator's kind
    CommandId,             // the command id itself
    MainWindow,            // the main window
};

struct ProcedureCommand {
    uint16_t id;
    const char* entry; // the name of the run entry
    ArgumentKind arguments;
    int32_t first;  // variant or kind
    int32_t second; // second variant
    uint32_t titleId;
    bool noSnapshot;
};
constexpr uint32_t kProcedureCommandCount = 133;
extern const ProcedureCommand ProcedureCommands[kProcedureCommandCount];
// The row of the id, or null.
const ProcedureCommand* FindProcedureCommand(uint32_t id);

// What a row runs. Until its procedure is built a row runs the stand-in,
// which shows interface string IDS_NOT_AVAILABLE_YET with the command's title and leaves
// CommandCompleted false.
using ProcedureEntry = void (*)(const ProcedureCommand& command);
void CommandNotBuiltYet(const ProcedureCommand& command);
// Replaces the entry of one row (null: its built-in one); false for an id
// that is not in the table.
bool ReplaceProcedureEntry(uint32_t id, ProcedureEntry entry);

// The frame's commands.
struct FrameCommandCall {
    HWND window;
    uint32_t id;
    uint32_t code; // the notification code
    LPARAM lParam;
    int32_t argument;
};
struct FrameCommand {
    uint16_t first;
    uint16_t last;
    void (*run)(const FrameCommandCall& call);
    int32_t argument;
};
const FrameCommand* FindFrameCommand(uint32_t id);

// WM_COMMAND of the main window.
LRESULT HandleFrameCommand(HWND window, WPARAM wParam, LPARAM lParam);
// True when the id is in the table and its entry ran.
bool DispatchProcedureCommand(uint32_t id);
bool ShowRecentCommandsMenu();
void RouteEditCommand(uint32_t id);
