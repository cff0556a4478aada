// The command line: split into at most 32 arguments (slot 0 the program
// path), and the switches and document path acted on at the two stages of
// the start-up.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "lang/shell_ids.h"

constexpr uint32_t kCommandLineSlots = 32;
// An argument holds at most this many characters.
constexpr uint32_t kArgumentBufferLength = 1024;
constexpr uint32_t kArgumentLimit = kArgumentBufferLength - 1;
// Stages of ProcessCommandLine.
constexpr int32_t kStageBeforeOptions = 1;
constexpr int32_t kStageWindowReady = 9;
// The message naming the arguments that were left out.
constexpr uint32_t kArgumentsDroppedString = IDS_ARGUMENTS_DROPPED;
constexpr uint32_t kEmbeddingRefusedString = IDS_EMBEDDING_REFUSED;

extern bool OpenNewDocumentFlag;
extern bool RestartFlag;

// Splits the process's command line (or the text given by
// UseCommandLineText); true when there is an argument besides the program
// path.
bool SplitCommandLine();
// The text split instead of the process's command line; null goes back to
// the process's.
void UseCommandLineText(const WCHAR* text);
// False and an empty text for an index outside 0..31 or an empty slot.
bool GetCommandLineArgument(uint32_t index, WideSpan destination);
void FreeCommandLineArguments();
// What the last split left out: arguments beyond slot 31 and arguments
// longer than kArgumentLimit characters, in order, each counted once.
uint32_t DroppedArgumentCount();
// True when a document was opened from the command line.
bool ProcessCommandLine(int32_t stage);

// Whether the path, resolved, lies inside the recovery folder: only such a
// file is taken as a recovery copy by "/RESTART".
bool IsInRecoveryFolder(WideView path);

void InitCommandLineModule();
