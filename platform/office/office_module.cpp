// The Office library's table of entry points and its load fault.
#include "platform/office/office_module.h"

#include <cstring>
#include <mutex>

#include "platform/core/paths.h"
#include "platform/office/office_library.h"
#include "platform/testing.h"

namespace {

// Pairs an export name with its address, the latter held as the generic FARPROC so that functions
// of different signatures fit in one table.
struct EntryPoint {
    const char* name;
    FARPROC address;
};

// Deduces the function's type from the argument, so each table row needs no cast of its own. The
// signature is lost here; a caller must cast back to exactly the declared type before calling.
template <typename Function>
FARPROC Address(Function* function)
{
    // Through the one function type every pointer may pass unwarned; the
    // caller casts back to the entry point's own type.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

namespace office = qvplatform::office;

// The 16 names in the order the program's loader binds them.
const EntryPoint kEntryPoints[] = {
    {"GetLibVersion", Address(&office::GetLibVersion)},
    {"OpenExcel2007File", Address(&office::OpenExcel2007File)},
    {"CloseExcel2007File", Address(&office::CloseExcel2007File)},
    {"Excel2007WriteColumnWidth", Address(&office::Excel2007WriteColumnWidth)},
    {"Excel2007WriteLabel", Address(&office::Excel2007WriteLabel)},
    {"Excel2007WriteDouble", Address(&office::Excel2007WriteDouble)},
    {"Excel2007WriteFormulaDouble", Address(&office::Excel2007WriteFormulaDouble)},
    {"EnumWorksheets", Address(&office::EnumWorksheets)},
    {"EnumCells", Address(&office::EnumCells)},
    {"pptxReplaceImage", Address(&office::pptxReplaceImage)},
    {"docxCreateFromHTML", Address(&office::docxCreateFromHTML)},
    {"docxAppendHTML", Address(&office::docxAppendHTML)},
    {"docxInsertPicture", Address(&office::docxInsertPicture)},
    {"docxInsertSectionBreak", Address(&office::docxInsertSectionBreak)},
    {"docxSetPageOrientation", Address(&office::docxSetPageOrientation)},
    {"extractFileFromPackage", Address(&office::extractFileFromPackage)},
};

// Guards g_fault and g_missingExport together, so a reader can't see a new fault beside the name
// of an old one.
std::mutex g_faultMutex;
office::LoadFault g_fault = office::LoadFault::None;
std::string g_missingExport;

} // namespace

bool qvplatform::office::IsOfficeModuleName(WStringView name)
{
    // Either separator counts, and the last one of either kind splits folder from file.
    const size_t slash = name.find_last_of(u"\\/");
    WStringView file = slash == WStringView::npos ? name : name.substr(slash + 1);
    const WStringView full(kModuleName);
    // Cuts the four characters of ".dll", leaving "qvbridge64" for the form without an extension.
    const WStringView stem = full.substr(0, full.size() - 4);
    if (!EqualsIgnoreCase(file, full) && !EqualsIgnoreCase(file, stem)) return false;
    if (slash == WStringView::npos) return true;
    // Only the file name is compared without regard to case; the folder must equal ProgramFolder()
    // exactly once converted.
    return ToLinuxPath(name.substr(0, slash)) == ProgramFolder();
}

FARPROC qvplatform::office::FindEntryPoint(const char* name)
{
    // The name must be a real string, since strcmp reads it unchecked.
    for (const EntryPoint& entry : kEntryPoints) {
        if (std::strcmp(entry.name, name) == 0) return entry.address;
    }
    return nullptr;
}

qvplatform::office::LoadFault qvplatform::office::TakeLoadFault(std::string& missingExport)
{
    // Reading and resetting under one lock makes an armed fault strike a single load. The name
    // comes back empty unless the fault is MissingExport.
    std::lock_guard lock(g_faultMutex);
    const LoadFault fault = g_fault;
    missingExport = g_missingExport;
    g_fault = LoadFault::None;
    g_missingExport.clear();
    return fault;
}

QV_EXTERN_C void QvFailOfficeModuleLoad(LPCSTR missingExport)
{
    std::lock_guard lock(g_faultMutex);
    g_missingExport.clear();
    // Null disarms, an empty string makes the whole load fail, and other text names the one export
    // to be missing.
    if (!missingExport) {
        g_fault = office::LoadFault::None;
    } else if (!*missingExport) {
        g_fault = office::LoadFault::Fail;
    } else {
        g_fault = office::LoadFault::MissingExport;
        g_missingExport = missingExport;
    }
}
