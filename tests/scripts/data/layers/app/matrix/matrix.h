/*
 * Holds the row and column counts of a matrix; there is no storage for elements.
 */
#pragma once
#include "app/formula/maths.h"
struct Matrix { int Rows; int Columns; };
