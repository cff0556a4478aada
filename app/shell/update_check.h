// The check for a newer version of the program: at start-up when it is
// due, and on demand from the automatic-update page of the Options dialog.
//
// The version source is the settings text "UpdateSource", an https://
// address answering with one decimal integer, the newest version in the
// form of ProgramVersionNumber; while it is empty no request is made. The
// answer is not trusted: it is asked over HTTPS only (the certificate and
// the host name checked, redirects only to HTTPS, connect and total time
// limits), an http:// source is refused without a request, at most 255
// bytes are read, and only one decimal integer of at most 32 bits with
// white space around it is a version.
//
// A newer version is offered in the what's-new dialog; OK there opens the
// version's page of the web site in the user's browser. Nothing is ever
// downloaded or run, so the check never asks the start-up to end.
//
// Settings values: "AutoUpdate" (check at start-up, default yes),
// "AutoUpdateDays" (days between checks, default 3), "UpdateDate" (day
// serial of the last check, 0 never). The ini switch AutoUpdateAllowed off
// turns every check off, also on demand.
#pragma once

#include <cstdint>

#include "platform/types.h"

inline constexpr WCHAR kUpdateSourceSetting[] = u"UpdateSource";
constexpr int32_t kWhatsNewHelpId = 606;
constexpr int32_t kDefaultUpdateDays = 3;

// One check. owner: the window messages belong to (none at start-up);
// interactive: asked by the user, so the due date and "AutoUpdate" do not
// count and every outcome is told. Always false: the start-up goes on.
bool RunAutomaticUpdateCheck(HWND owner, bool interactive);

// The what's-new dialog, modal with no owner: 1 when the user chose to see
// the new version, 0 otherwise. Its check box "do not check automatically"
// sets whether the checks go on.
int32_t RunWhatsNewDialog();

// Kind 1: the service could not be reached or gave no version; 2: no newer
// version.
void ShowUpdateMessage(HWND owner, int32_t kind);

// The answer of the version source as a version: one decimal integer of at
// most 32 bits, with nothing but white space around it. False for any
// other text.
bool ParseVersionAnswer(const char* answer, uint32_t length, int64_t& version);
