#include "cli/commands/mean_range.h"

#include <cmath>

namespace mobrelva_cli {

std::vector<double> range_means(const MeanRange& range) {
    std::vector<double> means;
    // A rounding error in (to - from) / step must not lose the last mean.
    const double last = std::floor((range.to - range.from) / range.step + 1e-9);
    for (int i = 0; i <= last && i < max_profile_means; ++i) {
        double mean = range.from + i * range.step;
        if (std::fabs(mean) < 1e-12 * range.step) mean = 0;  // no -0 or 1e-17 for a zero on the grid
        means.push_back(mean);
    }
    return means;
}

}  // namespace mobrelva_cli
