#include "support/themes.h"

QV_EXTERN_C INT InitMyThemeModule(void)
{
    // No visual-styles entry points are bound yet: callers take their
    // unthemed drawing paths.
    return 0;
}
