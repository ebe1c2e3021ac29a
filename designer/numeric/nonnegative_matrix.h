// Products of dense nonnegative matrices, as the run-length chains' powers
// need them.
#pragma once

#include <vector>

namespace mobrelva_designer {

// The square of the n x n matrix m (by rows, entries >= 0), with the
// entries below `negligible` times `scale` set to 0: they weigh nothing
// against the entries that matter and would only keep the products in the
// subnormal range.  Every entry is a sum of positive terms, so it keeps its
// relative accuracy (n ulps).
std::vector<double> square_nonnegative(const std::vector<double>& m, int n, double negligible, double scale = 1.0);

}  // namespace mobrelva_designer
