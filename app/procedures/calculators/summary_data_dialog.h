// The frame of the nineteen calculators on summary data: one modal dialog
// per kind, with a report view over a placeholder that shows the kind's
// page, Calculate (the default button), Print, Save, Clear, Help and a
// comment. Calculate reads the kind's numbers, lets the kind's routine
// check its ranges and write its page, and remembers the inputs in the
// procedure options, so that the calculator chosen again from the recent
// commands opens with them. Nothing is kept in the document.
#pragma once

#include <cstdint>

#include "platform/types.h"

// One per open dialog; never stored.
struct CalculatorDialogRecord {
    int32_t kind;
    HWND view;  // the host of the dialog's report view, or none
    int32_t helpId;
    int32_t titleStringId;
    UINT_PTR printTimer; // 0: no print pending
};

// What one Calculate (or Print, Save) read of the dialog; the kind routine
// reads it and may set Valid false (after its own alert) and PValue.
struct SummaryDataInputs {
    double ValueA, ValueB, ValueC, ValueD, ValueE, ValueF;
    int32_t CountA, CountB;
    uint8_t TableOption;
    bool Valid;
    int32_t ErrorItem;
    // Decimals of estimates and interval bounds: the most typed in the
    // counted items (4 for a formula) plus one, at most 15.
    int32_t ResultDecimals;
    double PValue;
};

// A kind's routine: checks its ranges (alert, Valid false, nothing
// written) and writes its sections into the page begun for it.
using SummaryDataRoutine = void (*)(HWND dialog, SummaryDataInputs& inputs);

constexpr int32_t kSummaryDataKinds = 19;
constexpr int32_t kSummaryDataPositionSlot = 22;
constexpr UINT_PTR kSummaryDataPrintTimer = 6;
constexpr UINT kSummaryDataPrintDelay = 500;

// The kind's dialog template, help id and title, and its routine (none
// while the kind is not built).
struct SummaryDataKind {
    uint32_t commandId;
    int32_t templateId;
    int32_t helpId;
    int32_t titleStringId;
    SummaryDataRoutine routine;
};
const SummaryDataKind* FindSummaryDataKind(int32_t kind);

// The menu's entry (the row's variant is the kind). A kind outside 0..18
// or one not built does nothing; without memory for the record the
// out-of-memory message shows and no dialog.
void RunSummaryDataCalculator(bool fromScript, int32_t kind);
INT_PTR CALLBACK SummaryDataDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void InitSummaryDataDialog(HWND dialog, CalculatorDialogRecord& record);
// Drops the view and begins an empty page in a new one; false when the
// page could not be begun (the dialog then has no view).
bool StartSummaryDataPage(HWND dialog, CalculatorDialogRecord& record);
// Reads, computes, writes and shows the page, and remembers the inputs
// (also when they are invalid). True only when the inputs were valid and
// the page was written.
bool UpdateSummaryDataResults(HWND dialog, CalculatorDialogRecord& record, SummaryDataInputs& inputs);
void ClearSummaryDataInputs(HWND dialog, CalculatorDialogRecord& record);
void RestoreSummaryDataInputs(HWND dialog, int32_t kind);
void SwapDiagnosticTableOrientation(HWND dialog);

// The 95% interval of the proportion x/n: Wilson's score interval without
// continuity correction, or the exact Clopper-Pearson interval. n = 0:
// both bounds missing and false.
bool ProportionConfidenceInterval(bool useWilson, double x, double n, double& lower, double& upper);
