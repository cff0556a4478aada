/*
 * Counts the bytes before the terminating zero, narrowed to int; text must not be null.
 */
#include "app/base/strings.h"

#include <cstring>

int Length(const char* text) { return static_cast<int>(std::strlen(text)); }
