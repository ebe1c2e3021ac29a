#include "designer/chain/side_operator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "designer/kernel/difference_table.h"
#include "designer/kernel/gaussian_kernel.h"
#include "designer/numeric/normal.h"
#include "designer/numeric/two_lane.h"

namespace mobrelva_designer {

namespace {

// Kernel entries with |x_j - x - d| > band_half_width(d, h) are dropped.
// A dropped transition of probability p moves the ARL by about p ARL
// relative (the mass stays in the state, and the rare paths to a signal are
// the ones that matter); with ARL < exp(2 |d| (h + 1.2)) for d < 0
// (Siegmund 1985) the width keeps p ARL below exp(-exponent / 2), 2e-22
// for the grid's usual exponent of 100.  Entries beyond 38 underflow anyway.
double band_half_width(double d, double h, double exponent) {
    const double rare = d < 0 ? -4.0 * d * (h + 1.2) : 0.0;
    return std::min(38.5, std::sqrt(exponent + rare));
}

// The factored kernel (below) holds e^{d x_j} and e^{-d x_i - d^2/2} in
// the double range while |d| h + d^2/2 stays below this.
constexpr double factored_exponent_limit = 690.0;

// e^{d x} with the rounding of the product compensated: d x = p + e
// exactly (Dekker's product, no fused multiply-add needed) and e^{d x} =
// e^p (1 + e) to within the ulps of exp.  The exponents reach several
// hundred, where the rounding of p alone would cost as many ulps.
double exp_of_product(double d, double x) {
    constexpr double splitter = 134217729.0;  // 2^27 + 1
    const double p = d * x;
    const double dc = splitter * d, dh = dc - (dc - d), dl = d - dh;
    const double xc = splitter * x, xh = xc - (xc - x), xl = x - xh;
    const double e = ((dh * xh - p) + dh * xl + dl * xh) + dl * xl;
    return std::exp(p) * (1.0 + e);
}

}  // namespace

SideOperator::SideOperator(const Grid& grid, double drift)
    : BandedSystem(static_cast<int>(grid.nodes.size())),
      grid_(grid),
      d_(drift),
      band_half_width_(band_half_width(drift, grid.h, grid.band_exponent)) {
    // phi(x_j - x - d) = phi(x_j - x) e^{d x_j} e^{-d x - d^2/2}: the first
    // factor depends on the grid alone and comes from the cached table, so
    // a row costs two multiplications per entry.  The table covers the
    // band when |d| + band <= its reach; otherwise, or where the factors
    // would leave the double range, each entry is evaluated directly.
    const double reach = std::fabs(d_) + band_half_width_ + 0.5;
    const bool factored = reach <= 37.5 && std::fabs(d_) * grid_.h + 0.5 * d_ * d_ <= factored_exponent_limit;
    const DifferenceTable* table = factored && n_ > 0 ? difference_table(grid_, reach) : nullptr;
    const TableFactors factors = table ? table_factors() : TableFactors{};
    int first = 0, last = 0;
    for (int i = 0; i < n_; ++i) {
        // The nodes' bands move right with x: walk their ends (the bounds
        // band_of finds by bisection).
        const double x = grid_.nodes[i];
        while (first < n_ && grid_.nodes[first] < (x + d_) - band_half_width_) ++first;
        while (last < n_ && grid_.nodes[last] <= (x + d_) + band_half_width_) ++last;
        fill_row(i, Band{first, std::max(first, last)}, table, factors);
    }
    fill_row(n_, band_of(0.0), table, factors);
    index_columns();
}

// e^{-d x_i - d^2/2} = e^{-d^2/2} / e^{d x_i}: one exponential per node
// serves its row and its column.
SideOperator::TableFactors SideOperator::table_factors() const {
    TableFactors f;
    f.up.resize(n_);
    f.down.resize(n_ + 1);
    const double g = exp_of_product(-0.5 * d_, d_);
    for (int j = 0; j < n_; ++j) {
        const double e = exp_of_product(d_, grid_.nodes[j]);
        f.up[j] = grid_.weights[j] * e;
        f.down[j] = g / e;
    }
    f.down[n_] = g;
    return f;
}

void SideOperator::fill_row(int i, Band band, const DifferenceTable* table, const TableFactors& factors) {
    const double x = i < n_ ? grid_.nodes[i] : 0.0;
    double* r = &at(i, 0);
    if (i == n_) std::fill(r, r + n_, 0.0);
    if (table) {
        band.first = std::max(band.first, table->first(i));
        band.last = std::max(band.first, std::min(band.last, table->last(i)));
        const double* t = table->row(i) + (band.first - table->first(i));
        const double* u = factors.up.data() + band.first;
        const double down = factors.down[i];
        double* out = r + band.first;
        const int count = band.last - band.first;
        const Lanes down2 = {down, down};
        int j = 0;
        for (; j + 2 <= count; j += 2) store_lanes(out + j, load_lanes(t + j) * (load_lanes(u + j) * down2));
        for (; j < count; ++j) out[j] = t[j] * (u[j] * down);
    } else {
        gaussian_row(grid_.nodes.data() + band.first, grid_.weights.data() + band.first, band.last - band.first,
                     x + d_, r + band.first);
    }
    r[n_] = normal_cdf(-(x + d_));
    signal_[i] = normal_cdf((x + d_) - grid_.h);
    if (i < n_) {
        lo_[i] = band.first;
        hi_[i] = band.last - 1;
    }
}

SideOperator::Band SideOperator::band_of(double x) const {
    const double centre = x + d_;
    const auto& nodes = grid_.nodes;
    Band band;
    band.first = static_cast<int>(std::lower_bound(nodes.begin(), nodes.end(), centre - band_half_width_) - nodes.begin());
    band.last = static_cast<int>(std::upper_bound(nodes.begin(), nodes.end(), centre + band_half_width_) - nodes.begin());
    if (band.last < band.first) band.last = band.first;
    return band;
}

StepRow SideOperator::step_row(double x) const {
    StepRow row;
    const Band band = band_of(x);
    row.to_atom = normal_cdf(-(x + d_));
    row.signal = normal_cdf((x + d_) - grid_.h);
    row.first = band.first;
    row.last = band.last;
    row.to_node.resize(row.last - row.first);
    gaussian_row(grid_.nodes.data() + row.first, grid_.weights.data() + row.first, row.last - row.first, x + d_,
                 row.to_node.data());
    return row;
}

double SideOperator::extend(double x, const std::vector<double>& v, double c) const {
    return mobrelva_designer::extend(step_row(x), v, c);
}

}  // namespace mobrelva_designer
