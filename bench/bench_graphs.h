// What the graph drawing benchmarks share: GDI+ started for the time a
// benchmark runs, with the graph formatting at its defaults.
#pragma once

#include "app/graphs/colour_schemes.h"
#include "platform/gdiplus.h"

namespace bench_graphs {

struct Session {
    ULONG_PTR token = 0;
    Session()
    {
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token, &input, nullptr);
        ResetGraphFormattingDefaults();
    }
    ~Session() { GdiplusShutdown(token); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

} // namespace bench_graphs
