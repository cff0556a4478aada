// Bessel functions of integer order.
#pragma once

#include "mathlib/qvmath_api.h"

QVMATH_API double BesselI(double x, int n, int* ok);
QVMATH_API double BesselJ(double x, int n, int* ok);
QVMATH_API double BesselK(double x, int n, int* ok);
QVMATH_API double BesselY(double x, int n, int* ok);

double BesselI0(double x);
double BesselI1(double x);
double BesselK0(double x);
double BesselK1(double x);
