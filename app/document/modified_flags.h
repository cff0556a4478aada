// The document's modified flags: the data's here, the notes' with each
// note (notes.h); the document counts as modified while either is set.
// Beside them the two flags of the automatic recovery copy: one is due (the data changed since
// the last copy) and one is being written.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/document/notes.h"

void InitModifiedFlagsModule();

// Also makes a recovery copy due (or, with false, no longer due).
void SetDocumentModified(bool modified);
bool IsDataModified();
bool IsDocumentModified();

bool IsRecoveryCopyPending();
bool IsRecoveryCopyBusy();
// True when a copy may be written now: one is due, none is being written
// and the active document window does not refuse it; the copy is then
// busy until EndRecoveryCopy.
bool BeginRecoveryCopy();
// Ends the copy that BeginRecoveryCopy began. A copy written whole to
// `written` is no longer due and becomes this instance's recovery copy
// (RecoveryFileName; an older copy of another name is deleted). A failed
// one stays due, and the earlier copy, if any, stays the one there is.
void EndRecoveryCopy(bool succeeded, WideView written);
