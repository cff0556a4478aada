// The ids of the regression and survival models: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once

// Kaplan-Meier survival analysis.
#define IDS_KAPLAN_MEIER_TITLE 329
#define IDS_KAPLAN_MEIER_GROUPS_LIMIT 2782
