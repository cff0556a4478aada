// The readers that fill the work vectors from the worksheet: each walks the
// used rows, evaluates the compiled expressions of the user's variables,
// selection criteria and grouping variable row by row through the formula
// machine, keeps the accepted values with their worksheet rows and gives
// each accepted row the category of its grouping value.
//
// Every text is an expression of up to 263 characters; an empty one means
// the item is not used (an empty criterion accepts every row). A row is
// accepted when its criteria give exactly 1 and its variables numbers; a
// text result, an error or an excluded cell skips the row silently. A text
// that does not compile reads nothing: count and pass count 0, answer true,
// so the caller shows its page for no data.
//
// The answer is false when the user stopped the read (Esc), at once, with
// the counts telling how far it got; otherwise true, also when no row was
// accepted. At most 1,048,576 values are kept per read.
//
// After a read, elements 1..n of each target vector hold the values in row
// order, element 0 a copy of element 1 and, when n + 1 is below 1,048,576,
// element n + 1 a copy of element n; WorkRowNumbers 1..n the rows and,
// while grouping, WorkGroupBytes 1..n the first-appearance numbers of the
// categories. More groups than the limit: the read ends without groups
// (CountCategories 0) and says so once.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The group limits the callers pass; a negative limit means the table's
// own 127.
constexpr int32_t kNoGroupLimit = -1;
// The most values one read keeps.
constexpr int32_t kMaxReadValues = 1048576;

// Also reports the first accepted row whose value is 0 or below (-1 for
// none). The table is reset only when asked.
bool ReadVariableByGroups(WideView variable, WideView criterion, WideView grouping,
                          int32_t groupLimit, int32_t targetVector, int32_t& count,
                          int32_t& firstNonPositiveRow, int32_t& passCount, bool resetTable);
// x, y and, when its text is not empty, z; both criteria must hold. True
// without reading when x or y is empty.
bool ReadVariablePairByGroups(WideView x, WideView y, WideView z, WideView criterion1,
                              WideView criterion2, WideView grouping, int32_t groupLimit,
                              int32_t xVector, int32_t yVector, int32_t zVector, int32_t& count,
                              int32_t& passCount);
// a and b always, c and d when their vector numbers are not 0; every text
// is compiled whatever it holds.
bool ReadFourVariablesByGroups(WideView a, WideView b, WideView c, WideView d, WideView criterion,
                               WideView grouping, int32_t aVector, int32_t bVector, int32_t cVector,
                               int32_t dVector, int32_t& count, int32_t& passCount);
// The complete cases into the x and y vectors, and every row up to the
// last used one into the all-x and all-y vectors (a value that is not a
// number as the largest double), WorkIncludedFlags telling which rows were
// complete cases. End copies on the complete-case vectors only.
bool ReadVariablePairAllRows(WideView x, WideView y, WideView criterion, int32_t xVector,
                             int32_t yVector, int32_t allXVector, int32_t allYVector,
                             int32_t& count, int32_t& allCount, int32_t& passCount);
// The numeric cells of a block, column by column, brought up to date first;
// the block is clamped to the used area. False when more than 1,048,575
// values were met; a stop answers true and stays recorded in
// LongOperation.CancelRequested.
bool ReadCellBlockValues(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow,
                         int32_t targetVector, int32_t& count);
