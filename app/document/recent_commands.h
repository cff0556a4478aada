// The recent commands: the procedures the user ran last, newest first, each
// once, for the menu of recent commands and Repeat, each with a compressed
// snapshot of the procedure options as they stood after it ran with its
// dialog confirmed. Before a command runs again the dispatcher puts its
// snapshot back, so each dialog opens with the choices last made for its
// own command; the document carries the snapshots in its stream
// "SavedSelections".
//
// A snapshot is one zlib stream of the options' first 102,406 bytes (the
// field area), held in a block shrunk to its compressed size. Slots 0 to 14
// are the visible list; slot 15 holds the entry the latest push moved out of
// them until the next push drops it: it is still restored, saved and given
// snapshots from documents.
#pragma once

#include <cstdint>

constexpr uint32_t kRecentCommandSlots = 16;
constexpr uint32_t kShownRecentCommands = 15;

// Module start-up: empties the list and files the saved-selections stream
// in the document file's table of streams.
void InitRecentCommandsModule();
// Forgets every entry and frees its snapshot.
void EmptyRecentCommandList();

// Puts the command at slot 0: an entry of the same command moves to the
// front, else every entry moves one place back and slot 15's is dropped.
// Unless noSnapshot, a snapshot of the current options goes with it; when
// there is no memory for one the entry has none.
void PushRecentCommand(int32_t code, int32_t title, bool noSnapshot);
// Slots 0 to 14 that hold a command: code and title, true; otherwise both
// 0, false.
bool GetRecentCommand(uint32_t index, int32_t& code, int32_t& title);
// Frees every snapshot; the commands and titles stay, so the menu is
// unchanged.
void ClearRecentCommands();
void FreeRecentCommandSnapshot(uint32_t index);
// Puts the command's snapshot back over the options when its first entry
// has one that inflates to the whole field area; else leaves them as they
// are.
void RestoreRecentCommandOptions(int32_t code);
// Slot `index` with a snapshot: its code and title, and its snapshot
// inflated into `destination` (a whole options record), true. False, with
// code 0, for a slot without one or whose snapshot does not inflate to the
// field area.
bool GetRecentCommandSnapshot(uint32_t index, int32_t& code, int32_t& title, uint8_t* destination);
// Gives the first entry of the command the title and a new snapshot taken
// from `source`; false, with nothing changed, for a command not on the list
// (or code 0), and false, the entry then without snapshot, when there is no
// memory for one.
bool ReplaceRecentCommandSnapshot(int32_t code, int32_t title, const uint8_t* source);
