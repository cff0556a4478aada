// The document's list of saved analyses: results the user keeps so that
// they can be shown again, listed under type nodes that mirror the
// analysis-type folders, and the operations add, load, duplicate, rename,
// delete and re-run.
//
// The item and node records, the list head, the run-length form of blobs,
// unique ids and the "SavedStats" stream are the document file's
// (app/document/saved_analyses.h); this module keeps the list's type nodes
// and invariants on top of them:
//   - every saved analysis's type has a type node, and so has every folder
//     above it;
//   - a type node stays while some listed item has its type id as type id
//     (a saved analysis of that type, or the type node of a type under it).
// A type node is a node whose `folder` field holds its type id; its item
// has no blob, the row's parent id as type id, the row's title text as
// name, id 0, kind 0. A saved-analysis node has `folder` 0.
//
// A listed item's blob is packed; the working copy handed to a recall
// procedure and the item a window holds are unpacked. Unpacked, a blob of
// kind 0, 1 or 2 is exactly kTestBlobSize, kGraphBlobSize or
// kTwoGraphBlobSize bytes; nothing here trusts a stored length beyond
// that.
#pragma once

#include "app/document/saved_analyses.h"
#include "platform/common_controls.h"
#include "platform/types.h"

#include <cstdint>

// What the list needs of the navigator's tree and of the frame. The
// navigator fills it when its tree exists (and empties it when the tree
// goes); with no tree filled in, the list works without one. An entry left
// null does nothing.
struct NavigatorTreeLink
{
    // The tree control, none while the panel is closed.
    HWND (*NavigatorTreeWindow)();
    // Inserts the node's tree item under its type's item (made as needed)
    // and stores it in the node.
    void (*InsertSavedAnalysisTreeItem)(SavedAnalysisNode* node);
    // Gives the tree the focus and selects its current item again.
    void (*FocusNavigatorTree)();
    // Remembers the window a recall from the navigator opened.
    void (*SetWindowOpenedFromNavigator)(HWND window);
    // The status bar's message pane; 0 the idle text.
    void (*SetStatusText)(uint32_t id);
};
void SetNavigatorTreeLink(const NavigatorTreeLink& link);

// What the list asks of the graph objects filed under its analyses (the
// graph framework, which lies above this library). Filled by the program's
// wiring; while empty nothing is filed under an analysis, so deleting and
// duplicating one leave no objects to remove or copy.
struct SavedAnalysisGraphObjects
{
    // Removes the objects filed under the analysis with the item kind;
    // kind 32767 is every item kind.
    void (*DeleteGraphObjectsOfAnalysis)(uint32_t id, uint16_t kind);
    // Files a copy of every object of the old id, whatever its item kind,
    // under the new id.
    void (*CopyGraphObjectsOfAnalysis)(uint32_t oldId, uint32_t newId);
};
// Every item kind of an analysis.
constexpr uint16_t kEverySavedAnalysisKind = 32767;
void SetSavedAnalysisGraphObjects(const SavedAnalysisGraphObjects& link);
bool IsSavedAnalysisGraphObjectsFilled();

// The longest name a saved analysis has, in characters (without the zero).
constexpr int32_t kSavedAnalysisNameLength = kSavedAnalysisNameCapacity - 1;
// The status text shown while a saved analysis is re-run.
constexpr uint32_t kRecallStatusString = 1600;

// The window's add command: the window keeps its item, the list gets a
// copy. An item whose unique id is listed updates the listed blob in place
// (the listed name, type and kind stay); otherwise a copy is listed under a
// unique name. Marks the document modified.
void AddSavedAnalysis(const SavedAnalysis* item);
// AddLoadedSavedAnalysis (declared with the stream) lists a copy at the
// head; with its type nodes once this module's hooks are in place. These
// are the hooks the list calls back, filled by InstallSavedAnalysisHooks.
void InstallSavedAnalysisHooks();
// EnsureTypeNode for the item's type, then a new node at the head; none
// when memory ran out. The node takes the item over.
SavedAnalysisNode* AddSavedAnalysisNode(SavedAnalysis* item);
// Makes sure the type (and every folder above it) has its type node; a
// type no row has gets none.
void EnsureTypeNode(uint32_t typeId);
// "Name (n)", n one above the highest number already listed under the type
// for that name; nothing appended when the name is free or nothing fits.
void MakeSavedAnalysisNameUnique(WideSpan name, uint32_t typeId);
// The navigator's Duplicate: "Copy of " and the name, a new id, the packed
// blob and the graph objects copied. Nothing for a type node or an item
// that shows no saved analysis.
void DuplicateSavedAnalysis(HTREEITEM item);
// Unlinks and frees the node with the tree item (the item's graph objects
// go with it); its item's type id, 0 when no node has that tree item. The
// tree item itself is the caller's to delete.
uint32_t UnlinkSavedAnalysisNode(HTREEITEM item);
// Removes the type's node when nothing is listed under it any more, and so
// on up through its folders; their tree items are deleted.
void RemoveEmptyTypeNodes(uint32_t typeId);
// The navigator's Delete of a saved analysis, after the user confirmed:
// unlink, delete the tree item, remove emptied type nodes, mark modified.
// False when the tree item shows no saved analysis.
bool DeleteSavedAnalysisItem(HTREEITEM item);
// A finished label edit of a saved analysis: its new name, cut to 255
// characters. Type nodes keep their names; an empty text changes nothing.
// False when the item shows no saved analysis (the caller handles notes
// and fixed items).
bool RenameNavigatorItem(HTREEITEM item, WideView text);
// Re-runs a saved analysis through its type's recall procedure on a
// working copy. unpack: the item is a listed (packed) one, from the
// navigator. A type whose procedure is not built yet answers with the
// not-available notice and its title; a blob that does not unpack to the
// size its kind has shows the damaged-analysis message. The window shown,
// or none.
HWND RecallSavedAnalysis(bool unpack, const SavedAnalysis* item, bool editAsNew);
// The window's "re-run as new": the unpacked item, edit as new.
void RerunAnalysisAsNew(const SavedAnalysis& item);
bool IsSavedAnalysisItem(HTREEITEM item);
bool IsTypeNodeItem(HTREEITEM item);
// The node with the tree item, or none.
SavedAnalysisNode* FindSavedAnalysisNode(HTREEITEM item);
// Frees every node and item; every row's type node and tree item become
// none. The navigator's ClearNavigator (true) frees the list through it.
void FreeSavedAnalysisNodes();
// Loads the name of every type node again from its title (after the
// interface language changed).
void ReloadTypeNodeNames();
