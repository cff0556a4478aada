// Where the dialog manager finds templates and menus that are named by id:
// the resources of a module.
#pragma once

#include <cstddef>

#include "platform/user.h"

namespace qvplatform {

// The bytes of the dialog template `name` in the module; false (with the
// last error set) when the module has none.
bool FindDialogTemplate(HINSTANCE instance, LPCWSTR name, const void** data, size_t* size);

// The menu a template names; null (with the last error set) when there is
// none.
HMENU LoadDialogMenu(HINSTANCE instance, LPCWSTR name);

} // namespace qvplatform
