// The program's printer and its print jobs. The module keeps the current
// printer (device and driver name, whether it prints in colour), read from
// the system's default printer at start-up and changed through the system's
// print set-up; it builds a printer's settings record with the orientation
// a caller asks for, and runs the one print job there is at a time, with a
// modeless box through which the user cancels it while the frame window is
// disabled.
//
// A print job, for every caller that prints:
//   1. take a printer device context from one of the print dialogs;
//   2. StartPrintJob (dc); when false stop: the context is already deleted
//      and the cancel box closed;
//   3. draw the first page; between pages NextPrintPage (dc), whose false
//      (a printer error) means stop drawing and go to 5;
//   4. during long drawing PollPrintCancel (dc), whose false (the user
//      cancelled) means stop drawing and go to 5;
//   5. EndPrintJob (dc), always after a successful start: it finishes or
//      aborts the document, closes the box, deletes the context and shows
//      the message of a spooler error.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/gdi.h"
#include "platform/user.h"

// Capacity of the printer's device and driver names, terminator included.
constexpr uint32_t kPrinterNameCapacity = 261;

// The current printer: device name (empty when none is known), driver name,
// and whether it has more than 2 colours.
extern WCHAR PrinterName[kPrinterNameCapacity];
extern WCHAR PrinterDriver[kPrinterNameCapacity];
extern bool ColourPrinter;

// The cancel box of the running job, null when none is shown.
extern HWND PrintCancelBox;
// The user pressed the cancel box's button during the current job.
extern bool PrintCancelled;
// The last answer of the system's page calls in the current job: 0 when
// fine, else a negative spooler code.
extern int32_t PrintError;

// Reads the system's default printer into the current printer; false when
// no information context can be made for it (the names stay set).
bool ReadDefaultPrinter();
// The settings record of the named printer with the orientation asked for:
// a block from ALLOCATE, which the caller gives back with DEALLOCATE, and
// its size; null and 0 when the printer gives none.
void GetPrinterSettings(WideView name, bool portrait, DEVMODEW*& settings, int32_t& size);
// Makes settings the printer's default settings (nothing when null).
void StorePrinterDefaults(WideView name, const DEVMODEW* settings);
// Runs the system's print set-up; on success the chosen printer becomes the
// current one. False when cancelled or when the chosen printer cannot give
// an information context.
bool ChoosePrinter(HWND owner);
// An information context of the current printer in the orientation asked
// for: false with context null when there is no current printer; true
// otherwise, also when the context could not be made (then null: the
// caller checks it).
bool CreatePrinterInfoContext(HDC& context, bool portrait);

// The print job protocol (see above).
bool StartPrintJob(HDC dc);
bool NextPrintPage(HDC dc);
// Runs the waiting messages so that the cancel box works; false once the
// user cancelled. Also the job's abort procedure.
bool PollPrintCancel(HDC dc);
void EndPrintJob(HDC dc);
// The cancel box: opening disables the frame window, closing enables it
// again and brings it to the top.
void OpenPrintCancelBox();
void ClosePrintCancelBox();

// Module initialiser: no box, no printer, then the system's default printer.
void InitPrinterModule();
