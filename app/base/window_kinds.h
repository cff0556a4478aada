// The question every document window answers with its kind, and the kinds,
// so that the windows low in the program (the data window among them) and
// the frame that asks them share one list.
#pragma once

#include "platform/types.h"

#include <cstdint>

constexpr UINT kWindowKindMessage = 32788;

constexpr int32_t kNoWindowKind = 0;
constexpr int32_t kEntryBarKind = 2;
constexpr int32_t kDataWindowKind = 3;
constexpr int32_t kGraphWindowKind = 4;
constexpr int32_t kResultsWindowKind = 7;
constexpr int32_t kRichTextWindowKind = 9;
constexpr int32_t kCalculatorWindowKind = 10;
// The two panels of the navigator of saved analyses.
constexpr int32_t kNavigatorPanelKind = 11;
constexpr int32_t kNavigatorTreeKind = 12;
constexpr int32_t kScriptWindowKind = 15;
