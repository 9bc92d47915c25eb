// Small operations on a beat's samples that its measurement is built from: smoothing, noise,
// extremes and tops between samples.
#pragma once

#include <vector>

namespace Signal {

// dSeconds in whole samples at dRate, rounded.
int HalfWidth(double dSeconds, double dRate);

// The mean over k - h .. k + h at each k, the window shrinking at the ends; h 0 leaves x.
std::vector<double> MovingMean(const std::vector<double>& x, int h);

// The noise's standard deviation over [from, to], from the median size of the second
// differences, which a beat's slow curves barely move (for white noise it is 1.65 sigma).
double NoiseOf(const std::vector<double>& x, int from, int to);

// x at t between samples, on a straight line; t is held inside x.
double Interpolate(const std::vector<double>& x, double t);

// The first index of the highest (bMax) or lowest value in [from, to], held inside z.
int ArgExtreme(const std::vector<double>& z, int from, int to, bool bMax);

// The vertex of the least-squares parabola through z over [at - h, at + h] (through -z for a
// minimum: sign -1), when it lies within that span and the parabola opens the right way;
// otherwise at stays.
void RefineTop(const std::vector<double>& z, int h, double& at, double sign = 1.0);

}  // namespace Signal
