// Visual styles: the theme entry points bound at run time.
#pragma once

#include "support/exports.h"

QV_EXTERN_C_BEGIN

// Binds the visual-styles entry points again; 1 when they are available,
// 0 when the system offers none (callers then draw without styles).
QVSUPPORT_API INT InitMyThemeModule(void);

QV_EXTERN_C_END
