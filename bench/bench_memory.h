// The process's memory as the benchmarks report it: its resident set and
// the peak of it, in megabytes, read from /proc/self/status.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

inline double StatusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
    }
    return 0;
}

inline double ResidentMegabytes() { return StatusMegabytes("VmRSS:"); }
inline double PeakMegabytes() { return StatusMegabytes("VmHWM:"); }

// The peak starts again from the present set.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
