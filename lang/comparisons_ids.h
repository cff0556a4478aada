// The ids of the meta-analysis, comparison tables and nonlinear regression: its interface texts,
// dialog templates and controls, menus and commands, as the resource
// scripts under lang/ define them and the code loads them by number.
#pragma once
