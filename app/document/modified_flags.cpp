#include "app/document/modified_flags.h"

namespace {

bool g_dataModified = false;
bool g_notesModified = false;
bool g_documentModified = false;

} // namespace

void InitModifiedFlagsModule()
{
    g_dataModified = false;
    g_notesModified = false;
    g_documentModified = false;
}

void SetDocumentModified(bool modified)
{
    g_dataModified = modified;
    g_documentModified = modified || g_notesModified;
}
bool IsDataModified() { return g_dataModified; }
void SetNotesModified(bool modified) { g_notesModified = modified; }
bool AreNotesModified() { return g_notesModified; }
void UpdateModifiedIndicator() { g_documentModified = g_dataModified || g_notesModified; }
bool IsDocumentModified() { return g_documentModified; }
