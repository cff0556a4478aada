/*
 * Holds the compiler's last error, starting with number 0: no error.
 */
#include "app/formula/compile_error.h"

CompileErrorState CompileError{0, 0};
