// The main window of the program: an MDI frame whose client area holds the
// toolbars, the status bar, the docked pane, the navigator panel and the
// MDI client with the document windows. It lays them out, runs the
// recovery and key-indicator timers, answers the end of the session and
// the registered messages of other programs, switches full screen and
// closes the program.
#pragma once

#include <cstdint>

#include "app/document/command_states.h"
#include "lang/shell_ids.h"
#include "platform/types.h"

// Null until the frame window is created.
extern HWND MainWindow;
extern HWND MdiClientWindow;

// The messages between the frame and its document windows.
constexpr UINT kChildCommandMessage = 32770;    // wParam: command id; 2000 refreshes states
constexpr UINT kDocumentChangedMessage = 32771;
constexpr UINT kChildActivatedMessage = 32773;  // wParam: activated; lParam: the child
constexpr UINT kEditFamilyMessage = 32781;
constexpr UINT kSettingsChangedMessage = 32786;
constexpr UINT kChildHelpMessage = 32787;       // answer 1: the child showed its help
constexpr UINT kMenuHighlightMessage = 32795;
constexpr UINT kChildStateCommandMessage = 32806;
constexpr UINT kForwardedMessage = 32810;
constexpr UINT kCommitEditMessage = 32817;
constexpr UINT kFrameResizedMessage = 32827;
constexpr UINT kOptionsChangedMessage = 32844;
constexpr WPARAM kRefreshStatesRequest = 2000;
// Posted to itself by a frame that agreed to an installer's close request:
// a window destroyed inside the request could not answer it.
constexpr UINT kDestroyFrameMessage = 32853;

// The window kinds that children answer to kWindowKindMessage and the
// messages of the command states are those of app/document/command_states.h.

constexpr UINT_PTR kRecoveryTimerId = 1;
constexpr UINT_PTR kIndicatorTimerId = 5;
constexpr UINT kIndicatorInterval = 5000;

// The answer to an installer's close request when the program closed; its
// negative is a refusal.
constexpr LRESULT kCloseAcknowledgement = 0x51564331; // "QVC1"

// Interface strings of the save question.
constexpr uint32_t kClosingQuestionString = IDS_ASKED_TO_CLOSE;
constexpr uint32_t kSaveUntitledString = IDS_SAVE_NEW_DOCUMENT_QUESTION;
constexpr uint32_t kSaveNamedString = IDS_SAVE_CHANGES_TO_QUESTION;
constexpr uint32_t kSaveQuestionCapacity = 528;

// The window style saved on entering full screen, and the style used there.
constexpr uint32_t kFullScreenStyle = 0x04000000L | 0x02000000L | 0x00080000L | 0x00020000L;

LRESULT CALLBACK FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// True when the program closed; false when the user kept the document.
bool CloseMainWindow(bool fromCloseRequest, bool keepSettings);
// True when the caller may go on: saved, discarded or nothing to save.
bool QuerySaveDocument(bool closing);
LRESULT QueryEndSession();
void StartRecoveryTimer(HWND window);
void RunOptionsCommand(HWND window);
// False when the system has no restart service (the copy is then not
// written).
bool RegisterForRestart();
void SetFullScreenMode(bool restore);
void LayoutFramePanes(HWND frame, bool create);
void ShowContextHelp();
// The timer ids of the frame (0: not running).
UINT_PTR RecoveryTimerRunning();
UINT_PTR IndicatorTimerRunning();
