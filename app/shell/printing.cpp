#include "app/shell/printing.h"

#include "app/base/dialog_runner.h"
#include "app/base/messages.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/shell/frame_window.h"
#include "app/shell/status_bar.h"
#include "lang/shell_ids.h"
#include "platform/common_dialogs.h"
#include "platform/dialog.h"
#include "platform/memory.h"
#include "platform/menu.h"
#include "support/memory.h"

WCHAR PrinterName[kPrinterNameCapacity] = {};
WCHAR PrinterDriver[kPrinterNameCapacity] = {};
bool ColourPrinter = false;
HWND PrintCancelBox = nullptr;
bool PrintCancelled = false;
int32_t PrintError = 0;

namespace {

// The small icon of the cancel box, loaded with the box and destroyed
// with it.
HICON CancelBoxIcon = nullptr;

// The profile entry of the system's default printer: device, driver and
// port. Its texts are shorter than this.
constexpr DWORD kDeviceEntryCapacity = 256;
// GetDeviceCaps index of the number of colours.
constexpr int kColourCountIndex = 24;
// The record sizes the system's printing calls take.
constexpr DWORD kPrintDialogRecordSize = 120;
constexpr int kDocumentRecordSize = 40;

// Copies a name, cut so that it keeps its terminator.
void CopyName(WideSpan destination, WideView text)
{
    uint32_t n = 0;
    while (n + 1 < destination.capacity() && text.at(n) != 0) {
        destination.put(n, text.at(n));
        ++n;
    }
    destination.terminate(n);
}

// The n-th field of a text whose fields are separated by single commas.
// Every comma counts, so an empty field stays a field: the profile entry
// "device,,port" has no driver, and ",driver" no device.
void CommaField(WideSpan destination, WideView text, uint32_t n)
{
    uint32_t at = 0;
    for (uint32_t field = 0; field < n; ++at) {
        if (text.at(at) == 0) {
            destination.terminate(0);
            return;
        }
        if (text.at(at) == u',') ++field;
    }
    uint32_t length = 0;
    while (text.at(at + length) != 0 && text.at(at + length) != u',') ++length;
    CopyName(destination, WideView(text.view().data() + at, length));
}

// A name inside a block of `units` characters from its start.
WideView NameInBlock(const WCHAR* block, SIZE_T units, WORD offset)
{
    if (offset >= units) return WideView();
    return WideView(block + offset, static_cast<uint32_t>(units - offset));
}

// Reads the colour count of the current printer through an information
// context; false when none can be made.
bool MeasureCurrentPrinter()
{
    HDC context = CreateICW(PrinterDriver, PrinterName, nullptr, nullptr);
    if (!context) return false;
    ColourPrinter = GetDeviceCaps(context, kColourCountIndex) > 2;
    DeleteDC(context);
    return true;
}

void ForgetCancelBox()
{
    PrintCancelBox = nullptr;
    if (CancelBoxIcon) DestroyIcon(CancelBoxIcon);
    CancelBoxIcon = nullptr;
}

void GiveFrameBack()
{
    if (!MainWindow) return;
    EnableWindow(MainWindow, TRUE);
    BringWindowToTop(MainWindow);
}

void InitCancelBox(HWND box)
{
    InitDialogWindow(box, -1);
    // The job ends through the button only, never through the title bar.
    if (HMENU system = GetSystemMenu(box, FALSE)) EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    if (SharedResourceLibrary) {
        CancelBoxIcon = static_cast<HICON>(LoadImageW(SharedResourceLibrary, MAKEINTRESOURCEW(IDI_PRINT_CANCEL),
                                                      IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
        if (CancelBoxIcon) SendMessageW(box, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(CancelBoxIcon));
    }
}

// Whatever its button is called, pressing it cancels the job: the box goes
// at once and the frame is given back; the drawing stops at its next poll.
void PressCancel(HWND box)
{
    PrintCancelled = true;
    GiveFrameBack();
    DestroyWindow(box);
    ForgetCancelBox();
}

INT_PTR CALLBACK CancelBoxProc(HWND box, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: InitCancelBox(box); return TRUE;
    case WM_COMMAND: PressCancel(box); return TRUE;
    default: return FALSE;
    }
}

BOOL CALLBACK AbortProcedure(HDC dc, int) { return PollPrintCancel(dc) ? TRUE : FALSE; }

void ShowSpoolerError(int32_t error)
{
    uint32_t code = 0;
    switch (error) {
    case SP_ERROR: code = kPrinterErrorMessage; break;
    case SP_OUTOFDISK: code = kPrintDiskFullMessage; break;
    case SP_OUTOFMEMORY: code = kPrintOutOfMemoryMessage; break;
    default: return; // aborts by the user or the program are silent
    }
    ShowErrorMessage(MainWindow, code);
}

} // namespace

bool ReadDefaultPrinter()
{
    WCHAR entry[kDeviceEntryCapacity] = {};
    GetProfileStringW(u"windows", u"device", u",,,", entry, kDeviceEntryCapacity);
    CommaField(WideSpan(PrinterName), WideView(entry), 0);
    CommaField(WideSpan(PrinterDriver), WideView(entry), 1);
    if (PrinterName[0] == 0) return false;
    return MeasureCurrentPrinter();
}

void GetPrinterSettings(WideView name, bool portrait, DEVMODEW*& settings, int32_t& size)
{
    settings = nullptr;
    size = 0;
    WCHAR device[kPrinterNameCapacity] = {};
    CopyName(WideSpan(device), name);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(device, &printer, nullptr)) return;
    const LONG needed = DocumentPropertiesW(nullptr, printer, device, nullptr, nullptr, 0);
    // The record is at least the fixed part the layer writes into.
    if (needed < static_cast<LONG>(sizeof(DEVMODEW)) || Allocate(settings, needed) == nullptr) {
        ClosePrinter(printer);
        return;
    }
    if (DocumentPropertiesW(nullptr, printer, device, settings, nullptr, DM_OUT_BUFFER) < 0) {
        Deallocate(settings);
        ClosePrinter(printer);
        return;
    }
    size = needed;
    if (settings->dmFields & DM_ORIENTATION) {
        const SHORT asked = portrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
        const SHORT other = portrait ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        if (settings->dmOrientation == other) {
            settings->dmOrientation = asked;
            settings->dmFields = DM_ORIENTATION;
            DocumentPropertiesW(nullptr, printer, device, settings, settings, DM_IN_BUFFER | DM_OUT_BUFFER);
        }
    }
    ClosePrinter(printer);
}

void StorePrinterDefaults(WideView name, const DEVMODEW* settings)
{
    if (!settings) return;
    WCHAR device[kPrinterNameCapacity] = {};
    CopyName(WideSpan(device), name);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(device, &printer, nullptr)) return;
    DEVMODEW record = *settings;
    DocumentPropertiesW(nullptr, printer, device, &record, &record, DM_IN_BUFFER | DM_UPDATE);
    ClosePrinter(printer);
}

bool ChoosePrinter(HWND owner)
{
    PRINTDLGW dialog{};
    dialog.lStructSize = kPrintDialogRecordSize;
    dialog.hwndOwner = owner;
    dialog.nFromPage = dialog.nToPage = 1;
    dialog.nMinPage = dialog.nMaxPage = 1;
    dialog.nCopies = 1;
    dialog.Flags = PD_PRINTSETUP;
    if (!PrintDlgW(&dialog)) {
        if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
        if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
        return false;
    }
    if (dialog.hDevNames) {
        if (const auto* names = static_cast<const DEVNAMES*>(GlobalLock(dialog.hDevNames))) {
            const auto* text = reinterpret_cast<const WCHAR*>(names);
            const SIZE_T units = GlobalSize(dialog.hDevNames) / sizeof(WCHAR);
            CopyName(WideSpan(PrinterDriver), NameInBlock(text, units, names->wDriverOffset));
            CopyName(WideSpan(PrinterName), NameInBlock(text, units, names->wDeviceOffset));
            GlobalUnlock(dialog.hDevNames);
        }
        GlobalFree(dialog.hDevNames);
    }
    if (dialog.hDevMode) {
        if (const auto* settings = static_cast<const DEVMODEW*>(GlobalLock(dialog.hDevMode))) {
            StorePrinterDefaults(WideView(PrinterName), settings);
            GlobalUnlock(dialog.hDevMode);
        }
        GlobalFree(dialog.hDevMode);
    }
    return MeasureCurrentPrinter();
}

bool CreatePrinterInfoContext(HDC& context, bool portrait)
{
    context = nullptr;
    if (PrinterName[0] == 0) return false;
    DEVMODEW* settings = nullptr;
    int32_t size = 0;
    GetPrinterSettings(WideView(PrinterName), portrait, settings, size);
    context = CreateICW(PrinterDriver, PrinterName, nullptr, settings);
    Deallocate(settings);
    return true;
}

void OpenPrintCancelBox()
{
    PrintCancelBox = CreateDialogParamW(ActiveUiStringLibrary(), MAKEINTRESOURCEW(IDD_PRINT_CANCEL), MainWindow,
                                        CancelBoxProc, 0);
    if (MainWindow) EnableWindow(MainWindow, FALSE);
}

void ClosePrintCancelBox()
{
    GiveFrameBack();
    if (PrintCancelBox) DestroyWindow(PrintCancelBox);
    ForgetCancelBox();
}

bool StartPrintJob(HDC dc)
{
    PrintCancelled = false;
    PrintError = 0;
    OpenPrintCancelBox();
    WCHAR name[32] = {};
    LoadUiString(IDS_PRINT_DOCUMENT_NAME, WideSpan(name));
    // There is no document without a device context: the box goes again.
    if (!dc || SetAbortProc(dc, AbortProcedure) <= 0) {
        ClosePrintCancelBox();
        if (dc) DeleteDC(dc);
        return false;
    }
    DOCINFOW document{};
    document.cbSize = kDocumentRecordSize;
    document.lpszDocName = name;
    if (StartDocW(dc, &document) < 0) {
        ClosePrintCancelBox();
        DeleteDC(dc);
        return false;
    }
    if (StartPage(dc) <= 0) {
        // The document was started: it must be discarded, not left open.
        AbortDoc(dc);
        ClosePrintCancelBox();
        DeleteDC(dc);
        return false;
    }
    PrintError = 0;
    return true;
}

bool PollPrintCancel(HDC)
{
    MSG message;
    while (!PrintCancelled && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (PrintCancelBox && IsDialogMessageW(PrintCancelBox, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return !PrintCancelled;
}

bool NextPrintPage(HDC dc)
{
    PrintError = EndPage(dc);
    if (PrintError < 0) return false;
    PrintError = StartPage(dc);
    return PrintError > 0;
}

void EndPrintJob(HDC dc)
{
    SetCursorKind(0);
    if (!PrintCancelled && PrintError >= 0) {
        PrintError = EndPage(dc);
        // A last page that failed must not leave the document open: it is
        // discarded like one that failed before.
        if (PrintError >= 0) {
            // A document the spooler did not take is a failed job too.
            const int ended = EndDoc(dc);
            if (ended < 0) {
                PrintError = ended;
                AbortDoc(dc);
            }
        } else {
            AbortDoc(dc);
        }
    } else {
        AbortDoc(dc);
    }
    if (!PrintCancelled) ClosePrintCancelBox();
    else if (MainWindow) BringWindowToTop(MainWindow);
    DeleteDC(dc);
    SetStatusText(0, 0);
    ShowSpoolerError(PrintError);
}

void InitPrinterModule()
{
    PrintCancelBox = nullptr;
    CancelBoxIcon = nullptr;
    PrinterName[0] = 0;
    PrinterDriver[0] = 0;
    ReadDefaultPrinter();
}
