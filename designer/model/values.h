// A computed value with its error estimate: what every evaluation of the
// engine returns, so that a caller can tell how far to trust each number.
#pragma once

namespace mobrelva_designer {

// An average run length (or an expected delay): ARLs are at least 1, and
// +infinity (with an infinite estimate) beyond the double range.
struct ArlValue {
    double arl;
    double error_estimate;  // absolute estimate of |arl - truth|
};

// A probability, a quantile or a decision interval of the estimated-
// parameter evaluations.
struct Estimate {
    double value;
    double error_estimate;  // absolute estimate of |value - truth|
};

}  // namespace mobrelva_designer
