// Saving, opening and merging the document, the held file, the restart
// copy and whether a recovery copy belongs to a running instance.
//
// Every save goes through the compound file's transacted commit: the file
// on disk is replaced only when every stream, the summary information and
// the commit succeeded, so a failed or killed save leaves the previous file
// byte for byte. Every document read from a file starts untrusted: its
// script blocks do not run until the user allows them.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// True after a save or a complete open: the document has a file of its own.
extern bool DocumentHasOwnFile;

void InitDocumentFileModule();

// recovery: the automatic recovery copy to the recovery path (path not
// used). Otherwise a save to path; replace makes a new compound file
// instead of reusing the one there. A failed save shows message 22 and
// keeps the document's name, held file and modified flags.
bool SaveDocument(bool recovery, bool replace, WideView path);
// The restart copy: the document with its name, window and modified state.
bool WriteDocumentFile(WideView path);
// Reads the header first: a file of a newer format or no document at all
// leaves the open document as it was. False for a damaged file (message 8;
// what was read stays, modified, without a file of its own).
bool OpenDocumentFile(WideView path);
// Merges the file at path into the worksheet: mode 1 over the cells, 2
// below the used rows, 3 right of the used columns, as one undo step. A
// merge that fails is taken back.
bool MergeDocumentFile(int32_t mode, WideView path);
// Holds the file open alone so that no other program changes it.
void HoldDocumentFile(WideView path);
void CloseDocumentFile();
bool IsDocumentFileHeld();

// The restart copy's window and modified records of the last read.
bool RestoredDataWindowOpen();
bool RestoredDocumentModified();

// Whether a running instance owns a recovery copy: 1 owned, 0 not, -1 no
// answer. The frame installs the cross-process ask.
using RecoveryOwnerProbe = int32_t (*)(uint64_t window, WideView path);
void SetRecoveryOwnerProbe(RecoveryOwnerProbe probe);
// The recovery copy at path when no running instance owns it: the document
// name it was written for and its date. Without a probe, or without an
// answer, the copy counts as owned.
bool IsRecoveryFileFree(WideView path, WideSpan documentName, double& date);
