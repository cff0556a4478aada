// ACM TOMS Algorithm 708 (A. R. Didonato and A. H. Morris, "Significant digit
// computation of the incomplete beta function ratios", 1992) in double
// precision, with machine epsilon max(2^-52, 1e-15) as the algorithm asks.
#include "mathlib/beta_ratio.h"

#include <algorithm>
#include <cmath>

#include "mathlib/ratio_kernels.h"

namespace mathlib {

namespace {

constexpr double kOneOverSqrt2Pi = 0.398942280401432677939946059934;

// Within the algorithm's ranges the series and the fraction converge in a few
// hundred terms. Arguments far outside them (a + b beyond the largest double)
// can make a term overflow and the loop run for ever: this bounds the work.
constexpr int kMaxTerms = 100000;

// I_x(a, b) for b < min(eps, eps a) and x <= 0.5.
double Fpser(double a, double b, double x, double eps)
{
    double result = 1;
    if (a > 1e-3 * eps) {
        const double t = a * std::log(x);
        if (t < ExpArg(1)) return 0;
        result = std::exp(t);
    }
    // 1/B(a, b) = b here.
    result = b / a * result;
    const double tol = eps / a;
    double an = a + 1;
    double t = x;
    double s = t / an;
    double c;
    int terms = 0;
    do {
        an += 1;
        t *= x;
        c = t / an;
        s += c;
    } while (std::fabs(c) > tol && ++terms < kMaxTerms);
    return result * (1 + a * s);
}

// I_{1-x}(b, a) for a <= min(eps, eps b), b x <= 1 and x <= 0.5.
double Apser(double a, double b, double x, double eps)
{
    constexpr double g = .577215664901533;  // Euler's constant
    const double bx = b * x;
    double t = x - bx;
    const double c = b * eps <= 2e-2 ? std::log(x) + Psi(b) + g + t : std::log(bx) + g + t;
    const double tol = 5 * eps * std::fabs(c);
    double j = 1;
    double s = 0;
    double aj;
    int terms = 0;
    do {
        j += 1;
        t *= x - bx / j;
        aj = t / j;
        s += aj;
    } while (std::fabs(aj) > tol && ++terms < kMaxTerms);
    return -a * (c + s);
}

// The factor x^a y^b / B(a, b), scaled by exp(mu) in Brcmp1.
double BetaFactor(int mu, double a, double b, double x, double y)
{
    const double a0 = std::min(a, b);
    if (a0 < 8) {
        double lnx, lny;
        if (x <= 0.375) {
            lnx = std::log(x);
            lny = Alnrel(-x);
        } else if (y <= 0.375) {
            lnx = Alnrel(-y);
            lny = std::log(y);
        } else {
            lnx = std::log(x);
            lny = std::log(y);
        }
        double z = a * lnx + b * lny;
        if (a0 >= 1) return Esum(mu, z - LogBeta(a, b));
        double b0 = std::max(a, b);
        if (b0 >= 8) {
            const double u = GamLn1(a0) + Algdiv(a0, b0);
            return a0 * Esum(mu, z - u);
        }
        if (b0 <= 1) {
            const double e = Esum(mu, z);
            if (e == 0) return 0;
            const double apb = a + b;
            const double zz = apb <= 1 ? 1 + Gam1(apb) : (1 + Gam1(apb - 1)) / apb;
            const double c = (1 + Gam1(a)) * (1 + Gam1(b)) / zz;
            return e * (a0 * c) / (1 + a0 / b0);
        }
        // 1 < b0 < 8
        double u = GamLn1(a0);
        const int n = static_cast<int>(b0 - 1);
        if (n >= 1) {
            double c = 1;
            for (int i = 0; i < n; ++i) {
                b0 -= 1;
                c *= b0 / (a0 + b0);
            }
            u = std::log(c) + u;
        }
        z -= u;
        b0 -= 1;
        const double apb = a0 + b0;
        const double t = apb <= 1 ? 1 + Gam1(apb) : (1 + Gam1(apb - 1)) / apb;
        return a0 * Esum(mu, z) * (1 + Gam1(b0)) / t;
    }
    // a >= 8 and b >= 8
    double x0, y0, lambda;
    if (a <= b) {
        const double h = a / b;
        x0 = h / (1 + h);
        y0 = 1 / (1 + h);
        lambda = a - (a + b) * x;
    } else {
        const double h = b / a;
        x0 = 1 / (1 + h);
        y0 = h / (1 + h);
        lambda = (a + b) * y - b;
    }
    double e = -(lambda / a);
    const double u = std::fabs(e) <= 0.6 ? Rlog1(e) : e - std::log(x / x0);
    e = lambda / b;
    const double v = std::fabs(e) <= 0.6 ? Rlog1(e) : e - std::log(y / y0);
    const double z = Esum(mu, -(a * u + b * v));
    return kOneOverSqrt2Pi * std::sqrt(b * x0) * z * std::exp(-Bcorr(a, b));
}

double Brcomp(double a, double b, double x, double y)
{
    if (x == 0 || y == 0) return 0;
    return BetaFactor(0, a, b, x, y);
}

// I_x(a, b) by its power series, for b <= 1 or b x <= 0.7.
double Bpser(double a, double b, double x, double eps)
{
    if (x == 0) return 0;
    double result;
    const double a0 = std::min(a, b);
    if (a0 >= 1) {
        result = std::exp(a * std::log(x) - LogBeta(a, b)) / a;
    } else {
        double b0 = std::max(a, b);
        if (b0 >= 8) {
            const double u = GamLn1(a0) + Algdiv(a0, b0);
            result = a0 / a * std::exp(a * std::log(x) - u);
        } else if (b0 <= 1) {
            result = std::pow(x, a);
            if (result == 0) return 0;
            const double apb = a + b;
            const double z = apb <= 1 ? 1 + Gam1(apb) : (1 + Gam1(apb - 1)) / apb;
            const double c = (1 + Gam1(a)) * (1 + Gam1(b)) / z;
            result *= c * (b / apb);
        } else {
            double u = GamLn1(a0);
            const int m = static_cast<int>(b0 - 1);
            if (m >= 1) {
                double c = 1;
                for (int i = 0; i < m; ++i) {
                    b0 -= 1;
                    c *= b0 / (a0 + b0);
                }
                u = std::log(c) + u;
            }
            const double z = a * std::log(x) - u;
            b0 -= 1;
            const double apb = a0 + b0;
            const double t = apb <= 1 ? 1 + Gam1(apb) : (1 + Gam1(apb - 1)) / apb;
            result = std::exp(z) * (a0 / a) * (1 + Gam1(b0)) / t;
        }
    }
    if (result == 0 || a <= 0.1 * eps) return result;
    double sum = 0;
    double n = 0;
    double c = 1;
    const double tol = eps / a;
    double w;
    int terms = 0;
    do {
        n += 1;
        c *= (0.5 + (0.5 - b / n)) * x;
        w = c / (a + n);
        sum += w;
    } while (std::fabs(w) > tol && ++terms < kMaxTerms);
    return result * (1 + a * sum);
}

// I_x(a, b) - I_x(a + n, b) for a positive integer n.
double Bup(double a, double b, double x, double y, int n, double eps)
{
    const double apb = a + b;
    const double ap1 = a + 1;
    int mu = 0;
    double d = 1;
    if (n != 1 && a >= 1 && apb >= 1.1 * ap1) {
        mu = static_cast<int>(std::fabs(ExpArg(1)));
        const int k = static_cast<int>(ExpArg(0));
        if (k < mu) mu = k;
        d = std::exp(-static_cast<double>(mu));
    }
    double result = BetaFactor(mu, a, b, x, y) / a;
    if (n == 1 || result == 0) return result;
    const int nm1 = n - 1;
    double w = d;
    // k is the index of the largest term; the terms grow up to it.
    int k = 0;
    if (b > 1) {
        if (y <= 1e-4) {
            k = nm1;
        } else {
            const double r = (b - 1) * x / y - a;
            if (r >= 1) k = r < nm1 ? static_cast<int>(r) : nm1;
        }
        for (int i = 0; i < k; ++i) {
            d = (apb + i) / (ap1 + i) * x * d;
            w += d;
        }
        if (k == nm1) return result * w;
    }
    for (int i = k; i < nm1; ++i) {
        d = (apb + i) / (ap1 + i) * x * d;
        w += d;
        if (d <= eps * w) break;
    }
    return result * w;
}

// I_x(a, b) by continued fraction, for a, b > 1; lambda = (a + b) y - b.
double Bfrac(double a, double b, double x, double y, double lambda, double eps)
{
    double result = Brcomp(a, b, x, y);
    if (result == 0) return 0;
    const double c = 1 + lambda;
    const double c0 = b / a;
    const double c1 = 1 + 1 / a;
    const double yp1 = y + 1;
    double n = 0;
    double p = 1;
    double s = a + 1;
    double an = 0;
    double bn = 1;
    double anp1 = 1;
    double bnp1 = c / c1;
    double r = c1 / c;
    for (int terms = 0; terms < kMaxTerms; ++terms) {
        n += 1;
        double t = n / a;
        const double w = n * (b - n) * x;
        double e = a / s;
        const double alpha = p * (p + c0) * e * e * (w * x);
        // A vanishing numerator ends the fraction; it only happens at b = n.
        if (alpha <= 0) break;
        e = (1 + t) / (c1 + t + t);
        const double beta = n + w / s + e * (c + n * yp1);
        p = 1 + t;
        s += 2;
        t = alpha * an + beta * anp1;
        an = anp1;
        anp1 = t;
        t = alpha * bn + beta * bnp1;
        bn = bnp1;
        bnp1 = t;
        const double r0 = r;
        r = anp1 / bnp1;
        // Written so that a NaN ends the fraction as well.
        if (!(std::fabs(r - r0) > eps * r)) break;
        an /= bnp1;
        bn /= bnp1;
        anp1 = r;
        bnp1 = 1;
    }
    return result * r;
}

// P(a, x) and Q(a, x) for a <= 1, with r = exp(-x) x^a / Gamma(a).
void Grat1(double a, double x, double r, double* p, double* q, double eps)
{
    if (a * x == 0) {
        if (x <= a) {
            *p = 0;
            *q = 1;
        } else {
            *p = 1;
            *q = 0;
        }
        return;
    }
    if (a == 0.5) {
        const double rx = std::sqrt(x);
        if (x < 0.25) {
            *p = ErfKernel(rx);
            *q = 0.5 + (0.5 - *p);
        } else {
            *q = Erfc1(0, rx);
            *p = 0.5 + (0.5 - *q);
        }
        return;
    }
    if (x < 1.1) {
        // Taylor series for P(a, x) / x^a
        double an = 3;
        double c = x;
        double sum = x / (a + 3);
        const double tol = 0.1 * eps / (a + 1);
        double t;
        int terms = 0;
        do {
            an += 1;
            c = -(c * (x / an));
            t = c / (a + an);
            sum += t;
        } while (std::fabs(t) > tol && ++terms < kMaxTerms);
        const double j = a * x * ((sum / 6 - 0.5 / (a + 2)) * x + 1 / (a + 1));
        const double z = a * std::log(x);
        const double h = Gam1(a);
        const double g = 1 + h;
        const bool viaQ = x >= 0.25 ? a < x / 2.59 : z > -.13394;
        if (!viaQ) {
            const double w = std::exp(z);
            *p = w * g * (0.5 + (0.5 - j));
            *q = 0.5 + (0.5 - *p);
            return;
        }
        const double l = Rexp(z);
        const double w = 0.5 + (0.5 + l);
        *q = (w * j - l) * g - h;
        if (*q < 0) {
            *p = 1;
            *q = 0;
            return;
        }
        *p = 0.5 + (0.5 - *q);
        return;
    }
    // Continued fraction
    double a2nm1 = 1;
    double a2n = 1;
    double b2nm1 = x;
    double b2n = x + (1 - a);
    double c = 1;
    double am0, an0;
    int terms = 0;
    do {
        a2nm1 = x * a2n + c * a2nm1;
        b2nm1 = x * b2n + c * b2nm1;
        am0 = a2nm1 / b2nm1;
        c += 1;
        const double cma = c - a;
        a2n = a2nm1 + cma * a2n;
        b2n = b2nm1 + cma * b2n;
        an0 = a2n / b2n;
    } while (std::fabs(an0 - am0) >= eps * an0 && ++terms < kMaxTerms);
    *q = r * an0;
    *p = 0.5 + (0.5 - *q);
}

// Adds to w the asymptotic expansion of I_x(a, b) for a >= 15 > 1 >= b.
void Bgrat(double a, double b, double x, double y, double* w, double eps, int* ierr)
{
    double c[30];
    double d[30];
    const double bm1 = (b - 0.5) - 0.5;
    const double nu = a + 0.5 * bm1;
    const double lnx = y > 0.375 ? std::log(x) : Alnrel(-y);
    const double z = -nu * lnx;
    *ierr = 1;
    if (b * z == 0) return;
    // r = b (1 + gam1(b)) z^b x^a x^(bm1/2), u = r exp(-(algdiv(b, a) + b ln nu))
    double r = b * (1 + Gam1(b)) * std::exp(b * std::log(z));
    r *= std::exp(a * lnx) * std::exp(0.5 * bm1 * lnx);
    double u = Algdiv(b, a) + b * std::log(nu);
    u = r * std::exp(-u);
    if (u == 0) return;
    double p, q;
    Grat1(b, z, r, &p, &q, eps);
    const double v = 0.25 * (1 / nu) * (1 / nu);
    const double t2 = 0.25 * lnx * lnx;
    const double l = *w / u;
    double j = q / r;
    double sum = j;
    double t = 1;
    double cn = 1;
    double n2 = 0;
    for (int n = 1; n <= 30; ++n) {
        const double bp2n = b + n2;
        j = (bp2n * (bp2n + 1) * j + (z + bp2n + 1) * t) * v;
        n2 += 2;
        t *= t2;
        cn /= n2 * (n2 + 1);
        c[n - 1] = cn;
        double s = 0;
        if (n != 1) {
            double coef = b - n;
            for (int i = 1; i < n; ++i) {
                s += coef * c[i - 1] * d[n - i - 1];
                coef += b;
            }
        }
        d[n - 1] = bm1 * cn + s / n;
        const double dj = d[n - 1] * j;
        sum += dj;
        if (sum <= 0) return;
        if (std::fabs(dj) <= eps * (sum + l)) break;
    }
    *ierr = 0;
    *w += u * sum;
}

// I_x(a, b) for large a and b by its asymptotic expansion;
// lambda = (a + b) y - b >= 0 and a, b >= 15.
double Basym(double a, double b, double lambda, double eps)
{
    constexpr double e0 = 1.12837916709551;  // 2/sqrt(pi)
    constexpr double e1 = .353553390593274;  // 2^(-3/2)
    constexpr int num = 20;                  // even; the largest n of the expansion
    double a0[num + 1], b0[num + 1], c[num + 1], d[num + 1];
    double h, r0, r1, w0;
    if (a < b) {
        h = a / b;
        r0 = 1 / (1 + h);
        r1 = (b - a) / b;
        w0 = 1 / std::sqrt(a * (1 + h));
    } else {
        h = b / a;
        r0 = 1 / (1 + h);
        r1 = (b - a) / a;
        w0 = 1 / std::sqrt(b * (1 + h));
    }
    const double f = a * Rlog1(-lambda / a) + b * Rlog1(lambda / b);
    const double t = std::exp(-f);
    if (t == 0) return 0;
    const double z0 = std::sqrt(f);
    const double z = 0.5 * (z0 / e1);
    const double z2 = f + f;
    a0[0] = 2.0 / 3.0 * r1;
    c[0] = -0.5 * a0[0];
    d[0] = -c[0];
    double j0 = 0.5 / e0 * Erfc1(1, z0);
    double j1 = e1;
    double sum = j0 + d[0] * w0 * j1;
    double s = 1;
    const double h2 = h * h;
    double hn = 1;
    double w = w0;
    double znm1 = z;
    double zn = z2;
    for (int n = 2; n <= num; n += 2) {
        hn *= h2;
        a0[n - 1] = 2 * r0 * (1 + h * hn) / (n + 2);
        s += hn;
        a0[n] = 2 * r1 * s / (n + 3);
        for (int i = n; i <= n + 1; ++i) {
            const double r = -0.5 * (i + 1);
            b0[0] = r * a0[0];
            for (int m = 2; m <= i; ++m) {
                double bsum = 0;
                for (int jj = 1; jj < m; ++jj) {
                    const int mmj = m - jj;
                    bsum += (jj * r - mmj) * a0[jj - 1] * b0[mmj - 1];
                }
                b0[m - 1] = r * a0[m - 1] + bsum / m;
            }
            c[i - 1] = b0[i - 1] / (i + 1);
            double dsum = 0;
            for (int jj = 1; jj < i; ++jj) dsum += d[i - jj - 1] * c[jj - 1];
            d[i - 1] = -(dsum + c[i - 1]);
        }
        j0 = e1 * znm1 + (n - 1) * j0;
        j1 = e1 * zn + n * j1;
        znm1 *= z2;
        zn *= z2;
        w *= w0;
        const double t0 = d[n - 1] * w * j0;
        w *= w0;
        const double t1 = d[n] * w * j1;
        sum += t0 + t1;
        if (std::fabs(t0) + std::fabs(t1) <= eps * sum) break;
    }
    return e0 * t * std::exp(-Bcorr(a, b)) * sum;
}

}  // namespace

void BetaRatio(double a, double b, double x, double y, double* w, double* w1, int* error)
{
    *w = 0;
    *w1 = 0;
    if (a < 0 || b < 0) {
        *error = 1;
        return;
    }
    if (a == 0 && b == 0) {
        *error = 2;
        return;
    }
    if (x < 0 || x > 1) {
        *error = 3;
        return;
    }
    if (y < 0 || y > 1) {
        *error = 4;
        return;
    }
    if (std::fabs(((x + y) - 0.5) - 0.5) > 3 * kMachineEpsilon) {
        *error = 5;
        return;
    }
    *error = 0;
    if (x == 0) {
        if (a == 0) *error = 6;
        else *w1 = 1;
        return;
    }
    if (y == 0) {
        if (b == 0) *error = 7;
        else *w = 1;
        return;
    }
    if (a == 0) {
        *w = 1;
        return;
    }
    if (b == 0) {
        *w1 = 1;
        return;
    }
    const double eps = std::max(kMachineEpsilon, 1e-15);
    if (std::max(a, b) < 1e-3 * eps) {
        *w = b / (a + b);
        *w1 = a / (a + b);
        return;
    }

    bool swapped = false;
    double a0 = a, b0 = b, x0 = x, y0 = y;
    double lambda = 0;
    auto swapArguments = [&] {
        swapped = true;
        a0 = b;
        b0 = a;
        x0 = y;
        y0 = x;
    };

    enum class Method { PowerX, PowerY, Fraction, UpThenGrat, Grat, UpAndPower, Asymptotic, Fpser, Apser };
    Method method;
    int n = 0;
    if (a <= 1 || b <= 1) {
        if (x > 0.5) swapArguments();
        if (b0 < std::min(eps, eps * a0)) {
            method = Method::Fpser;
        } else if (a0 < std::min(eps, eps * b0) && b0 * x0 <= 1) {
            method = Method::Apser;
        } else if (std::max(a0, b0) <= 1) {
            if (a0 >= std::min(0.2, b0) || std::pow(x0, a0) <= 0.9) method = Method::PowerX;
            else if (x0 >= 0.3) method = Method::PowerY;
            else {
                n = 20;
                method = Method::UpThenGrat;
            }
        } else if (b0 <= 1) {
            method = Method::PowerX;
        } else if (x0 >= 0.3) {
            method = Method::PowerY;
        } else if (x0 < 0.1 && std::pow(x0 * b0, a0) <= 0.7) {
            method = Method::PowerX;
        } else if (b0 > 15) {
            method = Method::Grat;
        } else {
            n = 20;
            method = Method::UpThenGrat;
        }
    } else {
        lambda = a <= b ? a - (a + b) * x : (a + b) * y - b;
        if (lambda < 0) {
            swapArguments();
            lambda = std::fabs(lambda);
        }
        if (b0 < 40 && b0 * x0 <= 0.7) method = Method::PowerX;
        else if (b0 < 40) method = Method::UpAndPower;
        else if (a0 > b0) method = (b0 <= 100 || lambda > 0.03 * b0) ? Method::Fraction : Method::Asymptotic;
        else method = (a0 <= 100 || lambda > 0.03 * a0) ? Method::Fraction : Method::Asymptotic;
    }

    int ierr1 = 0;
    switch (method) {
    case Method::Fpser:
        *w = Fpser(a0, b0, x0, eps);
        *w1 = 0.5 + (0.5 - *w);
        break;
    case Method::Apser:
        *w1 = Apser(a0, b0, x0, eps);
        *w = 0.5 + (0.5 - *w1);
        break;
    case Method::PowerX:
        *w = Bpser(a0, b0, x0, eps);
        *w1 = 0.5 + (0.5 - *w);
        break;
    case Method::PowerY:
        *w1 = Bpser(b0, a0, y0, eps);
        *w = 0.5 + (0.5 - *w1);
        break;
    case Method::Fraction:
        *w = Bfrac(a0, b0, x0, y0, lambda, 15 * eps);
        *w1 = 0.5 + (0.5 - *w);
        break;
    case Method::UpThenGrat:
        *w1 = Bup(b0, a0, y0, x0, n, eps);
        b0 += n;
        Bgrat(b0, a0, y0, x0, w1, 15 * eps, &ierr1);
        *w = 0.5 + (0.5 - *w1);
        break;
    case Method::Grat:
        Bgrat(b0, a0, y0, x0, w1, 15 * eps, &ierr1);
        *w = 0.5 + (0.5 - *w1);
        break;
    case Method::UpAndPower: {
        n = static_cast<int>(b0);
        b0 -= n;
        if (b0 == 0) {
            n -= 1;
            b0 = 1;
        }
        *w = Bup(b0, a0, y0, x0, n, eps);
        if (x0 <= 0.7) {
            *w += Bpser(a0, b0, x0, eps);
        } else {
            if (a0 <= 15) {
                n = 20;
                *w += Bup(a0, b0, x0, y0, n, eps);
                a0 += n;
            }
            Bgrat(a0, b0, x0, y0, w, 15 * eps, &ierr1);
        }
        *w1 = 0.5 + (0.5 - *w);
        break;
    }
    case Method::Asymptotic:
        *w = Basym(a0, b0, lambda, 100 * eps);
        *w1 = 0.5 + (0.5 - *w);
        break;
    }
    if (swapped) std::swap(*w, *w1);
}

}  // namespace mathlib
