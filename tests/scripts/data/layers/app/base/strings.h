/*
 * Declares the length function for zero-terminated text used by the formula code.
 */
#pragma once
int Length(const char* text);
