// The ids of the setup tools: the workstation configurator's dialog, its
// controls and the tools' icons, as lang/qvsetup.rc defines them.
#pragma once

// The tools' icons: the program's and the one the dialog shows.
#define IDI_SETUP_PROGRAM 200
#define IDI_SETUP_DIALOG 201

// The workstation configurator's dialog.
#define IDD_WORKSTATION_SETUP 100
#define IDC_SETUP_START_MENU 12
#define IDC_SETUP_DESKTOP 13
#define IDC_SETUP_SHORTCUTS 101
#define IDC_SETUP_REMOVE 104
#define IDC_SETUP_ICON 106
