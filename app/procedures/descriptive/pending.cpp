#include "app/procedures/descriptive/pending.h"
