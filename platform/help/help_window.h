// The layer's one help window: a top-level window with Back, Forward, Home
// and Print buttons over a web-browser control that shows help pages.
#pragma once

#include <string>

#include "platform/types.h"

namespace qvplatform::help {

// Shows the page (a file URL) in the help window, made and brought to the
// front when needed; `home` is the page the Home button shows. Answers the
// window, or null when the browser cannot be made.
HWND ShowHelpPage(const std::string& url, const std::string& home);
void CloseHelpWindow();

// The checks of where help may go, from the help topics' module.
bool IsHelpPage(const std::string& url);

} // namespace qvplatform::help
