// Composite Gauss-Legendre grids.
//
// Method: [0, h] is cut into P = ceil(h / 20) equal panels of width w, each
// with the m-point Gauss-Legendre rule.  The ARL solves a Fredholm equation
// of the second kind whose kernel phi(y - x - d) and solution are analytic
// on [0, h], so the Nystrom approximation converges like the quadrature of
// a Gaussian of unit width over a panel: super-geometrically in m, and the
// order needed grows about linearly with w (two nodes per unit of h for
// 1e-11 on wide panels, more on narrow ones, where the ends of the panel
// cluster the nodes).  Wide panels use the fewest nodes; the panels bound w
// so that the kernel's band (|y - x - d| <= 10) covers few of them at large h.
//
// Accuracy: the orders below are calibrated with a margin; the tests compare
// each resolution with a far finer one over k, h, mean and start.
#include "designer/kernel/grid.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "designer/numeric/legendre_rule.h"

namespace mobrelva_designer {

namespace {

constexpr double max_panel_width = 20.0;

// Nodes per panel against the panel width, calibrated as the least order
// that meets the level's error bound over drifts -3 <= d <= 6 (ARL < 1e7),
// for one and two panels; the accurate and check orders add a margin of one
// and two nodes.  A head start inside (0, h) needs more than the zero state:
// the Nystrom extension there integrates a Gaussian in the middle of a
// panel, where Gauss-Legendre nodes are sparsest.
constexpr std::array<double, 16> widths = {0.25, 0.5, 1, 1.5, 2, 3, 4, 5, 6, 7, 8, 10, 12, 15, 17.5, 20};

struct OrderTable {
    std::array<double, 16> screening, accurate, check;
};

constexpr OrderTable zero_state_orders = {
    {3, 4, 5, 6, 7, 9, 11, 12, 13, 15, 16, 20, 23, 27, 30, 33},
    {5, 6, 8, 9, 10, 13, 15, 16, 17, 19, 22, 26, 30, 35, 37, 41},
    {7, 8, 9, 11, 12, 15, 17, 18, 20, 22, 25, 29, 33, 39, 40, 45}};

constexpr OrderTable head_start_orders = {
    {3, 4, 5, 6, 7, 9, 11, 12, 14, 15, 17, 21, 25, 29, 34, 38},
    {5, 6, 8, 9, 10, 13, 15, 16, 18, 20, 23, 27, 30, 38, 42, 46},
    {7, 8, 9, 11, 12, 15, 17, 18, 21, 23, 26, 30, 35, 42, 46, 52}};

double interpolate(const std::array<double, 16>& orders, double width) {
    if (width <= widths[0]) return orders[0];
    for (std::size_t i = 1; i < widths.size(); ++i)
        if (width <= widths[i])
            return orders[i - 1] + (orders[i] - orders[i - 1]) * (width - widths[i - 1]) / (widths[i] - widths[i - 1]);
    return orders.back();
}

int panel_count(double h) { return std::max(1, static_cast<int>(std::ceil(h / max_panel_width))); }

int panel_order(double h, Resolution resolution, bool head_start) {
    const OrderTable& table = head_start ? head_start_orders : zero_state_orders;
    const double width = h / panel_count(h);
    switch (resolution) {
        case Resolution::screening: return static_cast<int>(std::ceil(interpolate(table.screening, width)));
        case Resolution::accurate: return static_cast<int>(std::ceil(interpolate(table.accurate, width)));
        case Resolution::check: return static_cast<int>(std::ceil(interpolate(table.check, width)));
        case Resolution::reference: return static_cast<int>(std::ceil(1.5 * interpolate(table.check, width))) + 8;
    }
    return static_cast<int>(std::ceil(interpolate(table.check, width)));
}

}  // namespace

int grid_size(double h, Resolution resolution, bool head_start) {
    if (!(h > 0)) return 0;
    return panel_count(h) * panel_order(h, resolution, head_start);
}

Grid make_grid(double h, Resolution resolution, bool head_start) {
    if (!(h > 0)) return make_panel_grid(h, 0, 0);
    Grid grid = make_panel_grid(h, panel_count(h), panel_order(h, resolution, head_start));
    // exp(-56 / 2) = 7e-13: ten thousand times below the screening error.
    if (resolution == Resolution::screening) grid.band_exponent = 56.0;
    return grid;
}

Grid make_panel_grid(double h, int panels, int m) {
    Grid grid;
    grid.h = h;
    if (!(h > 0) || panels < 1) return grid;
    const LegendreRule& rule = legendre_rule(m);
    const double width = h / panels;
    grid.nodes.reserve(static_cast<std::size_t>(panels) * m);
    grid.weights.reserve(static_cast<std::size_t>(panels) * m);
    for (int p = 0; p < panels; ++p) {
        const double left = width * p;
        for (int a = 0; a < m; ++a) {
            grid.nodes.push_back(left + 0.5 * width * (1.0 + rule.nodes[a]));
            grid.weights.push_back(0.5 * width * rule.weights[a]);
        }
    }
    return grid;
}

}  // namespace mobrelva_designer
