// Locale state shared by the layer's modules.
#pragma once

#include <cstdint>

namespace qvplatform {

// Changes whenever the locale values that GetLocaleInfoW answers may have
// changed, so that modules can keep what they derived from them.
uint64_t LocaleGeneration();

} // namespace qvplatform
