/*
 * Gathers a command's standard output through a pipe, up to 512 bytes at a time, until fread
 * answers 0.
 */
#include "common/command_output.h"

#include <cstdio>

namespace qvtest {

std::string CommandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

} // namespace qvtest
