/*
 * Defines an initializer with an empty body, so calling it changes nothing.
 */
#include "app/io/pending.h"

void InitImportVariablesDialog() {}
