#include "app/shell/document_commands.h"

#include "app/base/sorting.h"
#include "app/document/command_states.h"
#include "app/document/document_windows.h"
#include "app/document/modified_flags.h"
#include "app/framework/pending.h"
#include "app/shell/application_record.h"
#include "app/shell/pending.h"
#include "app/shell/shared_menus.h"
#include "app/shell/program_entry.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/pending.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/shell.h"
#include "support/shell_utils.h"

bool ShowDataWindowAfterOpen = true;

void RefreshAfterDocumentChange(bool showDataWindow)
{
    StampDataChange();
    UpdateDocumentTitle(false);
    BroadcastToModelessDialogs(kMessageDocumentOpened);
    BroadcastToMdiChildren(kMessageDocumentOpened, 0);
    if (showDataWindow) ShowDataWindow(WideView(AppRecord.DocumentPath), true);
    RefreshCommandStates(false);
    ApplyCommandStates(false);
    ResetNavigator(false);
}

bool OpenDocumentByPath(WideView path)
{
    WCHAR opened[kPathCapacity + 1] = {};
    CopyString(WideSpan(opened), path);
    SetCursorKind(1);
    if (!OpenFileByType(WideView(opened))) {
        // A damaged file leaves what it held, unnamed, in place of the
        // document: the caption must not name the file it replaced.
        UpdateDocumentTitle(false);
        SetCursorKind(0);
        return false;
    }
    CopyString(WideSpan(AppRecord.DocumentPath), WideView(opened));
    SetDocumentModified(false);
    RefreshAfterDocumentChange(ShowDataWindowAfterOpen);
    AddRecentFile(WideView(opened));
    BuildRecentFilesMenu();
    AddToRecentDocs(SHARD_PATHW, opened);
    SetCursorKind(0);
    return true;
}
