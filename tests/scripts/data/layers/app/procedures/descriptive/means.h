/*
 * Declares Mean; a non-zero count requires at least one readable value.
 */
#pragma once
double Mean(const double* values, int count);
