#include "app/graphs/shared_routines.h"

#include "app/graphs/graph_record.h"
