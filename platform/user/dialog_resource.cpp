// Templates and menus of dialogs by id, from the module's resources.
#include "platform/user/dialog_resource.h"

#include "platform/core/last_error.h"
#include "platform/menu.h"
#include "platform/resources.h"

namespace qvplatform {

// Looks up dialog templates and menus in a module's resources, giving out a pointer to the
// template's resource data rather than a copy, with the outputs cleared first so that a failure
// leaves null and zero.
bool FindDialogTemplate(HINSTANCE instance, LPCWSTR name, const void** data, size_t* size)
{
    if (data) *data = nullptr;
    if (size) *size = 0;
    HRSRC found = FindResourceW(instance, name, RT_DIALOG);
    if (!found) return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, false);
    HGLOBAL loaded = LoadResource(instance, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    // A resource that is found but cannot be loaded gets its own error code.
    if (!bytes) return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, false);
    if (data) *data = bytes;
    if (size) *size = SizeofResource(instance, found);
    return true;
}

HMENU LoadDialogMenu(HINSTANCE instance, LPCWSTR name)
{
    return LoadMenuW(instance, name);
}

} // namespace qvplatform
