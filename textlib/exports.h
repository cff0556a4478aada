// Marks the functions that libqvtext64.so exports; everything else in the
// library is hidden.
#pragma once

#include "platform/types.h"

#if defined(__GNUC__)
#define QVTEXT_API __attribute__((visibility("default")))
#else
#define QVTEXT_API
#endif
