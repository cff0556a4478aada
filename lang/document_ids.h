// The ids of the document, its file, variables, filters and notes: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

// The frame's caption: between the program title and the document's name,
// the name of the unnamed document, and the marks of a document taken
// from a recovery copy.
#define IDS_CAPTION_SEPARATOR 50
#define IDS_CAPTION_RECOVERED 29211
#define IDS_CAPTION_RECOVERED_DATA 29212

// The start-up recovery dialog: the list's column headers, the row of a
// copy of an unnamed document, the list and the Delete button.
#define IDD_RECOVERY 3209
#define IDS_RECOVERY_DATE_COLUMN 20346
#define IDS_RECOVERY_FILE_COLUMN 20347
#define IDS_RECOVERY_FOLDER_COLUMN 20348
#define IDS_RECOVERY_UNNAMED_FILE 29213
#define IDC_RECOVERY_LIST 8551
#define IDC_RECOVERY_DELETE 8561
#define IDC_RECOVERY_HELP 3
#define IDS_MESSAGE_2955 2955

// The data selection's block copy.
#define IDS_BLOCK_FILE_DAMAGED 29101

// The document file.
#define IDS_RECOVERY_COPY_FAILED 29111
#define IDS_SAVED_ANALYSES_NOT_CONVERTED 29121

// The notes of a document.
#define IDS_NEW_NOTE_NAME 2616
#define IDS_OLD_NOTE_NAME 2617

// The properties of one variable or filter: the name, the label, the
// editor's button, the value-label grid with its buttons and headings.
#define IDD_VARIABLE_PROPERTIES 3206
#define IDD_FILTER_PROPERTIES 3207
#define IDC_PROPERTIES_NAME 8549
#define IDC_PROPERTIES_LABEL 8550
#define IDC_PROPERTIES_EDITOR 7311
#define IDC_PROPERTIES_GRID 8551
#define IDC_PROPERTIES_DELETE 8552
#define IDC_PROPERTIES_FILL 8553
#define IDC_PROPERTIES_UP 8554
#define IDC_PROPERTIES_DOWN 8555
#define IDC_PROPERTIES_HELP 3
#define IDS_VALUE_COLUMN 20339
#define IDS_VALUE_LABEL_COLUMN 20340

// The list of the variables or of the filters.
#define IDD_VARIABLES_LIST 3051
#define IDC_LIST_HEADING 7123
#define IDC_LIST_ITEMS 7124
#define IDC_LIST_NEW 7189
#define IDC_LIST_EDIT 7164
#define IDC_LIST_DELETE 7125
#define IDC_LIST_DELETE_ALL 7126
#define IDC_LIST_TAKE_HEADERS 7127
#define IDC_LIST_HELP 3
#define IDS_VARIABLES_LIST_TITLE 24
#define IDS_FILTERS_LIST_TITLE 25

// Which codes of a variable mean its positive and its negative state: the
// name, five boxes for each state, and the balloons of a state without a
// code and of a seventh code of one type.
#define IDD_DEFINE_STATUS 3233
#define IDC_STATUS_NAME 8549
#define IDC_STATUS_POSITIVE_FIRST 7000
#define IDC_STATUS_POSITIVE_LAST 7004
#define IDC_STATUS_NEGATIVE_FIRST 7168
#define IDC_STATUS_NEGATIVE_LAST 7172
#define IDC_STATUS_HELP 3
#define IDS_STATUS_CODE_MISSING 2975
#define IDS_STATUS_TOO_MANY_CODES 29220
#define IDD_EXPRESSION_PROBLEM 3079
#define IDC_EXPRESSION_PROBLEM_TEXT 7000
#define IDC_EXPRESSION_PROBLEM_PROMPT 7001
#define IDC_EXPRESSION_PROBLEM_ABOUT 7002
#define IDC_EXPRESSION_PROBLEM_EDITOR 7003
#define IDC_EXPRESSION_PROBLEM_ERROR 7004
#define IDC_EXPRESSION_PROBLEM_HELP 3
#define IDS_PROBLEM_VARIABLE_PROMPT 925
#define IDS_PROBLEM_FILTER_PROMPT 926
#define IDS_PROBLEM_VARIABLE_EDITOR 927
#define IDS_PROBLEM_FILTER_EDITOR 928
#define IDS_PROBLEM_ABOUT_VARIABLES 929
#define IDS_PROBLEM_ABOUT_FILTERS 930

// The variables and filters lists: titles composed from labels
#define IDS_TITLE_FILTER_JOIN 29
#define IDS_TITLE_LOG_SUFFIX 93
#define IDD_VARIABLE_EDITOR 3152
#define IDD_FILTER_EDITOR 3208
#define IDD_PLOT_EDITOR 3230
#define IDC_EDITOR_EXPRESSION 7184
#define IDC_EDITOR_VARIABLES 7165
#define IDC_EDITOR_FUNCTIONS 7166
#define IDC_EDITOR_CATEGORIES 7195
#define IDC_EDITOR_DESCRIPTION 7196
#define IDC_EDITOR_VALUES 8622
#define IDC_EDITOR_DIGIT_0 7167
#define IDC_EDITOR_DIGIT_9 7176
#define IDC_EDITOR_DECIMAL 7177
#define IDC_EDITOR_PLUS 7178
#define IDC_EDITOR_MINUS 7179
#define IDC_EDITOR_DIVIDE 7180
#define IDC_EDITOR_TIMES 7181
#define IDC_EDITOR_OPEN 7182
#define IDC_EDITOR_CLOSE 7183
#define IDC_EDITOR_LEFT 7185
#define IDC_EDITOR_RIGHT 7186
#define IDC_EDITOR_DELETE 7187
#define IDC_EDITOR_EQUAL 7189
#define IDC_EDITOR_LESS 7190
#define IDC_EDITOR_GREATER 7191
#define IDC_EDITOR_LESS_EQUAL 7192
#define IDC_EDITOR_GREATER_EQUAL 7193
#define IDC_EDITOR_NOT_EQUAL 7194
#define IDC_EDITOR_HELP 3
#define IDC_EDITOR_VARIABLES_LABEL 32004
#define IDC_EDITOR_FUNCTIONS_LABEL 32005
#define IDC_EDITOR_VALUES_LABEL 32006

// Function categories (4000 is every function) and the function help
// strings, one per function.
#define IDS_FUNCTION_CATEGORY_FIRST 4000
#define IDS_FUNCTION_CATEGORY_LAST 4099
#define IDS_FUNCTION_HELP_FIRST 4100
