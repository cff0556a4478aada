// The multi-variable procedure dialog: the shared dialog in which the
// procedures that take a list of up to 24 variables (multiple, logistic
// and Cox regression, repeated-measures ANOVA, ANCOVA, intraclass
// correlation, the Friedman and Cochran's Q tests, Cronbach's alpha,
// partial correlation, comparison of multiple methods, the multiple line
// graph and the multiple-variables graphs) ask for their variables, filter
// and options.
//
// The opener copies the caller's values into the procedure options record,
// the dialog works on the record only, and on OK the opener copies the
// values back and stores the kind's saved selection in one of three blocks
// of the record (the general one shared with the single-variable dialog's
// family L, the survival one shared with its family F, and the one-variable
// memory), which F7 restores in the next dialog of a related kind. The
// blocks are written by their byte offsets, each looked up in the record's
// field catalogue, so a position that is not a field of the right width is
// never written.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/dialog.h"

// One kind: its template and the help topic set while it is open.
struct MultiVariablesDialogKind {
    int32_t kind;
    int32_t templateId;
    int32_t helpId;
};
// The kind's row; null for a number that has no dialog here.
const MultiVariablesDialogKind* FindMultiVariablesDialogKind(int32_t kind);
uint32_t MultiVariablesDialogKindCount();
const MultiVariablesDialogKind& MultiVariablesDialogKindAt(uint32_t index);

// What the caller gives and gets back. Names holds one or two names (the
// second variable and, for ANCOVA, the third; LastName is the index of the
// last one given, -1 for none); List points at LastListed + 1 names, of
// which only the first 24 take part. A span without storage reads as empty
// and receives nothing.
struct MultiVariablesEntries {
    WideSpan Names[2];
    int32_t LastName = 0;
    WideSpan Main;
    WideSpan* List = nullptr;
    int32_t LastListed = -1;
    WideSpan Filter;
    WideSpan Extra;
    int32_t Method = 0; // method or graph-element mask
    uint8_t Flags[8] = {};
    int32_t Options[3] = {}; // options 9, 10 and 11
    double Reals[3] = {};
};

// Runs the kind's dialog over the main window; true when the user accepted,
// the entries then holding the accepted values (the properties record goes
// in only; an acceptance leaves it in the record). Unless a recent command
// is repeated, the caller's values are copied in first, also for a number
// that is not a kind, which answers false without a dialog.
bool RunMultiVariablesDialog(int32_t kind, MultiVariablesEntries& entries, const uint8_t* properties = nullptr);

// The acceptance step: the kind's saved selection from the record's dialog
// fields, its block's flag set. Kind 41 and numbers that are not kinds
// store nothing.
void StoreMultiVariablesSelection(int32_t kind);
// F7: the open kind's saved selection back into the record and the
// controls; nothing while its block's flag is clear.
void RestoreMultiVariablesSelection(HWND dialog);

// What the frame lends the dialog: the stepwise p-to-enter and p-to-remove
// of the program options. Unset: 0.05 and 0.1.
struct MultiVariablesDialogServices {
    void (*StepwiseThresholds)(double& enter, double& remove);
};
void SetMultiVariablesDialogServices(const MultiVariablesDialogServices& services);
bool IsMultiVariablesDialogServicesFilled();
void GetStepwiseThresholds(double& enter, double& remove);
