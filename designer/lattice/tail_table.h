// The law of X over the window of values a lattice chain steps by: P(X = x)
// for x in [first, last], and P(X <= x), P(X > x) for x in [first - 1,
// last], each a sum of positive terms (the family's tail beyond the window
// plus the window's probabilities), so each keeps its relative accuracy.
#pragma once

#include <cstdint>
#include <vector>

#include "designer/family/count_family.h"

namespace mobrelva_designer {

class TailTable {
public:
    TailTable(const CountFamily& family, double theta, std::int64_t first, std::int64_t last);

    double pmf(std::int64_t x) const { return pmf_[index(x)]; }
    double cdf(std::int64_t x) const { return cdf_[index(x) + 1]; }
    double sf(std::int64_t x) const { return sf_[index(x) + 1]; }

private:
    std::size_t index(std::int64_t x) const { return static_cast<std::size_t>(x - first_); }

    std::int64_t first_;
    std::vector<double> pmf_;      // x = first ... last
    std::vector<double> cdf_, sf_;  // x = first - 1 ... last
};

}  // namespace mobrelva_designer
