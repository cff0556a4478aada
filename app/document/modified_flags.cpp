#include "app/document/modified_flags.h"

#include "app/base/file_layer.h"
#include "app/base/string_compare.h"
#include "app/document/command_states.h"
#include "app/document/document_windows.h"
#include "app/document/recovery_file.h"

namespace {

bool g_dataModified = false;
bool g_recoveryPending = false;
// Keeps a timer message that arrives while a copy pumps messages from
// starting a second one.
bool g_recoveryBusy = false;

} // namespace

void InitModifiedFlagsModule()
{
    g_dataModified = false;
    g_recoveryPending = false;
    g_recoveryBusy = false;
}

void SetDocumentModified(bool modified)
{
    g_dataModified = modified;
    g_recoveryPending = modified;
    UpdateModifiedIndicator();
}
bool IsDataModified()
{
    return g_dataModified;
}
bool IsDocumentModified()
{
    return g_dataModified || AreNotesModified();
}

bool IsRecoveryCopyPending()
{
    return g_recoveryPending;
}
bool IsRecoveryCopyBusy()
{
    return g_recoveryBusy;
}

bool BeginRecoveryCopy()
{
    if (g_recoveryBusy || !g_recoveryPending) return false;
    if (SendToActiveChild(kRefusesRecoveryCopyMessage, 0, 0) == 1) return false;
    g_recoveryBusy = true;
    return true;
}

void EndRecoveryCopy(bool succeeded, WideView written)
{
    // A failed copy must not leave the flag set: no copy would be made for
    // the rest of the run.
    g_recoveryBusy = false;
    if (!succeeded || written.length() == 0) return;
    g_recoveryPending = false;
    if (RecoveryFileName[0] != 0 && !StringsEqual(WideView(RecoveryFileName), written))
        DeleteDiskFile(WideView(RecoveryFileName));
    CopyString(WideSpan(RecoveryFileName), written);
    HoldRecoveryCopyOwnership();
}
