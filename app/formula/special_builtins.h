// The special-function built-ins: gamma and beta, the error function and its
// inverses, Bessel functions of integer order, and the sine and cosine
// integrals. Several answer the error value on a library failure, so that a
// caller that ignores the maths error state still sees an impossible number.
#pragma once

double BuiltinGamma(double x);
// GAMMALN is CheckedGammaLn.
double BuiltinBeta(double a, double b);
double BuiltinErf(double x);
double BuiltinErfc(double x);
double BuiltinErfInv(double x);
double BuiltinErfcInv(double x);
double BuiltinBesselI(double x, double n);
double BuiltinBesselJ(double x, double n);
double BuiltinBesselK(double x, double n);
double BuiltinBesselY(double x, double n);
double BuiltinSinIntegral(double x);
double BuiltinCosIntegral(double x);
