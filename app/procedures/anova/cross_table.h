// The cross table of every frequency-table report: the counts with their
// row and column totals and each total's share of all cases; for the
// chi-squared and Fisher reports each cell also holds its share of its
// table row, of its table column and of all cases in a hidden span, which
// the page's check box shows and hides together with their legend.
//
// With two variables the table's columns are the row categories of the
// count table and its rows the column categories; with one variable there
// is one table row per category. The spans are numbered in writing order:
// perc0 is the legend, perc1, perc2, ... the cells row by row.
#pragma once

#include <cstdint>

#include "app/procedures/anova/frequency_tables.h"

// The table of the running record: tableRows rows of the list's categories
// (the column categories with two variables, the row categories with one),
// tableColumns columns of the row categories.
void WriteCrossTable(frequency_tables::CategoryEntry* const* list, int32_t capacity, int32_t tableRows,
                     int32_t tableColumns);
// One heading cell: a column heading, or a row heading (with the solid
// bottom border on the last table row); spanThree makes it three columns
// wide.
void WriteCategoryHeaderCell(const frequency_tables::CategoryEntry* category, bool lastRow, bool columnHeading,
                             bool spanThree);
