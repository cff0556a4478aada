// The one road of every statistical procedure, over its descriptor
// (app/framework/procedure_spec.h):
//
// Run (menu command or script line):
//  1. a zeroed parameter record (none, after the out-of-memory message,
//     when memory ran out), the descriptor's prepare step, then every remembered
//     setting the table names;
//  2. the script road takes the table's script arguments (when the record
//     of script arguments exists; a script line opens no dialog); the menu
//     road runs the dialog, and after OK writes every remembered setting
//     back; Cancel ends the run;
//  3. compute; when it answers true, the saved item (none when memory ran
//     out: the result shows all the same) and the report: BeginReport with
//     the descriptor's ids, the report body, EndReport with the descriptor's width and
//     files; the item goes with the page;
//  4. the record is freed and the arrow cursor restored.
//
// Re-run (a saved analysis from the navigator): the record from the block
// (a field the block does not hold reads as 0; a remembered option the
// block does not keep starts from its setting), the dialog when asked for,
// compute, and after an edit the block and the name rewritten in place;
// the page takes the same item (its id unchanged). A re-run that shows
// nothing leaves the item with the caller.
//
// The compute step begins the long operation; the caller of the entry ends
// it.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/framework/procedure_spec.h"
#include "platform/types.h"

struct ScriptArguments;

// The menu road (fromScript false) or the script road; variant is the
// command's (the paired form of a test, a kind).
void RunProcedure(const ProcedureSpec& spec, bool fromScript, int32_t variant = 0);
// The re-run of a saved analysis of the descriptor's type: the window of its
// page, or none.
HWND RerunProcedure(const ProcedureSpec& spec, SavedAnalysis*& item, bool withDialog);

// The pieces of the road, for an entry that takes another way in (a block
// of cells of the data window) and for the named steps of a module.
//
// A record as step 1 starts it; none when memory ran out (the message was
// shown). A module's record is zeroed instead of allocated.
void* NewProcedureRecord(const ProcedureSpec& spec, ProcedureRoad road, int32_t variant);
// Releases what the record holds and the record (a module's record stays);
// the pointer becomes none.
void FreeProcedureRecord(const ProcedureSpec& spec, void*& record);
// The table's script arguments into the record (a text the line did not
// give leaves its slot as it was).
void CopyProcedureScriptArguments(const ProcedureSpec& spec, const ScriptArguments& arguments, void* record);
// The dialog step: true on OK (the remembered settings then written back).
// ofItem: the dialog of a re-run, which shows the item's own settings.
bool AskProcedureSettings(const ProcedureSpec& spec, void* record, bool ofItem);
// The table's members into the block (blockSize bytes; fields outside it
// are not written) and the item's name.
void StoreProcedureSettings(const ProcedureSpec& spec, WideSpan name, uint8_t* block, uint32_t blockSize,
                            const void* record);
// The table's members from the item's block, then the descriptor's after-load
// step.
void LoadProcedureSettings(const ProcedureSpec& spec, SavedAnalysis& item, void* record);
// The saved item of a result: a new id, the block stored, the name; none
// when memory ran out.
SavedAnalysis* NewProcedureItem(const ProcedureSpec& spec, const void* record);
// BeginReport over the item (which the page takes), the body, EndReport:
// the results window, or none.
HWND ShowProcedureReport(const ProcedureSpec& spec, void* record, SavedAnalysis* item);
// Steps 3 and 4 over a record the entry started itself: compute, the item
// and the page (the outcome's window), the record freed, the arrow cursor.
void FinishProcedureRun(const ProcedureSpec& spec, void*& record);

// What the last run or re-run of any procedure did: its descriptor,
// whether its dialog was confirmed (the frame then records the command as
// a recent one) and the window of its page.
struct ProcedureRunOutcome
{
    const ProcedureSpec* spec = nullptr;
    bool dialogConfirmed = false;
    HWND window = nullptr;
};
const ProcedureRunOutcome& LastProcedureRun();
// Begins the outcome of a run of the descriptor (for the entries that take their
// own way in).
void BeginProcedureOutcome(const ProcedureSpec& spec);
void SetProcedureOutcomeWindow(HWND window);
// The run confirmed its dialog (the frame records its command).
void SetProcedureDialogConfirmed();
// Whether the last run was one of the descriptor and confirmed its dialog.
bool LastProcedureDialogConfirmed(const ProcedureSpec& spec);
// The window of the last run when it was one of the descriptor, else none.
HWND LastProcedureWindow(const ProcedureSpec& spec);
