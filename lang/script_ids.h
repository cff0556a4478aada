// The ids of the script language: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

// The "clear" entry of the console's pane menu.
#define ID_SCRIPT_CONSOLE_CLEAR 2081

// The column headings of the script file list and the workspace list.
#define IDS_SCRIPT_NAME_COLUMN 20630
#define IDS_SCRIPT_VALUE_COLUMN 20633

// The entries of the panes' menus.
#define IDS_SCRIPT_MENU_CLOSE_ALL 27001
#define IDS_SCRIPT_MENU_CLEAR 27002
#define IDS_SCRIPT_MENU_OPEN 27003
#define IDS_SCRIPT_MENU_DELETE 27004

// The question before deleting script files, and what went wrong.
#define IDS_SCRIPT_DELETE_QUESTION 27005
#define IDS_SCRIPT_DELETE_SEVERAL_QUESTION 27007
#define IDS_SCRIPT_NOT_DELETED 27008
#define IDS_SCRIPT_NOT_READ 27009
#define IDS_SCRIPT_NOT_SAVED 27010
#define IDS_SCRIPT_PATH_TOO_LONG 27011
#define IDS_SCRIPT_WINDOW_TITLE 27012
#define IDS_SCRIPT_TRUST_QUESTION 29620
