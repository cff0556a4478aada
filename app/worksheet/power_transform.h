// The power transformation tool: a transformed copy of a variable into a
// target column, the power (x + shift)^lambda, its Box-Cox form
// ((x + shift)^lambda - 1) / lambda, or at lambda = 0 the base-10 logarithm
// of x + shift (with and without the Box-Cox form: the tool has always
// written log10 there, and users' saved results depend on it). The dialog
// proposes lambda and the shift by maximum likelihood through the
// statistics support that the data tools' services record lends it.
#pragma once

#include <cstdint>

// The value written for x; false when the transformation is not defined
// there (x + shift <= 0 for the logarithm, a maths error of the power), and
// the cell is then left empty. Each value is judged on its own.
bool TransformPowerValue(double x, double lambda, double shift, bool boxCoxForm, double& y);

// The proposal as the dialog shows it: 3 decimals when |lambda| < 1, else 2.
double RoundProposedLambda(double lambda);

// Proposes lambda (rounded) and the shift for values[1..n]. 0 when both
// are written; otherwise the message code and neither is written:
// IDS_FEWER_THAN_3_VALUES below 3 values, IDS_MESSAGE_20234 when no estimate
// is found, IDS_NOT_AVAILABLE_YET when the estimate is not lent.
uint32_t ProposePowerLambda(const double* values, int32_t n, double& lambda, double& shift);

// Menu entry: the dialog (template 3181) and the run; true when the
// worksheet was changed.
bool CreatePowerTransformation();
