// Ids of the interface texts, dialog templates, menus and accelerators that
// the resource scripts under lang/ define and the program loads by number.
#pragma once

// Strings of the English interface library.
#define IDS_APP_TITLE 1
#define IDS_READY 2
#define IDS_FILE_NOT_FOUND 3

// Strings of the shared library.
#define IDS_SHARED_VERSION 1

// Cursors and icons of the shared library: the data grid's cursors, the
// data window's icon and the small icon of the print-cancel box.
#define IDCUR_GRID_CELL 6002
#define IDCUR_GRID_COLUMN_SIZE 6003
#define IDCUR_GRID_COLUMN_SELECT 6004
#define IDCUR_GRID_ROW_SELECT 6005
#define IDI_DATA_WINDOW 6103
#define IDI_PRINT_CANCEL 6121

// Menus and accelerators of the main window.
#define IDM_MAIN_MENU 100
#define IDA_MAIN 101
#define ID_FILE_OPEN 40001
#define ID_FILE_SAVE 40002
#define ID_FILE_EXIT 40003
#define ID_HELP_ABOUT 40010

// The About dialog.
#define IDD_ABOUT 200
#define IDC_ABOUT_TEXT 1001
