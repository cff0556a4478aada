// Context help: a help "file" is the help folder, and a topic is a page of
// it. HtmlHelpW's file argument is the folder, optionally followed by "::/"
// and the topic's file name ("/opt/quorvel/help/en::/print_setup.htm");
// the page is shown in the layer's one help window (Back, Forward, Home,
// Print) through the web-browser control, whose link rule treats help pages
// as the program's own pages: web links go to the desktop's browser, other
// files and schemes are not opened. A topic that is not a plain file name
// of that folder (with "..", "/", "\" or a scheme, or a link out of the
// folder) or that does not exist is a missing topic: the window shows a
// page that names it.
#pragma once

#include "platform/core.h"

#define HH_DISPLAY_TOPIC 0x0000
#define HH_CLOSE_ALL 0x0012
#define HH_INITIALIZE 0x001C
#define HH_UNINITIALIZE 0x001D

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_FINDER 0x000B

// The help window's buttons (WM_COMMAND ids).
#define QV_HELP_BACK 0x0E01
#define QV_HELP_FORWARD 0x0E02
#define QV_HELP_HOME 0x0E03
#define QV_HELP_PRINT 0x0E04

QV_EXTERN_C_BEGIN

// HH_DISPLAY_TOPIC: shows the topic (`data` may name it instead, as a
// UTF-16 text, when `file` has no "::/"), and answers the help window.
// HH_INITIALIZE: *(DWORD*)data becomes the cookie that HH_UNINITIALIZE
// takes; HH_UNINITIALIZE and HH_CLOSE_ALL close the help window. Other
// commands are not offered: null with ERROR_NOT_SUPPORTED.
QVPLATFORM_API HWND WINAPI HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);
// There are no old-style help files: HELP_QUIT answers TRUE (there is
// nothing to close); every other command FALSE with ERROR_NOT_SUPPORTED.
QVPLATFORM_API BOOL WINAPI WinHelpW(HWND caller, LPCWSTR file, UINT command, ULONG_PTR data);

// Where the program asks for it, topics open in the desktop's browser
// (through the shell's opener) instead of the help window; missing topics
// too, as their page.
QVPLATFORM_API void QvShowHelpOnDesktop(BOOL desktop);

// For tests: the topics shown so far, in order. Answers QV_HELP_SHOWN or
// QV_HELP_MISSING for entry `index` and writes the topic as asked for (the
// text after "::/") into `topic` (size units); 0 past the last entry.
#define QV_HELP_SHOWN 1
#define QV_HELP_MISSING 2
QVPLATFORM_API int QvHelpTopicEntry(UINT index, LPWSTR topic, int size);

QV_EXTERN_C_END
