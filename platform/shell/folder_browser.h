// The folder browser's seam to a display host: the host shows the desktop's
// folder chooser in front of the layer's hidden dialog, which still hears
// the program's callback and checks the choice.
#pragma once

#include <string>

#include "platform/user.h"

namespace qvplatform {

struct FolderChooserRequest {
    HWND owner = nullptr;
    std::u16string title;
    std::string folder; // in: where it starts (Linux path); out: the chosen one
};

// True with `folder` set when the user chose one, false when they cancelled.
using FolderChooser = bool (*)(FolderChooserRequest& request);
void SetFolderChooser(FolderChooser chooser);

} // namespace qvplatform
