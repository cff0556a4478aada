// What a command prints, for tests that read their results back with
// outside tools (pdfinfo, pdftotext, xmllint).
#pragma once

#include <string>

namespace qvtest {

// Runs a command through the shell and answers all it wrote to its
// standard output; empty when it could not be started.
std::string CommandOutput(const std::string& command);

} // namespace qvtest
