// The ids of the readers and writers of foreign files: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

#define IDS_MESSAGE_939 939
#define IDS_MESSAGE_2962 2962

// Messages of files and pictures.
#define IDS_FILE_TEXTS_NOT_READ 9001

// Further messages and the titles of the input-validation alerts.
#define IDS_MESSAGE_20230 20230
#define IDS_MESSAGE_20231 20231
#define IDS_MESSAGE_20232 20232

// The import frame: the column choice, the text file type and the
// messages of an import that cannot run
#define IDD_IMPORT_VARIABLES 3004
#define IDC_IMPORT_VARIABLES_LIST 7046
#define IDC_IMPORT_SELECT_ALL 7047
#define IDC_IMPORT_SELECT_NONE 7048
#define IDS_IMPORT_TOO_MANY_COLUMNS 945
#define IDS_IMPORT_SERVICE_MISSING 21390

// A column the first line of a text file leaves unnamed: this text and
// the column's number.
#define IDS_GENERATED_COLUMN_NAME 112

// How many cells of a SYLK export lost characters.
#define IDS_SYLK_CELLS_LOST_CHARACTERS 20696

// What real files from other programs asked of the readers.
#define IDS_DIF_TEXT_NOT_CLOSED 20697

// The label a value the file declares missing gets when it has none.
#define IDS_SPSS_MISSING_VALUE_LABEL 20698

// The dialog in which the user picks the sheet of a workbook to read.
#define IDD_SELECT_WORKSHEET 3054
#define IDC_WORKSHEET_LIST 7046
#define IDS_LOTUS_SHEET_TOO_LARGE 20871

// One "%d" for the number of cells.
#define IDS_LOTUS_CHARACTERS_LOST 20872
#define IDS_ODS_NOT_SPREADSHEET 21323
