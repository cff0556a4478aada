// Window classes registered once, and right-to-left reading for the
// windows that show interface texts.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/registry.h"
#include "platform/user.h"

// True at once when the class exists for the instance; otherwise registers
// it with the icon and cursor of those ids from the shared resource library
// (icon 0: none; cursor 0: the standard arrow) and the menu of menu id (0:
// none), and answers whether that worked.
bool RegisterWindowClass(WideView className, HINSTANCE instance, uint32_t classStyle, int32_t iconId,
                         int32_t cursorId, int32_t menuId, WNDPROC procedure, HBRUSH background,
                         int32_t extraWindowBytes);

// The extended style with WS_EX_RTLREADING when the interface language is
// written from right to left.
uint32_t AddRtlReadingStyle(uint32_t extendedStyle);

// The versions read at start-up; 0 where they could not be read.
struct ModuleVersion {
    int32_t Major;
    int32_t Minor;
    int32_t Build;
};
extern ModuleVersion CommonControlsVersion;
extern int32_t BrowserMajorVersion;
// The browser draws on a canvas: its major version is 9 or more. Report
// code chooses canvas bars or image bars by it.
extern bool BrowserIsModern;

// Empties the combo box and adds the face of every outline (TrueType)
// family of the screen, each once, only fixed-pitch ones when asked;
// nothing for no combo box.
void FillFontNameCombo(HWND combo, bool fixedPitchOnly);
// Adds the text unless the box holds it already (in any case) or it begins
// with "@", the vertical variants of East Asian fonts.
void AddUniqueComboString(HWND combo, WideView text);
// Empties the combo box and adds 8 to 12, then 14 to 28 in steps of 2.
void FillFontSizeCombo(HWND combo);
// Some installed family has this face name, in any case.
bool FontFamilyExists(WideView faceName);

// The version a library answers through its "DllGetVersion" export; false
// and 0.0.0 when the library, the export or the answer is missing. A
// system library's name finds the layer's own module, never a file.
bool GetDllVersion(WideView libraryName, int32_t& major, int32_t& minor, int32_t& build);
// The common controls are of that version or later.
bool CommonControlsAtLeast(int32_t major, int32_t minor);
// The major version at the end of the ProgID's current version (its
// "CurVer" key under the machine's classes); false when there is none.
bool GetProgIdVersion(WideView progId, int32_t& version);
// The major version of the installed office suite, 0 when there is none.
int32_t GetOfficeVersion();

// The probes of the module initialiser, one by one.
void ReadCommonControlsVersion();
// The browser's major version from the machine's settings: "svcVersion",
// else "Version", the number before the first "."; 0 and not modern for a
// missing key or value, or a value that does not start with a number.
void ReadBrowserVersion();
// The same from another key (the system's key holds the layer's own
// browser, so other values are tried under a key of their own).
void ReadBrowserVersionFrom(HKEY root, WideView keyPath);
// Module initialiser: the common controls' version, then the browser's.
void InitWindowUtilitiesModule();
