/*
 * Defines a module initialiser with an empty body, so calling it changes nothing.
 */
#include "app/procedures/roctables/pending.h"

void InitMultiVariableTableModule() {}
