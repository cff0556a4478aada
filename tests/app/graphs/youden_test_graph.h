// A Youden plot window for the tests of graph printing: the test graph,
// with a parameter record that begins as the Youden plot procedure's does
// (the number of plots, the current position, the case id of each plot)
// and a paint that writes which plot it drew, so that a printed page can
// be told from another, and counts the pages it drew for a printer.
#pragma once

#include <cstdint>
#include <vector>

#include "app/graphs/graph_print.h"

struct TestYoudenParameters {
    YoudenPlotRecord youden;
    std::vector<int32_t> caseIds;
    // The position of each printed rendering, in order.
    std::vector<int32_t> printedPositions;
};

// A new Youden plot window (graph type 260) holding one plot per case id.
HWND OpenTestYoudenGraph(const std::vector<int32_t>& caseIds, TestYoudenParameters*& parameters);
