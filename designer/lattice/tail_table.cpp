#include "designer/lattice/tail_table.h"

namespace mobrelva_designer {

TailTable::TailTable(const CountFamily& family, double theta, std::int64_t first, std::int64_t last)
    : first_(first) {
    const std::size_t n = last >= first ? static_cast<std::size_t>(last - first + 1) : 0;
    pmf_.resize(n);
    cdf_.resize(n + 1);
    sf_.resize(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t x = first + static_cast<std::int64_t>(i);
        pmf_[i] = x < 0 || x > family.support_max() ? 0.0 : family.pmf(x, theta);
    }
    long double below = family.cdf(first - 1, theta);
    cdf_[0] = static_cast<double>(below);
    for (std::size_t i = 0; i < n; ++i) cdf_[i + 1] = static_cast<double>(below += pmf_[i]);
    long double above = family.sf(last, theta);
    sf_[n] = static_cast<double>(above);
    for (std::size_t i = n; i-- > 0;) sf_[i] = static_cast<double>(above += pmf_[i]);
}

}  // namespace mobrelva_designer
