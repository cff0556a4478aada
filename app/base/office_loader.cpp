// The Office library loader: one handle and the table of entry points.
#include "app/base/office_loader.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/messages.h"
#include "app/base/module_exit.h"
#include "app/base/program_folders.h"
#include "app/base/ui_strings.h"
#include "platform/core.h"
#include "support/shell_utils.h"
#include "support/system_utils.h"

namespace {

// Set as soon as the file is loaded, so that Bind can use it; a LoadOfficeLibrary that fails
// clears it again before it answers.
HMODULE g_library = nullptr;
OfficeEntryPoints g_entries{};
// Outlives the library: FreeOfficeLibrary leaves it alone, and SetOfficeLibraryVersion can fill it
// with nothing loaded.
uint32_t g_version = 0;
bool g_exitRegistered = false;

// Looks the name up in g_library, which must be set first; a name not found leaves null in the
// slot.
template <typename Proc>
bool Bind(Proc& slot, const char* name)
{
    slot = qvsupport::EntryPointAs<Proc>(GetProcAddress(g_library, name));
    return slot != nullptr;
}

// In the order the library's table is bound; the first one missing ends
// the binding.
bool BindAll()
{
    OfficeEntryPoints& e = g_entries;
    return Bind(e.GetLibVersion, "GetLibVersion") && Bind(e.OpenExcel2007File, "OpenExcel2007File") &&
           Bind(e.CloseExcel2007File, "CloseExcel2007File") &&
           Bind(e.Excel2007WriteColumnWidth, "Excel2007WriteColumnWidth") &&
           Bind(e.Excel2007WriteLabel, "Excel2007WriteLabel") &&
           Bind(e.Excel2007WriteDouble, "Excel2007WriteDouble") &&
           Bind(e.Excel2007WriteFormulaDouble, "Excel2007WriteFormulaDouble") &&
           Bind(e.EnumWorksheets, "EnumWorksheets") && Bind(e.EnumCells, "EnumCells") &&
           Bind(e.pptxReplaceImage, "pptxReplaceImage") && Bind(e.docxCreateFromHTML, "docxCreateFromHTML") &&
           Bind(e.docxAppendHTML, "docxAppendHTML") && Bind(e.docxInsertPicture, "docxInsertPicture") &&
           Bind(e.docxInsertSectionBreak, "docxInsertSectionBreak") &&
           Bind(e.docxSetPageOrientation, "docxSetPageOrientation") &&
           Bind(e.extractFileFromPackage, "extractFileFromPackage");
}

// The colon counts too, so that a name such as "C:x.dll" cannot lead out of the program folder.
bool HoldsFolder(WideView name)
{
    for (WCHAR c : name.view()) {
        if (c == u'\\' || c == u'/' || c == u':') return true;
    }
    return false;
}

} // namespace

const OfficeEntryPoints& GetOfficeEntryPoints() { return g_entries; }

bool IsOfficeLibraryLoaded() { return g_library != nullptr; }

uint32_t GetOfficeLibraryVersion() { return g_version; }

void SetOfficeLibraryVersion(uint32_t version) { g_version = version; }

bool LoadOfficeLibrary(WideView fileName)
{
    // The name is not compared once a library is loaded, so another name also answers true and
    // changes nothing.
    if (g_library) return true;
    if (fileName.view().empty() || HoldsFolder(fileName)) return false;
    // Only the file beside the program: a bare name would let the system
    // search the current folder, and a copy in the work folder could be
    // anyone's.
    WCHAR path[kPathCapacity + 1] = {};
    GetProgramFolder(WideSpan(path));
    const size_t folderLength = WideView(path).view().size();
    // A path cut to the capacity would name another file.
    if (folderLength == 0 || folderLength + fileName.view().size() > kPathCapacity) return false;
    // The array has one unit more than the capacity, for the closing zero. With a capacity of 260,
    // a folder of 246 units and a name of 14 just fit; one more unit is refused.
    AppendString(WideSpan(path), fileName);
    g_library = MyLoadLibrary(path);
    if (!g_library) return false;
    if (!BindAll()) {
        // Drops the handle and also the slots bound before the missing one, so no caller finds a
        // half-filled table.
        FreeOfficeLibrary();
        return false;
    }
    g_version = static_cast<uint32_t>(g_entries.GetLibVersion());
    return true;
}

bool EnsureOfficeLibraryLoaded(bool /*showNotice*/, uint32_t messageId)
{
    if (LoadOfficeLibrary(WideView(QV_OFFICE_LIBRARY_NAME))) return true;
    WCHAR format[kNameCapacity] = {};
    LoadUiString(messageId, WideSpan(format));
    if (WideView(format).view().empty()) return false;
    WCHAR text[kNameCapacity] = {};
    FormatWithText(WideSpan(text), WideView(format), WideView(QV_OFFICE_LIBRARY_NAME));
    const DialogShellServices& shell = GetDialogShellServices();
    ShowWarningText(shell.MainWindow ? shell.MainWindow() : nullptr, WideView(text));
    return false;
}

// A second call finds the handle null and only clears again. Pointers copied out of the table
// earlier must not be used afterwards, as their code may be gone with the library.
void FreeOfficeLibrary()
{
    if (g_library) FreeLibrary(g_library);
    g_library = nullptr;
    g_entries = {};
}

void InitFileModule()
{
    // A call during a run releases a loaded library; the flag keeps the exit routine from being
    // registered twice.
    FreeOfficeLibrary();
    if (!g_exitRegistered) RegisterModuleExit(FreeOfficeLibrary);
    g_exitRegistered = true;
}
