// The Office library as a built-in module of the layer: which names load it
// and which entry points GetProcAddress finds in it.
#pragma once

#include <string>

#include "platform/core.h"
#include "platform/core/text.h"

namespace qvplatform::office {

inline constexpr char16_t kModuleName[] = u"qvbridge64.dll";

// The name, bare or in the program folder, with or without ".dll", in any
// case. A copy elsewhere is not ours and is not loaded as this module.
bool IsOfficeModuleName(WStringView name);

// The entry point of that name, or null. Exact case, as the system's loader
// compares export names.
FARPROC FindEntryPoint(const char* name);

// The fault QvFailOfficeModuleLoad armed for the next load, cleared here.
enum class LoadFault { None, Fail, MissingExport };
LoadFault TakeLoadFault(std::string& missingExport);

} // namespace qvplatform::office
