// The core of tests/tools/procedure-driver: one script run on one document
// by the headless program, as a user runs it from the script window, with
// everything the run showed written into a folder:
//
//   console.txt   what the script wrote on the console (UTF-8)
//   page-NNN.html every report page the run showed, in order
//   graph-NNN.png every graph window the run opened
//   messages.txt  each message box, with the button that answered it
//
// The document is opened as the program opens a file (.qv1 through the
// document file, any other type through its reader, the text import's
// dialogs taking their defaults and every column) and stays untrusted, as
// every opened file is, unless trustDocument gives the user's yes to the
// question about its scripts. A script still running after the time budget
// gets the fake user's Esc.
#pragma once

#include <string>

#include "tests/app/procedures/harness/procedure_harness.h"

namespace procedure_harness {

struct DriverRequest {
    std::string document;
    std::string script;
    std::string out;
    bool trustDocument = false;
    double timeBudgetSeconds = 60.0;
    // On the display host: each results window pictured as page-NNN.png
    // once its browser has drawn the page (the time budget is not kept).
    bool pictures = false;
};

// Exit statuses.
constexpr int kDriverRanToEnd = 0;
constexpr int kDriverStopped = 1;
constexpr int kDriverCannotRead = 2;

// Runs the request on the started harness; the status, and for status 2
// the one line that says why.
int RunProcedureDriver(Harness& harness, const DriverRequest& request, std::string& why);

// The script file's text: UTF-8 without a byte-order mark (one is
// dropped); false when it cannot be read.
bool ReadScriptFile(const std::string& path, std::u16string& text);

} // namespace procedure_harness
