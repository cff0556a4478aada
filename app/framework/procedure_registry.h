// The registries of the procedure families: one table per family folder
// (app/procedures/<family>/<family>_registry.cpp), one row per way into a
// procedure. A row names the menu command and its variant, the script
// keyword, the registrar of the saved-analysis re-run, the follow-up link
// of the reports that opens it, the run entry and the descriptor.
//
// The program's wiring (app/shell/program_wiring.cpp) reads every family
// once at start-up and fills the command dispatcher, the script's procedure
// statement, the recall table and the follow-up links from the rows, so
// that a new procedure adds a row to its family's file and nothing else.
// CheckProcedureFamilies refuses a faulty descriptor and a command,
// keyword, type id or registrar claimed twice, naming both claimants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/framework/procedure_spec.h"

struct ReportLinkContext;

// A run entry as the dispatcher and the script statement call it: the
// from-script flag and the row's variant (the script keyword's argument on
// the script road).
using ProcedureRunEntry = void (*)(bool fromScript, int32_t variant);

struct ProcedureRegistryRow
{
    // The entry's name, as the dispatcher's table and the messages name it.
    const char* entryName;
    // The menu command (0: none) and the variant its entry is called with.
    uint32_t commandId;
    int32_t variant;
    // The script keyword (none: no script line reaches it).
    const char16_t* keyword;
    // The registrar of the re-run, by its name in the recall table (none:
    // the procedure keeps no saved analysis, or another row files it).
    const char* registrarName;
    void (*registrar)();
    // The run entry of the command and the keyword (none for a row that
    // only files a descriptor reached another way).
    ProcedureRunEntry run;
    // The follow-up command of a report link (the recent command the link
    // table gives the link) that opens the procedure prefilled; 0: none.
    uint32_t linkCommandId;
    void (*runFromLink)(ReportLinkContext& context);
    // Its descriptor (none for an entry not yet on the shared road).
    const ProcedureSpec* spec;
};

struct ProcedureFamily
{
    const char* name;
    const ProcedureRegistryRow* rows;
    uint32_t rowCount;
};

template <size_t N>
constexpr ProcedureFamily MakeProcedureFamily(const char* name, const ProcedureRegistryRow (&rows)[N])
{
    return ProcedureFamily{name, rows, static_cast<uint32_t>(N)};
}
// A family with no procedure yet.
constexpr ProcedureFamily EmptyProcedureFamily(const char* name) { return ProcedureFamily{name, nullptr, 0}; }

// Run entries of the named forms, as rows take them.
template <void (*F)(bool)>
void FromScriptEntry(bool fromScript, int32_t)
{
    F(fromScript);
}
template <void (*F)(bool, bool)>
void PairedEntry(bool fromScript, int32_t paired)
{
    F(fromScript, paired != 0);
}

// Every fault of the families, one text each; none: all may be wired.
std::vector<std::string> CheckProcedureFamilies(const ProcedureFamily* const* families, uint32_t count);
// The faults of one more family beside those already connected.
std::vector<std::string> CheckAddedProcedureFamily(const ProcedureFamily& family);

// The families connected so far, for the lookups below; the wiring adds
// each after its check.
void AddConnectedProcedureFamily(const ProcedureFamily& family);
void RemoveConnectedProcedureFamily(const ProcedureFamily& family);
void ClearConnectedProcedureFamilies();
// The row of a menu command, of a follow-up command, or none.
const ProcedureRegistryRow* FindProcedureRowByCommand(uint32_t commandId);
const ProcedureRegistryRow* FindProcedureRowByLink(uint32_t linkCommandId);
