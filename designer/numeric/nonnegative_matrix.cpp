#include "designer/numeric/nonnegative_matrix.h"

#include <cstddef>

#include "designer/model/interruption.h"

namespace mobrelva_designer {

std::vector<double> square_nonnegative(const std::vector<double>& m, int n, double negligible, double scale) {
    const std::size_t size = static_cast<std::size_t>(n);
    const double floor = negligible * scale;
    std::vector<double> q(size * size, 0.0);
    for (std::size_t i = 0; i < size; ++i) {
        // A squaring takes up to seconds at h of several hundred: a caller
        // may stop it between rows.
        check_interruption();
        double* out = &q[i * size];
        for (std::size_t l = 0; l < size; ++l) {
            const double a = m[i * size + l];
            if (a == 0) continue;
            const double* row = &m[l * size];
            for (std::size_t j = 0; j < size; ++j) out[j] += a * row[j];
        }
        for (std::size_t j = 0; j < size; ++j)
            if (out[j] < floor) out[j] = 0;
    }
    return q;
}

}  // namespace mobrelva_designer
