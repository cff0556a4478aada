// The catalogue of analysis kinds and the registry of their re-run
// procedures. Every procedure whose result can be kept in the document has
// one row: its type id (stored in the document with every saved analysis,
// so an id keeps its meaning for good), the folder it sits under in the
// navigator, the interface string of its title, whether it is a folder, a
// test or a graph, and the menu command that runs it.
//
// The 99 rows are constant data in a fixed order: lookups take the first
// row with a matching id, and the navigator orders type nodes by row when
// it sorts by type. Parents come before their children, every parent is a
// folder row at the top level, and no row has id 0 (0 is "top level" as a
// parent). Rows are numbered 1 to 99; 0 means "no row".
//
// The table, the list of saved analyses and the navigator are one module
// with one initialiser, InitAnalysisNavigator, and one exit routine,
// CloseAnalysisNavigator.
#pragma once

#include "platform/common_controls.h"
#include "platform/types.h"

#include <cstdint>

struct SavedAnalysis;
struct SavedAnalysisNode;

// Re-runs a saved analysis. item holds a working copy made for this call
// (blob unpacked, unique id set). The procedure rebuilds its settings from
// the parameter area, opens its dialog prefilled when editAsNew is set,
// recomputes and hands the item to the window that shows the result, which
// owns it from then on (item is cleared when taken). It returns that
// window, or none when nothing was shown; the caller then frees the item
// when item still holds it.
using RecallProcedure = HWND (*)(SavedAnalysis*& item, bool editAsNew);

constexpr uint32_t kAnalysisTypeCount = 99;
constexpr uint32_t kAnalysisKindFolder = 0;
constexpr uint32_t kAnalysisKindTest = 1;
constexpr uint32_t kAnalysisKindGraph = 2;

struct AnalysisTypeEntry
{
    // The node that stands for this kind in the list of saved analyses;
    // none until something of this kind, or in this folder, is listed.
    SavedAnalysisNode* typeNode;
    RecallProcedure recall;
    // The navigator's item of the type node; none while not in the tree.
    HTREEITEM treeItem;
    uint32_t typeId;
    uint32_t parentId;
    uint32_t title; // interface string id
    uint32_t kind;  // kAnalysisKind*
    uint32_t menuCommand;
};

// Indices 1..99 are the rows; index 0 is never a row and stays empty.
extern AnalysisTypeEntry AnalysisTypeTable[kAnalysisTypeCount + 1];

// Writes the 99 rows and empties what hangs off them: no type nodes, no
// tree items, no recall procedures; the list of saved analyses and the
// navigator's windows become none.
void BuildAnalysisTypeTable();
// Stores the procedure in the first row with the id, replacing what was
// there; an id no row has stores nothing.
void RegisterRecallProc(uint32_t typeId, RecallProcedure procedure);
// The first row with the id; false (row 0) when no row has it.
bool FindAnalysisType(uint32_t typeId, uint32_t& row);
// The first row whose tree item is the given one, 0 when none.
uint32_t FindTypeByTreeItem(HTREEITEM item);
void ClearTypeTreeItems();

// The module initialiser and its exit routine (registered with atexit):
// the table is built and the list emptied; at exit the list is freed.
void InitAnalysisNavigator();
void CloseAnalysisNavigator();
