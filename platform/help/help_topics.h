// What the rest of the layer asks of the help topics: the folder whose
// pages are the program's own pages for the browser's link rule.
#pragma once

#include <string>

namespace qvplatform::help {

// The real path of the help folder last asked for; empty before any.
std::string HelpFolder();

} // namespace qvplatform::help
