// The computation of logistic and probit regression: the data read, the
// decision whether a model can be fitted, the full model, the variable
// selection (enter, forward, backward, stepwise on the Wald P values), the
// per-case predicted probabilities and residuals with the report links'
// file, the classification table, the area under the ROC curve and the
// goodness-of-fit summaries. The report and the graph only read the
// record.
//
// Work vectors written (cases from 1): 28 the predicted probability and 29
// the residual of every case; 1 the predicted probabilities of the
// outcome-1 cases, 2 those of the outcome-0 cases.
#pragma once

#include "app/procedures/regression/logistic_parameters.h"

// False when nothing more is to be shown: a stop, a refused grouped row or
// dose (its message shown), the no-data page written, fits that could not
// be had, a failed ROC area. True: the caller writes the report;
// modelFitted says whether there are model results.
bool ComputeLogisticRegression(LogisticParameters& p);
// One backward step on currentFit: the model column with the largest P
// value above pRemove leaves and the model is refitted. True when a column
// was removed and the model refitted with at least one column left. A
// refit that fails puts the model before it back and answers false.
bool RemoveWeakestLogisticTerm(LogisticParameters& p);
