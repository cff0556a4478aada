// The document's modified flags: one for the data, one for the notes; the
// document counts as modified while either is set.
#pragma once

void InitModifiedFlagsModule();

void SetDocumentModified(bool modified);
bool IsDataModified();
void SetNotesModified(bool modified);
bool AreNotesModified();
// Recomputes the document's modified state from the two flags; the Save
// button that shows it is not built yet.
void UpdateModifiedIndicator();
bool IsDocumentModified();
