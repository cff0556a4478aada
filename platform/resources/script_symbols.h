// The style, key and command names a resource script may use without
// defining them, as the system's headers give them.
#pragma once

#include <cstdint>
#include <string_view>

namespace qvplatform::resources {

// False when `name` is no built-in symbol.
bool FindBuiltInSymbol(std::string_view name, int64_t& value);

} // namespace qvplatform::resources
