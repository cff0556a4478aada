// The column choice of an import: the dialog in which the user picks the
// columns (variables) of a foreign data file that are to be imported. The
// readers collect the file's column names in an array of ImportColumnEntry,
// ask, and import only the columns whose bits the answer sets. The dialog
// never touches the file or the worksheet.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/dialog.h"

// The selection set: 257 words of 64 bits; bit i stands for entry i (bit
// i mod 64 of word i div 64, which is bit i mod 32 of the 32-bit word
// i div 32 in little-endian order), 1 = import.
constexpr int32_t kImportSelectionWords = 257;
constexpr int32_t kImportSelectionBits = kImportSelectionWords * 64; // 16,448
// The most columns one import may take.
constexpr int32_t kMaxImportedColumns = 16384;
constexpr int32_t kImportVariablesHelpId = 65;
constexpr int32_t kImportVariablesDialogSlot = 23;

// One column of the file, in file order; the readers share this record and
// hand their array to the dialog unchanged. Only the name is read here.
struct ImportColumnEntry {
    // The column's name: nameLength units, owned by the reader.
    WCHAR* name;
    int32_t nameLength;
    // The name as the file's library needs it (UTF-8).
    char sourceName[264];
    double variableHandle;
    // Text: the fixed-width column's width; dBase: the decimals (-2 dates,
    // -1 otherwise).
    int32_t widthOrDecimals;
    // Text: 1 when the first line named the column; SPSS: the type; dBase:
    // the field length.
    int32_t flagTypeOrLength;
    int32_t formatType;
};

struct ImportVariablesState {
    const ImportColumnEntry* entries;
    uint64_t selection[kImportSelectionWords];
    int32_t count;
};

inline bool IsImportColumnSelected(const uint64_t* selection, int32_t index)
{
    return index >= 0 && index < kImportSelectionBits &&
           ((selection[index >> 6] >> (index & 63)) & 1u) != 0;
}

// Module body: allocates the state and registers FreeImportVariablesDialog
// as an exit step.
void InitImportVariablesDialog();
void FreeImportVariablesDialog();
// Runs the dialog over the main window. True when the user confirmed, with
// the selection (kImportSelectionWords words) written; false with it
// unchanged otherwise (cancel, Esc, the close box, no state, a dialog that
// could not be made). reserved is not used. Only the first
// kImportSelectionBits entries are listed.
bool AskImportVariables(const ImportColumnEntry* entries, int32_t reserved, int32_t count,
                        uint64_t* selection);
INT_PTR CALLBACK ImportVariablesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void FillImportVariablesList(HWND dialog);
