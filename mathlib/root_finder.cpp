// The stepping search and Bus-Dekker zero finder of DCDFLIB (B. W. Brown,
// J. Lovato and K. Russell, 1994), written as state machines: each call
// resumes where the previous one asked for a function value.
#include "mathlib/root_finder.h"

#include <algorithm>
#include <cmath>

namespace mathlib {

namespace {

// Working points of the zero finder, kept between calls. b is the current best point, a the b
// before it, d the a before that, and c the contrapoint, where g has the opposite sign, so the
// root lies between b and c. The f fields hold g at those points, w is the last step, mb the
// distance from b to the midpoint, and ext counts interpolated steps in a row that left c in
// place.
struct ZeroFinderState {
    double xxlo = 0, xxhi = 0, absTol = 0, relTol = 0;
    double a = 0, b = 0, c = 0, d = 0;
    double fa = 0, fb = 0, fc = 0, fd = 0;
    double mb = 0, w = 0;
    int ext = 0;
    bool first = true;
    int stage = 0;  // which function value the last status 1 asked for
};

// State of the stepping search. xlb and xub are the ends of the current step interval; xlo and xhi
// must live here because FindBracketedZero reads back on a later call what it wrote on an earlier
// one.
struct SearchState {
    double low = 0, high = 0, absStep = 0, relStep = 0, stepMultiplier = 0, absTol = 0, relTol = 0;
    double fsmall = 0, step = 0, xlb = 0, xub = 0, xsave = 0;
    double xlo = 0, xhi = 0;
    bool increasing = false;
    int zeroStatus = 0;
    int stage = 0;
};

// InvertMonotone uses both objects: its last stage runs the zero finder on zero, so it overwrites
// the settings and progress of a FindBracketedZero search started directly.
ZeroFinderState zero;
SearchState search;

// Makes b the point with the smaller |g| (keeping c on the other side) and
// either takes the next step or ends the search.
void ZeroFinderStep(int* status, double* x, double* xlo, double* xhi)
{
    ZeroFinderState& s = zero;
    if (std::fabs(s.fc) < std::fabs(s.fb)) {
        // a is about to be overwritten, so it moves to d as the third interpolation point, unless
        // it equals c and survives there anyway.
        if (s.c != s.a) {
            s.d = s.a;
            s.fd = s.fa;
        }
        s.a = s.b;
        s.fa = s.fb;
        s.b = s.c;
        s.fb = s.fc;
        s.c = s.a;
        s.fc = s.fa;
    }
    *xlo = s.b;
    // Halved because mb is half the bracket: the search stops once |c - b| is at most max(absTol,
    // relTol |b|).
    double tol = 0.5 * std::max(s.absTol, s.relTol * std::fabs(s.b));
    const double m = (s.c + s.b) * .5;
    s.mb = m - s.b;
    // Written as a negation so that a NaN width ends the search instead of looping on.
    if (!(std::fabs(s.mb) > tol)) {
        *xhi = s.c;
        const bool bracketed = (s.fc >= 0 && s.fb <= 0) || (s.fc < 0 && s.fb >= 0);
        *status = bracketed ? 0 : -1;
        return;
    }
    if (s.ext > 3) {
        s.w = s.mb;  // too many steps without moving the contrapoint: bisect
    } else {
        // tol takes the sign of mb, so that the smallest permitted step also goes from b towards
        // c.
        tol = s.mb < 0 ? -std::fabs(tol) : std::fabs(tol);
        double p = (s.b - s.a) * s.fb;
        double q;
        // No d exists on the first pass, so only a and b are used. With g = x - 1 on [0, 4], b = 0
        // and a = 4 give p = 4, q = 4 and a step of 1, onto the root.
        if (s.first) {
            q = s.fa - s.fb;  // secant step
            s.first = false;
        } else {
            // Slopes from d to b and from d to a turn the secant into a rational interpolation
            // through three points.
            const double fdb = (s.fd - s.fb) / (s.d - s.b);
            const double fda = (s.fd - s.fa) / (s.d - s.a);
            p = fda * p;
            q = fdb * s.fa - fda * s.fb;
        }
        // With p made non-negative, the sign of q alone carries the direction, and the tests below
        // can compare without dividing.
        if (p < 0) {
            p = -p;
            q = -q;
        }
        // After three steps that left c in place, a doubled step tries to cross the root and so
        // pull c in.
        if (s.ext == 3) p *= 2;
        // A step shorter than tol is raised to tol, one that stays short of the midpoint is taken,
        // and one that goes beyond it or away from c becomes a bisection.
        if (p * 1 == 0 || p <= q * tol) s.w = tol;
        else if (p < s.mb * q) s.w = p / q;
        else s.w = s.mb;
    }
    s.d = s.a;
    s.fd = s.fa;
    s.a = s.b;
    s.fa = s.fb;
    s.b += s.w;
    *xlo = s.b;
    *x = s.b;
    s.stage = 3;
    *status = 1;
}

// Whether g has the same sign at two points (a zero counting as either).
// Compared by sign, not by the product, which underflows to 0 far out in a
// tail and would make a real bracket look like none.
bool SameSideOrZero(double f1, double f2) { return f1 == 0 || f2 == 0 || (f1 > 0) == (f2 > 0); }

// Makes the previous point a the new contrapoint and restarts the count of steps that left it in
// place.
void StartZeroFinderPass(ZeroFinderState& s)
{
    s.c = s.a;
    s.fc = s.fa;
    s.ext = 0;
}

}  // namespace

void SetFindBracketedZero(double xlo, double xhi, double absTol, double relTol)
{
    zero.xxlo = xlo;
    zero.xxhi = xhi;
    zero.absTol = absTol;
    zero.relTol = relTol;
}

void FindBracketedZero(int* status, double* x, double fx, double* xlo, double* xhi, bool* qleft, bool* qhi)
{
    ZeroFinderState& s = zero;
    if (*status <= 0) {
        *xlo = s.xxlo;
        *xhi = s.xxhi;
        s.b = *xlo;
        *x = s.b;
        s.stage = 1;
        *status = 1;
        return;
    }
    switch (s.stage) {
    case 1:
        s.fb = fx;
        *xlo = *xhi;
        // Read from the caller's xhi, written by the starting call, so the caller must leave that
        // variable alone in between.
        s.a = *xlo;
        *x = s.a;
        s.stage = 2;
        *status = 1;
        return;
    case 2:
        // Both ends below 0: if g is lower still at the right end, it rises to the left, so the
        // root lies there. Values -1 and -3 give qleft = true.
        if (s.fb < 0 && fx < 0) {
            *status = -1;
            *qleft = fx < s.fb;
            *qhi = false;
            return;
        }
        if (s.fb > 0 && fx > 0) {
            *status = -1;
            *qleft = fx > s.fb;
            *qhi = true;
            return;
        }
        s.fa = fx;
        s.first = true;
        StartZeroFinderPass(s);
        break;
    case 3:
        s.fb = fx;
        // The new b has crossed to c's side, so the old b, now in a, becomes the contrapoint and
        // the root stays enclosed.
        if (SameSideOrZero(s.fc, s.fb)) {
            StartZeroFinderPass(s);
        } else if (s.w == s.mb) {
            s.ext = 0;
        } else {
            s.ext += 1;
        }
        break;
    default:
        *status = -1;
        return;
    }
    ZeroFinderStep(status, x, xlo, xhi);
}

void SetInvertMonotone(double low, double high, double absStep, double relStep, double stepMultiplier,
                       double absTol, double relTol)
{
    search.low = low;
    search.high = high;
    search.absStep = absStep;
    search.relStep = relStep;
    search.stepMultiplier = stepMultiplier;
    search.absTol = absTol;
    search.relTol = relTol;
}

namespace {

// Records which stage will receive the value of g at this point on the next call.
void AskFor(int* status, double* x, double at, int stage)
{
    *x = at;
    search.stage = stage;
    *status = 1;
}

// A bracket [xlb, xub] holds the root: hand it to the zero finder.
void StartZeroFinder(int* status, double* x, double fx)
{
    // The zero finder starts afresh and ignores fx: it asks for g at xlb and xub again.
    SearchState& s = search;
    SetFindBracketedZero(s.xlb, s.xub, s.absTol, s.relTol);
    s.zeroStatus = 0;
    bool dummyLeft = false, dummyHi = false;
    FindBracketedZero(&s.zeroStatus, x, fx, &s.xlo, &s.xhi, &dummyLeft, &dummyHi);
    s.stage = 6;
    *status = 1;
}

}  // namespace

void InvertMonotone(int* status, double* x, double fx, bool* qleft, bool* qhi)
{
    SearchState& s = search;
    if (*status <= 0) {
        // A start value outside the range is its own answer.
        if (!(s.low <= *x && *x <= s.high)) {
            *status = 0;
            return;
        }
        s.xsave = *x;
        AskFor(status, x, s.low, 1);
        return;
    }
    switch (s.stage) {
    case 1:
        s.fsmall = fx;
        AskFor(status, x, s.high, 2);
        return;
    case 2: {
        const double fbig = fx;
        // The direction comes from the two range ends alone; equal values count as decreasing.
        s.increasing = fbig > s.fsmall;
        if (s.increasing) {
            if (s.fsmall > 0) {
                *status = -1;
                *qleft = true;
                *qhi = true;
                return;
            }
            if (fbig < 0) {
                *status = -1;
                *qleft = false;
                *qhi = false;
                return;
            }
        } else {
            if (s.fsmall < 0) {
                *status = -1;
                *qleft = true;
                *qhi = false;
                return;
            }
            if (fbig > 0) {
                *status = -1;
                *qleft = false;
                *qhi = true;
                return;
            }
        }
        // With absStep = relStep = 0.5 and a start of 5, the first step is 2.5; a multiplier of 5
        // then makes the next 12.5, so the points are 5, 7.5 and 20.
        s.step = std::max(s.absStep, s.relStep * std::fabs(s.xsave));
        AskFor(status, x, s.xsave, 3);
        return;
    }
    case 3: {
        if (fx == 0) {
            *status = 0;
            return;
        }
        // The root lies above the start when g still has the sign it shows at the low end.
        const bool up = (s.increasing && fx < 0) || (!s.increasing && fx > 0);
        if (up) {
            s.xlb = s.xsave;
            s.xub = std::min(s.xlb + s.step, s.high);
            AskFor(status, x, s.xub, 4);
        } else {
            s.xub = s.xsave;
            s.xlb = std::max(s.xub - s.step, s.low);
            AskFor(status, x, s.xlb, 5);
        }
        return;
    }
    case 4: {
        const bool bracketed = (s.increasing && fx >= 0) || (!s.increasing && fx <= 0);
        const bool atLimit = s.xub >= s.high;
        if (!bracketed && !atLimit) {
            s.step *= s.stepMultiplier;
            // The root is not in the interval just tried, so its far end becomes the near end of
            // the next, longer one, cut off at the range limit.
            s.xlb = s.xub;
            s.xub = std::min(s.xlb + s.step, s.high);
            AskFor(status, x, s.xub, 4);
            return;
        }
        // Stage 2 already found a suitable sign at high, so a monotone g that repeats its values
        // does not get here.
        if (atLimit && !bracketed) {
            *status = -1;
            *qleft = false;
            *qhi = !s.increasing;
            *x = s.high;
            return;
        }
        StartZeroFinder(status, x, fx);
        return;
    }
    // Mirror image of stage 4, stepping down towards low.
    case 5: {
        const bool bracketed = (s.increasing && fx <= 0) || (!s.increasing && fx >= 0);
        const bool atLimit = s.xlb <= s.low;
        if (!bracketed && !atLimit) {
            s.step *= s.stepMultiplier;
            s.xub = s.xlb;
            s.xlb = std::max(s.xub - s.step, s.low);
            AskFor(status, x, s.xlb, 5);
            return;
        }
        if (atLimit && !bracketed) {
            *status = -1;
            *qleft = true;
            *qhi = s.increasing;
            *x = s.low;
            return;
        }
        StartZeroFinder(status, x, fx);
        return;
    }
    case 6: {
        bool dummyLeft = false, dummyHi = false;
        FindBracketedZero(&s.zeroStatus, x, fx, &s.xlo, &s.xhi, &dummyLeft, &dummyHi);
        if (s.zeroStatus == 1) {
            *status = 1;
            return;
        }
        *x = s.xlo;
        *status = 0;
        return;
    }
    default:
        *status = -1;
        return;
    }
}

}  // namespace mathlib
