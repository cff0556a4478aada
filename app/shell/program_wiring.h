// The program's one wiring place. Every service record that a module low in
// the program reads and a module above it lends is filled here, at start-up,
// with the entries of the modules that are built; a module's own initialiser
// never fills one. A record whose lender is not built yet stays empty and
// its stand-ins answer (each record's comment says what holds then):
//   ScriptVariableServices   the script language (app/script)
//   WorksheetUndoJournal     the undo journal (app/document)
// Of the records filled, some entries wait too: the script language's and
// the plotted X of FormulaCompilerServices, most of
// WorksheetDocumentHooks, the shared popup menu of DataWindowServices, the
// Bland-Altman sample size of StatisticalTableServices (the calculators),
// OpenVariableEditor of DialogShellServices, and the SYS codes of
// SystemInfoServices for the help file, the report icons, the sheet's reset
// counter, the browser and the system colours (1980, 1990, 1048, 1066,
// 2520).
#pragma once

#include <string>
#include <vector>

struct ProcedureFamily;

// Called by the program entry before any module initialiser runs, so that
// whatever an initialiser shows already finds the frame's services; the
// entries lent answer an empty sheet until the worksheet store is made.
void ConnectProgram();

// The registries of the procedure families the program reads at start-up.
std::vector<const ProcedureFamily*> ProgramProcedureFamilies();
// Files a family's rows in the command dispatcher, the script's procedure
// statement and the recall table; the faults that kept it off them (a
// descriptor refused, a command, keyword, type or registrar claimed twice
// or unknown to the tables), none when it was connected.
std::vector<std::string> ConnectProcedureFamily(const ProcedureFamily& family);
// Takes a connected family off the roads again: its commands run their
// stand-ins, its keywords and registrars are empty, its types re-run to
// nothing.
void DisconnectProcedureFamily(const ProcedureFamily& family);
