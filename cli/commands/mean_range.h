// The means of a profile: from, from + step, ... up to `to`.
#pragma once

#include <vector>

namespace mobrelva_cli {

struct MeanRange {
    double from = 0, to = 3, step = 0.25;
    bool from_given = false, to_given = false;
};
inline constexpr int max_profile_means = 10001;

// The means of `range` (at most max_profile_means): from + i * step for
// i = 0, 1, ... while not beyond `to` by more than a rounding error.
std::vector<double> range_means(const MeanRange& range);

}  // namespace mobrelva_cli
