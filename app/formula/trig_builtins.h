// The trigonometric and hyperbolic built-ins with their reciprocal and
// inverse forms. Angles are in radians.
#pragma once

// Plain functions from double to double whose failures show in the maths error state, not in the
// result. A refused argument returns 0.0, which is also a valid value of many of them, so callers
// tell the two apart by the error code.
double BuiltinSin(double x);
double BuiltinCos(double x);
double BuiltinTan(double x);
double BuiltinATan(double x);
double BuiltinASin(double x);
double BuiltinACos(double x);
double BuiltinATan2(double a, double b);
double BuiltinHypot(double a, double b);
double BuiltinSinh(double x);
double BuiltinCosh(double x);
double BuiltinTanh(double x);
double BuiltinASinh(double x);
double BuiltinACosh(double x);
double BuiltinATanh(double x);
double BuiltinSec(double x);
double BuiltinCsc(double x);
double BuiltinCot(double x);
double BuiltinSech(double x);
double BuiltinCsch(double x);
double BuiltinCoth(double x);
double BuiltinASec(double x);
double BuiltinACsc(double x);
double BuiltinACot(double x);
double BuiltinASech(double x);
double BuiltinACsch(double x);
double BuiltinACoth(double x);
