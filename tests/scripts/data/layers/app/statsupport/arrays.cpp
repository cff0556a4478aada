#include "app/statsupport/arrays.h"

#include "app/base/strings.h"
