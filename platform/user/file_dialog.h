// The file dialog's seam to a display host: the host shows the desktop's
// own chooser in place of the layer's dialog, which stays hidden behind it
// and still does the checks, the program's hook and the answer.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/user.h"

namespace qvplatform {

struct FileChooserRequest {
    HWND owner = nullptr;
    HWND dialog = nullptr; // the layer's hidden dialog behind the chooser
    bool save = false;
    std::u16string title;
    // Description and patterns ("*.txt;*.csv") of each filter, in order.
    std::vector<std::pair<std::u16string, std::u16string>> filters;
    DWORD filterIndex = 0; // 1-based; in: shown first, out: the one chosen
    std::string folder;    // Linux path; empty: the current folder
    std::u16string name;   // proposed file name
    bool overwritePrompt = false;
    // The program's options button (empty: none), and what pressing it
    // does; what the program asks when the shown filter changes.
    std::u16string optionsLabel;
    std::function<void()> pressOptions;
    std::function<void(DWORD)> filterChanged;
    std::string chosen; // out: the chosen path (Linux path)
};

// Shows the request; true with `chosen` and `filterIndex` set when the user
// chose a file, false when they cancelled.
using FileChooser = bool (*)(FileChooserRequest& request);
void SetFileChooser(FileChooser chooser);

// What CommDlgExtendedError answers, for the layer's other common dialogs.
void SetCommonDialogError(DWORD error);

} // namespace qvplatform
