/*
 * Provides one initialisation function whose body is empty.
 */
#include "app/procedures/roc/pending.h"

void InitMultiVariableTableModule() {}
