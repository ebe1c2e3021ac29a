// Bracketing root finder and minimiser on an interval (Brent 1973).
#pragma once

#include <functional>

namespace mobrelva_designer {

// A zero of f in [a, b], given fa = f(a) and fb = f(b) of opposite signs
// (or one of them 0): Brent's method (bisection safeguarding inverse
// quadratic and secant steps), to within abs_tol + rel_tol |x|.  f must
// return finite values.  At most max_evaluations calls of f.  Throws
// InternalError ("unable to bracket", errors.h) when fa and fb have the
// same sign or one of them is not a number: no root is known to lie
// between, and each caller brackets its root before it calls.
double brent_root(const std::function<double(double)>& f, double a, double fa, double b, double fb, double abs_tol,
                  double rel_tol, int max_evaluations = 200);

struct Minimum {
    double x;
    double value;
};

// A local minimum of f on [a, b] by Brent's method (golden section
// safeguarding parabolic steps), x to within abs_tol + rel_tol |x|.
Minimum brent_minimum(const std::function<double(double)>& f, double a, double b, double abs_tol, double rel_tol,
                      int max_evaluations = 200);

}  // namespace mobrelva_designer
