#include "app/procedures/common/vector_means.h"

#include <cmath>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/statsupport/work_vectors.h"

namespace {

double Stored(long double x)
{
    const double d = static_cast<double>(x);
    return std::isfinite(d) ? d : kMissingReal;
}

bool UsableVector(int32_t vector, int32_t n)
{
    return vector >= 1 && vector <= kWorkVectorCount && n <= kWorkVectorHighestIndex - 1;
}

} // namespace

bool ComputeVectorMean(int32_t vector, int32_t n, bool meanOfLogs, double& mean)
{
    mean = kMissingReal;
    if (n < 1) return true;
    if (!UsableVector(vector, n)) return false;
    const double* x = GetWorkVector(vector);
    long double sum = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        if (meanOfLogs) {
            if (!(x[i] > 0.0)) return false;
            sum += CheckedLog10(x[i]);
        } else {
            sum += x[i];
        }
    }
    mean = Stored(sum / n);
    return true;
}

bool ComputeVectorMeanAndSd(int32_t vector, int32_t n, double& mean, double& sd, double& se,
                            double& first, double& last)
{
    mean = sd = se = first = last = kMissingReal;
    if (n < 1) return true;
    if (!UsableVector(vector, n)) return false;
    const double* x = GetWorkVector(vector);
    first = x[1];
    last = x[n];
    if (last == first) {
        mean = last;
        sd = se = 0.0;
        return true;
    }
    const long double count = n;
    long double sum = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        sum += x[i];
    }
    long double m = sum / count;
    long double residual = 0, ss = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        residual += x[i] - m;
    }
    // The residuals correct the first mean, as for the summary record.
    m += residual / count;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const long double d = x[i] - m;
        ss += d * d;
    }
    mean = Stored(m);
    const long double s = std::sqrt(ss / (count - 1));
    sd = Stored(s);
    se = Stored(s / std::sqrt(count));
    return true;
}
