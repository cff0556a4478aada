// Two small dialogs that the one-variable dialog opens: the percentiles
// dialog (from the summary-statistics kind) chooses the percentiles the
// summary report lists and a few related options; the reference-interval
// graph dialog (from the reference-interval kinds) chooses what the graph
// of a reference interval shows.
//
// Both work on the procedure options record the one-variable dialog has
// open, so what they change becomes part of that dialog's result; the
// percentile choice itself is a program option and changes at once, even
// when the one-variable dialog is then cancelled. Cancelling either dialog
// changes nothing.
//
// Percentiles dialog: boxes 7197 + i show bit i (0..19) of PercentileSet;
// 7049, 7051 and 7307 show Flag4, Flag5 and Flag6 (the summary's trimmed,
// geometric and harmonic means), the last two enabled only while Flag2
// (the summary dialog's log transformation 7041, which it stores before
// opening this) is clear, since under the log neither mean is computed;
// the combo 7050 shows Option3 (the percentage trimmed) as the entry whose
// text begins with it; the variable combo 7038 shows Name11 (the grouping
// variable). It checks nothing: an entry that is not a number followed by
// one character leaves Option3.
//
// Graph dialog: eight boxes for bits 1 to 8 of Option3 (7040 the graph
// itself, 7041 and 7042 the two kinds of limits, 7043 the robust limits
// when Flag3, the reference dialog's robust method, is set, 7157 the data
// points, 7381 a central line, 7049 and 7050 its mean or median). With the
// graph box cleared only bit 1 is cleared; with the central line cleared
// bits 7 and 8 keep their values. A graph without any limits chosen is
// refused with an alert on 7041.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The templates and help ids of the two dialogs.
constexpr int32_t kPercentilesTemplate = 3118;
constexpr int32_t kPercentilesHelpId = 580;
constexpr int32_t kReferenceGraphTemplate = 3186;
constexpr int32_t kReferenceGraphHelpId = 723;
// Both keep their screen position in this slot of the dialog runner.
constexpr int32_t kPercentileDialogsSlot = 25;

// The default percentile choice: check boxes 7201, 7202, 7203, 7205, 7208,
// 7210, 7211 and 7212.
constexpr int32_t kDefaultPercentileSet = 59760;
constexpr int32_t kPercentileBoxes = 20;
constexpr int32_t kFirstPercentileBox = 7197;

// Where the percentile choice lives: the program options' PercentileSet,
// lent at start-up. Unset (or null), the module keeps a choice of its own,
// starting at the default.
void SetPercentileSetSource(int32_t* option);
int32_t GetPercentileSet();
// The field the choice is kept in.
int32_t* PercentileSetField();

// Run the dialog modally over the owner with its own help id, putting the
// caller's help id back afterwards. The dialogs write their fields
// themselves when the user accepts; the result is not passed on.
void RunPercentilesDialog(HWND owner);
void RunReferenceGraphDialog(HWND owner);

// The dialog procedures, for the tests.
INT_PTR CALLBACK PercentilesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ReferenceGraphDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
