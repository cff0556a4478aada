/*
 * Declares Compile, whose result is a status: 0 for non-null text, 1 for null.
 */
#pragma once
#include "app/matrix/matrix.h"
int Compile(const char* text);
