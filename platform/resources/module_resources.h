// The resources of a loaded bundle module, for the layer's loaders.
#pragma once

#include <string>
#include <vector>

#include "platform/resources/bundle_format.h"
#include "platform/types.h"

namespace qvplatform::resources {

// True when the file starts like a resource bundle.
bool IsBundleFile(const std::string& path);
bool ReadBundleFile(const std::string& path, std::vector<BundleEntry>& entries);

// The entries of a bundle module, or null for any other module. They stay
// in place until the module is freed.
const std::vector<BundleEntry>* ModuleResources(HMODULE module);

// The entry of that type and name: the language asked for, else the
// neutral one, else the first. Null when there is none.
const BundleEntry* FindEntry(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);

} // namespace qvplatform::resources
