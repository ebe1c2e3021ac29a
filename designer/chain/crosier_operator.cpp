#include "designer/chain/crosier_operator.h"

#include <algorithm>
#include <cmath>

#include "designer/kernel/gaussian_kernel.h"
#include "designer/numeric/normal.h"

namespace mobrelva_designer {

namespace {

// Beyond this phi(z) is below 1e-305, and gaussian_row gives 0.
constexpr double reach = 37.5;

}  // namespace

double normal_interval(double a, double b) {
    if (!(a < b)) return 0;
    if (b <= 0) return normal_cdf(b) - normal_cdf(a);
    if (a >= 0) return normal_cdf(-a) - normal_cdf(-b);
    return 0.5 * (std::erf(b / std::sqrt(2.0)) + std::erf(-a / std::sqrt(2.0)));
}

CrosierOperator::CrosierOperator(const Grid& half, double mean, double k)
    : BandedSystem(2 * static_cast<int>(half.nodes.size())),
      h_(half.h),
      mean_(mean),
      k_(k),
      m_(static_cast<int>(half.nodes.size())) {
    nodes_.resize(n_);
    weights_.resize(n_);
    for (int j = 0; j < m_; ++j) {
        nodes_[m_ - 1 - j] = -half.nodes[j];
        weights_[m_ - 1 - j] = half.weights[j];
        nodes_[m_ + j] = half.nodes[j];
        weights_[m_ + j] = half.weights[j];
    }
    for (int i = 0; i <= n_; ++i) {
        const double s = state(i);
        double* r = &at(i, 0);
        Band band = band_of(s);
        if (i == n_) {
            // The atom's row is dense.
            std::fill(r, r + n_, 0.0);
        } else {
            lo_[i] = band.first;
            hi_[i] = band.last - 1;
        }
        fill_row(s, band, r);
        const double c = s + mean_;
        r[n_] = normal_interval(-k_ - c, k_ - c);
        signal_[i] = normal_cdf(c - k_ - h_) + normal_cdf(-c - k_ - h_);
    }
    index_columns();
}

CrosierOperator::Band CrosierOperator::band_of(double s) const {
    // The density's argument z(y) = y + k sign(y) - c increases with y
    // (k >= 0), so the nodes with |z| <= reach form an interval, whose ends
    // move right with s.
    const double c = s + mean_;
    auto z = [&](double y) { return y + (y < 0 ? -k_ : k_) - c; };
    Band band;
    band.first = static_cast<int>(
        std::partition_point(nodes_.begin(), nodes_.end(), [&](double y) { return z(y) < -reach; }) - nodes_.begin());
    band.last = static_cast<int>(
        std::partition_point(nodes_.begin(), nodes_.end(), [&](double y) { return z(y) <= reach; }) - nodes_.begin());
    return band;
}

void CrosierOperator::fill_row(double s, const Band& band, double* out) const {
    const double c = s + mean_;
    const int split = std::clamp(m_, band.first, band.last);
    gaussian_row(nodes_.data() + band.first, weights_.data() + band.first, split - band.first, c + k_,
                 out + band.first);
    gaussian_row(nodes_.data() + split, weights_.data() + split, band.last - split, c - k_, out + split);
}

StepRow CrosierOperator::step_row(double s) const {
    StepRow row;
    const Band band = band_of(s);
    const double c = s + mean_;
    row.to_atom = normal_interval(-k_ - c, k_ - c);
    row.signal = normal_cdf(c - k_ - h_) + normal_cdf(-c - k_ - h_);
    row.first = band.first;
    row.last = band.last;
    std::vector<double> dense(n_, 0.0);
    fill_row(s, band, dense.data());
    row.to_node.assign(dense.begin() + band.first, dense.begin() + band.last);
    return row;
}

}  // namespace mobrelva_designer
