// The undo stack of a graph window: before an edit changes the graph, the
// editing code pushes a compressed snapshot of what it is about to change;
// Undo pops the newest one and puts it back. Snapshots live in a scratch
// file, not in memory, as a chain each pointing back to the one below:
//
//   u32 offset of the previous snapshot (FFFFFFFF: none)
//   u32 kind: 1 whole GraphRecord, 2 an object before a change or deletion,
//       3 an object just created
//   u32 length n of the compressed data
//   n bytes, Zip of the record (11,632 bytes for kind 1, 1,304 otherwise)
//
// A push writes where the popped or dropped snapshot began, so their space
// is reused while every snapshot still in the chain lies before it. The file is made by the scratch-file service without a name,
// so nobody else can open it, and it goes with the window or the process.
//
// The file is trusted to hold only what this stack wrote, but every read,
// write and decompression is checked with its exact size all the same: a
// failure turns the stack off (nothing more to undo, nothing pushed), and
// the window tells the user once. A torn snapshot is never applied.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "app/base/file_layer.h"

struct GraphRecord;

constexpr uint32_t kGraphObjectRecordBytes = 1304;
// The compression buffer: no snapshot is longer.
constexpr uint32_t kUndoCompressedCapacity = 11889;
constexpr uint32_t kUndoNoSnapshot = 0xFFFFFFFFu;

enum GraphUndoKind : uint32_t {
    kUndoWholeRecord = 1,
    kUndoObjectChanged = 2,
    kUndoObjectCreated = 3,
};

struct GraphUndoStack {
    // Offset of the newest snapshot, or -1 when the stack is empty.
    int32_t top;
    FileRecord* file;
    // Where the next snapshot goes: the end of the newest one in the chain,
    // which is where a popped or dropped snapshot began.
    uint32_t next;
    // Set by the first failed file or decompression call: the stack is
    // empty from then on and takes no more snapshots.
    bool failed;
    // Set once the window told the user about the failure.
    bool failureShown;
};

// Hands a popped object snapshot (kind 2 or 3, 1,304 bytes) to the graph
// objects of the window; true when it was applied. Unset: object snapshots
// are skipped (the top still moves back) and the pop answers false.
using GraphObjectUndoProc = bool (*)(uint32_t kind, const uint8_t* record);
void SetGraphObjectUndoProc(GraphObjectUndoProc proc);
// Called after every push (the frame recomputes its command states).
void SetGraphUndoPushedProc(void (*proc)());

// None when the scratch file cannot be made.
GraphUndoStack* CreateGraphUndoStack();
// Closes the file, frees the record, clears the pointer; nothing for none.
void FreeGraphUndoStack(GraphUndoStack*& stack);
// Kind 1 takes the graph record, kinds 2 and 3 the object record; nothing
// when the stack is none or failed or the record the kind needs is none.
// False when nothing was pushed.
bool PushGraphUndo(GraphUndoStack* stack, uint32_t kind, const uint8_t* objectRecord, const GraphRecord* graph);
// Puts the newest snapshot back (kind 1 into the record); false when there
// was none, or it could not be read whole (the stack is then turned off
// and the record left as it was).
bool PopGraphUndo(GraphUndoStack* stack, GraphRecord* graph);
bool CanUndoGraph(const GraphUndoStack* stack);
// Forgets the newest snapshot without applying it.
void DropGraphUndoSnapshot(GraphUndoStack* stack);
// True once when a failure has not been shown yet (and marks it shown).
bool TakeGraphUndoFailureNotice(GraphUndoStack* stack);
