/*
 * Declares Checked, which hands its argument back unchanged, so NaN and infinities pass through.
 */
#pragma once
double Checked(double value);
