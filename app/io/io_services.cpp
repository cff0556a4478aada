#include "app/io/io_services.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/messages.h"
#include "app/base/service_record.h"
#include "lang/io_ids.h"
#include "platform/dialog.h"

namespace {

// While the record is empty every entry is null: the wrappers below tell
// the user, they never answer in the user's place.
constinit ServiceRecord<ImportExportServices> gServicesRecord;
constinit const ImportExportServices& g_services = gServicesRecord.Get();

bool Unavailable()
{
    ShowUiStringMessage(ImportOwnerWindow(), IDS_IMPORT_SERVICE_MISSING, MB_ICONEXCLAMATION);
    return false;
}

} // namespace

void SetImportExportServices(const ImportExportServices& services)
{
    gServicesRecord.Set(services);
}

bool IsImportExportServicesFilled()
{
    return gServicesRecord.IsFilled();
}

bool AskTextFileType(int32_t& kind, WCHAR& separator)
{
    if (g_services.RunTextFileTypeDialog == nullptr) return Unavailable();
    return g_services.RunTextFileTypeDialog(kind, separator);
}

bool NoteImportedFromFile(WideView path)
{
    if (g_services.SetImportedFromFile == nullptr) return Unavailable();
    g_services.SetImportedFromFile(path);
    return true;
}

bool NoteDocumentTitle(WideView title)
{
    if (g_services.SetDocumentTitle == nullptr) return Unavailable();
    g_services.SetDocumentTitle(title);
    return true;
}

bool CanNoteImport(bool withTitle)
{
    if (g_services.SetImportedFromFile == nullptr) return Unavailable();
    if (withTitle && g_services.SetDocumentTitle == nullptr) return Unavailable();
    return true;
}

void CloseSplashForImport()
{
    if (g_services.CloseSplashScreen != nullptr) g_services.CloseSplashScreen();
}

HWND ImportOwnerWindow()
{
    const DialogShellServices& shell = GetDialogShellServices();
    return shell.MainWindow ? shell.MainWindow() : nullptr;
}

// --- the data window's look, for the SYLK export ---
void GetDataWindowLookForExport(DataWindowLook& look)
{
    look = DataWindowLook{};
    if (g_services.GetDataWindowLook != nullptr) g_services.GetDataWindowLook(look);
}

void GetCellColoursForExport(COLORREF colours[5])
{
    for (int i = 0; i < 5; ++i) colours[i] = 0;
    if (g_services.GetCellColours != nullptr) g_services.GetCellColours(colours);
}

bool GetOdsTemplateForExport(const uint8_t*& bytes, uint32_t& size)
{
    bytes = nullptr;
    size = 0;
    if (g_services.GetOdsTemplate == nullptr) return Unavailable();
    return g_services.GetOdsTemplate(bytes, size) && bytes && size;
}

bool RunSaveToWordForExport(HWND owner, WideSpan target, bool& append, bool& dateStamp, bool& portrait)
{
    if (g_services.RunSaveToWordDialog == nullptr) return Unavailable();
    return g_services.RunSaveToWordDialog(owner, target, append, dateStamp, portrait);
}

bool ExportPageToWordForExport(HWND owner, bool append, bool withDate, WideSpan wordPath, WideView pageFile,
                               bool portrait)
{
    if (g_services.ExportPageToWordDocument == nullptr) return Unavailable();
    return g_services.ExportPageToWordDocument(owner, append, withDate, false, wordPath, pageFile, portrait);
}
