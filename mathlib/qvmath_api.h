// The visibility of the numeric library's exports: plain C names, visible
// from the shared library; everything else stays hidden.
#pragma once

#define QVMATH_API extern "C" __attribute__((visibility("default")))
