// Templates and menus by id. Modules carry no resources yet, so every look-up
// fails as it does for a module that lacks the resource.
#include "platform/user/dialog_resource.h"

#include "platform/core/last_error.h"

namespace qvplatform {

bool FindDialogTemplate(HINSTANCE, LPCWSTR, const void** data, size_t* size)
{
    if (data) *data = nullptr;
    if (size) *size = 0;
    return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, false);
}

HMENU LoadDialogMenu(HINSTANCE, LPCWSTR)
{
    return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, HMENU{nullptr});
}

} // namespace qvplatform
