// The ids of the ROC curves, tables and reliability tests: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

// The multi-variable tables: the names of their saved items and the
// message for a saved block that cannot be read.
#define IDS_CORRELATION_TABLE_ITEM 2801
#define IDS_SUMMARY_TABLE_ITEM 2895
#define IDS_MULTIPLE_FREQUENCY_TABLES_ITEM 21364
#define IDS_MULTI_VARIABLE_TABLE_DAMAGED 22480
