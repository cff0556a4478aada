// This instance's recovery copy of the open document: the file the
// recovery save writes and a restart loads.
#pragma once

#include "app/base/bounded_strings.h"

// The recovery copy of this instance that exists; empty when there is
// none. Set by a recovery copy that was written whole, by "/RESTART" and by
// the recovery dialog's take-over, and emptied by DeleteRecoveryFile.
extern WCHAR RecoveryFileName[kPathCapacity + 1];
// Deletes the file named as this instance's recovery copy (when there is
// one) and forgets the name.
void DeleteRecoveryFile();

// A new name for a recovery copy: the recovery folder (made when it is
// missing), a new GUID in braces and ".qv1". False, with the empty text,
// when the folder cannot be made.
bool MakeRecoveryFileName(WideSpan path);
// The name the next recovery copy is written under, made when none was
// made yet; the frame's options make a new one at start-up and at a reset.
void GetRecoveryPath(WideSpan path);
// Where that name is kept: the frame's application record, bound at
// start-up (an empty span goes back to this module's own field).
void BindRecoveryPath(WideSpan field);
// The automatic recovery copy: when one may be written now
// (BeginRecoveryCopy), `write` writes the whole document to the recovery
// path, and EndRecoveryCopy records how that went. False when no copy was
// written.
bool SaveRecoveryCopy(bool (*write)(WideView path));

// Whether a running instance owns a recovery copy. The owner keeps the
// copy's marker (its name and ".owner") open for itself as long as it runs;
// the system lets go of it when the owner ends, however it ends, so the
// copy of an instance that crashed is free. 1 owned, 0 free.
int32_t RecoveryCopyOwned(WideView copyPath);
// Takes the marker of this instance's recovery copy (RecoveryFileName),
// letting go of a marker held for another name. False when it cannot be
// had.
bool HoldRecoveryCopyOwnership();
