// Every id of the resource scripts, for the scripts themselves (the code
// includes the header of the subsystem whose ids it uses).
#pragma once

#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "lang/document_ids.h"
#include "lang/io_ids.h"
#include "lang/framework_ids.h"
#include "lang/graphs_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/reference_interval_ids.h"
#include "lang/anova_ids.h"
#include "lang/regression_ids.h"
#include "lang/roctables_ids.h"
#include "lang/statgraphs_ids.h"
#include "lang/comparisons_ids.h"
#include "lang/calculators_ids.h"
#include "lang/script_ids.h"
#include "lang/shell_ids.h"
