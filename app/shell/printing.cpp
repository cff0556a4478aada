#include "app/shell/printing.h"

// Stand-ins until the module's routines land: nothing is printed and every
// answer is a failure.
WCHAR PrinterName[kPrinterNameCapacity] = {};
WCHAR PrinterDriver[kPrinterNameCapacity] = {};
bool ColourPrinter = false;
HWND PrintCancelBox = nullptr;
bool PrintCancelled = false;
int32_t PrintError = 0;

bool ReadDefaultPrinter() { return false; }
void GetPrinterSettings(WideView, bool, DEVMODEW*& settings, int32_t& size)
{
    settings = nullptr;
    size = 0;
}
void StorePrinterDefaults(WideView, const DEVMODEW*) {}
bool ChoosePrinter(HWND) { return false; }
bool CreatePrinterInfoContext(HDC& context, bool)
{
    context = nullptr;
    return false;
}
bool StartPrintJob(HDC dc)
{
    if (dc) DeleteDC(dc);
    return false;
}
bool NextPrintPage(HDC) { return false; }
bool PollPrintCancel(HDC) { return false; }
void EndPrintJob(HDC dc)
{
    if (dc) DeleteDC(dc);
}
void OpenPrintCancelBox() {}
void ClosePrintCancelBox() {}
void InitPrinterModule() {}
