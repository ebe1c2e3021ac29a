// Rows of the Gaussian kernel: w_j phi(x_j - c) for a run of nodes.
#pragma once

namespace mobrelva_designer {

// out[j] = weights[j] phi(nodes[j] - centre) for j in [0, count), where
// phi(z) = exp(-z^2 / 2) / sqrt(2 pi); 0 where |z| > 37.5 (phi < 1e-305).
// On four-lane AVX2 vectors where the processor has them, SSE2 otherwise;
// both give the same bits.
void gaussian_row(const double* nodes, const double* weights, int count, double centre, double* out);

// out[j] = phi(x_j - centre) of the exact difference of the two doubles,
// not of its rounding (ones: count entries of 1): within 4 ulp.  The
// kernel tables need it, whose entries are multiplied by e^{d x_j} and
// e^{-d x_i} of the exact nodes (difference_table.cpp).
void exact_difference_row(const double* nodes, const double* ones, int count, double centre, double* out);

// The two forms, for tests that compare them: gaussian_row, or with
// exact_difference exact_difference_row.  gaussian_row_avx2 only where
// has_avx2() (numeric/instruction_set.h) holds.
void gaussian_row_sse2(const double* nodes, const double* weights, int count, double centre, double* out,
                       bool exact_difference = false);
void gaussian_row_avx2(const double* nodes, const double* weights, int count, double centre, double* out,
                       bool exact_difference = false);

}  // namespace mobrelva_designer
