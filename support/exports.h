// Marks the functions that libqvsupport64.so exports; everything else in the
// library is hidden.
#pragma once

#include "platform/types.h"

#if defined(__GNUC__)
#define QVSUPPORT_API __attribute__((visibility("default")))
#else
#define QVSUPPORT_API
#endif
