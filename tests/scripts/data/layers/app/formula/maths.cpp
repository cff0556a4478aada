#include "app/formula/maths.h"

#include "app/base/strings.h"  // a trailing comment is fine

double Checked(double value) { return value; }
