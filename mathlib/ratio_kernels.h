// Auxiliary functions of the incomplete beta and gamma ratios (Didonato and
// Morris, ACM TOMS 708 and 654, as carried by DCDFLIB): logarithms and
// exponentials that keep their accuracy near 0 and 1, the gamma function and
// its logarithm near 1, and the digamma function.
#pragma once

namespace mathlib {

// Machine constants of IEEE doubles: the precision 2^-52 and the smallest
// normal number 2^-1022.
constexpr double kMachineEpsilon = 2.220446049250313e-16;
constexpr double kSmallestNormal = 2.2250738585072014e-308;

double ExpArg(int lower);               // largest |w| for which exp(w) is finite (0) or nonzero (1)
double Esum(int mu, double x);          // exp(mu + x)
double Alnrel(double a);                // ln(1 + a)
double Rlog(double x);                  // x - 1 - ln x
double Rlog1(double x);                 // x - ln(1 + x)
double Rexp(double x);                  // exp(x) - 1
double ErfKernel(double x);             // erf(x)
double Erfc1(int scaled, double x);     // erfc(x), times exp(x^2) when scaled
double Gam1(double a);                  // 1/Gamma(a + 1) - 1 for -0.5 <= a <= 1.5
double GamLn1(double a);                // ln Gamma(1 + a) for -0.2 <= a <= 1.25
double GamLn(double a);                 // ln Gamma(a) for a > 0
double GammaKernel(double a);           // Gamma(a); 0 where it cannot be computed
double Psi(double x);                   // digamma; 0 where it cannot be computed
double Algdiv(double a, double b);      // ln(Gamma(b) / Gamma(a + b)) for b >= 8
double Bcorr(double a0, double b0);     // del(a0) + del(b0) - del(a0 + b0), both >= 8
double GsumLn(double a, double b);      // ln Gamma(a + b) for 1 <= a, b <= 2
double LogBeta(double a0, double b0);   // ln B(a, b) for a, b > 0

}  // namespace mathlib
