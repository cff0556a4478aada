// The distinct values an expression takes over the worksheet's rows, as
// the dialogs offer them: a number as its text with up to 9 decimals
// (trailing zeros removed), a text result as it is; empty results and
// failed rows are skipped. Rows are read in order from row 1 to the last
// used row, polling for Esc as long operations do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/base/bounded_strings.h"

// values holds the texts listed already on entry; each new value is
// appended until values holds `most` texts. ignoreCase: a value equal to a
// listed one but for case is not new. Answers false when Esc ended the
// gathering (values then holds what was found until then). An expression
// that does not compile gives nothing new.
bool GatherDistinctValues(WideView expression, size_t most, bool ignoreCase,
                          std::vector<std::u16string>& values);
