// Means and schemes in the process's own units (millimetres, grams, ...):
// the in-control mean mu0, the standard deviation sigma of one observation
// and the subgroup size n, so that a standardised value x is mu0 + x
// sigma / sqrt n as a mean and x sigma / sqrt n as a k or an h.
#pragma once

#include <string>
#include <vector>

#include "cli/bridge/design_request.h"

namespace mobrelva_cli {

struct RawUnits {
    double mu0 = 0, sigma = 1;
    int n = 1;

    double scale() const;                          // sigma / sqrt n
    double standard(double raw_mean) const;        // (raw_mean - mu0) / scale
    double raw_mean(double standard_mean) const;   // mu0 + standard_mean scale
};

// The JSON report with "units": {"mu0", "sigma", "n"} added at its top and
// "raw": {"k", "h"} (k and h times sigma / sqrt n) beside every k and h of
// a scheme in it, and "raw_mean" beside every "mean" of a point.
std::string with_raw_units_json(const std::string& report, const RawUnits& units);

// The text's note on its units and the schemes in the process's units.
std::string raw_units_text(const RawUnits& units, const std::vector<Scheme>& schemes);

}  // namespace mobrelva_cli
