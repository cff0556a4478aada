// The matching tool's dialog: one modal frame that shows three pages in
// turn, page 1 the variables and settings, page 2 the passes with their
// progress, page 3 the result with the two outputs. Leaving a page asks it
// first (PageQueryMessage, answered through the dialog result, 1 meaning
// it may be left) and destroys it.
#pragma once

#include <cstdint>

#include "app/worksheet/case_control_matching.h"
#include "platform/types.h"

// Sent by the frame to the current page before it leaves it.
constexpr UINT kPageQueryMessage = 32849;
// The timer with which page 2 starts the run once it is shown.
constexpr UINT_PTR kMatchingStartTimer = 8;
// The progress bar takes a 16-bit upper bound.
constexpr int32_t kLargestProgressRange = 65535;

// What the tool takes from the procedure framework above the worksheet:
// the advanced settings dialog (passes and seed) and the embedded report.
// Unset entries: no advanced dialog (the notice of a command not built)
// and no report view (the page shows the counts as nothing; the outputs
// still work).
struct MatchingHosts {
    // Shows the settings dialog for the help id; passes and seed in and
    // out. False when cancelled.
    bool (*RunAdvancedOptionsDialog)(HWND owner, int32_t helpId, int32_t& passes, int32_t& seed);
    // Creates the report view in the placeholder with the title; nil when
    // it cannot.
    HWND (*ShowDialogReport)(HWND placeholder, int32_t titleStringId);
    // Appends HTML to the report being built; loads it into the view.
    void (*AppendReportHtml)(WideView html);
    void (*LoadDialogReportView)(HWND view);
    void (*ResizeDialogReportView)(HWND view, HWND page);
    void (*DestroyDialogReportView)(HWND view);
    void (*PrintDialogReport)(HWND view);
    // The define-status dialog on the status variable's coding.
    bool (*RunDefineStatusDialog)(HWND owner, WideView variable, ValueCodingTable& coding);
    // The case-identification expression of the options.
    void (*GetCaseLabelExpression)(WideSpan expression);
};
void SetMatchingHosts(const MatchingHosts& hosts);
bool IsMatchingHostsFilled();
const MatchingHosts& MatchingHostsRecord();

// Runs the dialog on the settings and the state; the result is always 0.
// True once page 1 was left by Next (accepted or not), so the dispatcher
// records the command.
bool RunMatchingDialog(MatchingState& state, MatchingSettings& settings);

// The progress page's lines and bar; nothing while no page 2 is shown.
void ShowMatchingProgress(const MatchingState& state, int32_t pass, int32_t pairs, int32_t bestPass);

// Page 1's check: the expressions, a matching variable, the tolerances,
// the filter; on success the settings take the page's values.
bool AcceptMatchingVariablesPage(HWND page, MatchingSettings& settings);
