#include "app/matrix/matrix.h"
