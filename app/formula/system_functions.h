// The system, cell and complex-number built-ins: SYS( (also INFO() and
// @SYSTEMMETRICS(, which report program, platform and worksheet facts;
// CELL(, CELLVALUE(, ROW( and COLUMN(, which address cells by number or
// name; the value tests ISNUMBER(, ISSTRING(, ISEMPTY(; and the complex
// constructors COMPLEX(, POLAR( and CRND(.
//
// SYS(code) answers by this table; a name argument stands for its number
// (SYS(PCNAME) is SYS(14)), an unknown name or code gives the empty text,
// and SYS never fails:
//   -1 the number 2             1, 10 program version text
//   2, 20 kernel release "%i.%i.%i"   4, 40 login name    5, 50 64
//   6, 60 32-bit emulation (0)  7, 70 .NET Framework 4.0 (0)
//   11, 100 milliseconds since the system started, 32-bit
//   12 current folder   13 program folder   14 computer name
//   15 temporary folder 16 decimal symbol   17 list separator
//   1031 version number  1048 sheet reset counter  1055 1 while traced
//   1064 platform version at start-up   1066 browser version
//   1070 1 under Wine (0)   1071 Wine version (empty)   1080 language
//   1100 today's day serial   1160 kSheetColumns   1170 kSheetRows
//   1200 used columns + 1   1210 used rows   1220 current column letters
//   1320 kNameCapacity   1330 kPathCapacity   1642 thousands separator
//   1810 .. 2000 the application record's folders and file names, 1960 the
//     document file, 1975 options file, 1980 help file, 1990 report icons
//   2054 a new temporary file (made now, deleted when the program ends)
//   2280 data change counter   2290 cells in evaluation   2300 stack nodes
//   2520 system colours value  2530 icon button size
//   2620 screen colour depth   3000 .. 3003 screen width px, mm, height px, mm
//   3560 65535  3570 4294967295  3572 2147483647  3573 sqrt of the largest
//   double  3580 255  3590, 3600 8  3595 2
//   4000 application data  4001 user profile  4002 documents  4010 fonts
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/formula/formula_machine.h"

// What the application frame and the worksheet above keep for SYS: filled
// by the program's wiring at start-up. A code whose answer is not there
// (service unset, or false) gives the empty text: while the record is empty
// every code of the two lists below does.
struct SystemInfoServices {
    // Texts: 1064, 1810, 1820, 1830, 1840, 1880, 1890, 1900, 1960, 1970,
    // 1975, 1980, 1990 and 2000.
    bool (*ApplicationText)(int32_t code, WideSpan text) = nullptr;
    // Numbers: 1048, 1066, 1080, 2520 and 2530.
    bool (*ApplicationNumber)(int32_t code, double& number) = nullptr;
};
void SetSystemInfoServices(const SystemInfoServices& services);
const SystemInfoServices& GetSystemInfoServices();
bool IsSystemInfoServicesFilled();

// Pushes the answer of SYS for the code (the current cell for 1220).
void PushSystemInfo(FormulaContext& context, int32_t code);

// Deletes the temporary files SYS(2054) made; runs at program exit.
void DeleteSystemInfoTempFiles();
// The files made and not yet deleted.
uint32_t SystemInfoTempFileCount();

void RegisterSystemFunctions();
