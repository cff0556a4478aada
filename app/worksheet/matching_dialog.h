// The matching tool's dialog: one modal frame that shows three pages in
// turn, page 1 the variables and settings, page 2 the passes with their
// progress, page 3 the result with the two outputs. Leaving a page asks it
// first (PageQueryMessage, answered through the dialog result, 1 meaning
// it may be left) and destroys it.
#pragma once

#include "app/worksheet/case_control_matching.h"
#include "platform/types.h"

#include <cstdint>

// Sent by the frame to the current page before it leaves it.
constexpr UINT kPageQueryMessage = 32849;
// The timer with which page 2 starts the run once it is shown.
constexpr UINT_PTR kMatchingStartTimer = 8;
// The progress bar takes a 16-bit upper bound.
constexpr int32_t kLargestProgressRange = 65535;

// Help ids: the dialog, the advanced settings.
constexpr int32_t kMatchingHelpId = 830;
constexpr int32_t kMatchingSettingsHelpId = 831;
// The dialog framework's request that a page save its report, and its
// request that a page fit its view.
constexpr UINT kDialogSaveRequest = 32792;
constexpr UINT kDialogFitViewMessage = 32827;

// What the tool takes from the document, the frame and the procedure
// framework above the worksheet, lent at start-up. Unset entries: no
// advanced settings dialog (the notice of a command not built, the stored
// passes and seed apply), no define-status dialog (the same notice), no
// file name (the offered name is "_matched.qv1"), no save dialog (nothing
// is saved).
struct MatchingHosts
{
    // The settings dialog for the help id with passes and seed in the two
    // procedure-option fields; false when cancelled.
    bool (*RunAdvancedOptionsDialog)(HWND owner, int32_t helpId, int32_t& passes, int32_t& seed);
    // The define-status dialog on the status variable's coding.
    bool (*RunDefineStatusDialog)(HWND owner, WideView variable, ValueCodingTable& coding);
    // The status variable's codes from its entry of the variables list
    // (empty for an expression that is not a listed variable, which then
    // codes 1 case and 0 control). Unset: the coding stays.
    void (*GetStatusCoding)(WideView variable, ValueCodingTable& coding);
    // The document's file path; empty when it has none.
    WideView (*DocumentFileName)();
    // The save dialog of the own data file, starting in the data-file
    // folder; path holds the offered name and, after OK, the chosen path.
    bool (*AskMatchedFilePath)(HWND owner, WideSpan path);
};
void SetMatchingHosts(const MatchingHosts& hosts);
bool IsMatchingHostsFilled();
const MatchingHosts& MatchingHostsRecord();

// Runs the dialog on the settings and the state; the result is always 0.
// True once page 1 was left by Next (accepted or not), so the dispatcher
// records the command.
bool RunMatchingDialog(MatchingState& state, MatchingSettings& settings);

// The progress page's lines and bar; nothing while no page 2 is shown.
void ShowMatchingProgress(const MatchingState& state, int32_t pass, int32_t pairs,
                          int32_t bestPass);

// Page 1's check: the expressions, a matching variable, the tolerances,
// the filter; on success the settings take the page's values.
bool AcceptMatchingVariablesPage(HWND page, MatchingSettings& settings);
