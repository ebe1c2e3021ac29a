// The elimination loop of BandedSystem::factor, on the system's storage.
//
// It runs on four-lane AVX2 vectors where the processor has them and on
// SSE2 otherwise.  Every entry is updated by the same multiplication and
// addition in either form (no fused multiply-add), and the sums of the
// pivots are taken in one order, so the factors agree to the last bit.
#pragma once

#include <cstddef>

namespace mobrelva_designer {

struct EliminationView {
    double* a;             // (n + 1) x (n + 1) by rows, row stride `stride`
    double* signal;        // the rows' signal probabilities, updated
    double* pivot;         // out: the n + 1 pivots
    const int* lo;         // band of node row i: columns [lo_i, hi_i]
    const int* hi;
    const int* row_end;    // column k < n is nonzero in node rows (k, row_end_k)
    int n;
    std::size_t stride;
};

void eliminate(const EliminationView& view);

// The two forms, for tests that compare them.  eliminate_avx2 only where
// has_avx2() (numeric/instruction_set.h) holds.
void eliminate_sse2(const EliminationView& view);
void eliminate_avx2(const EliminationView& view);

}  // namespace mobrelva_designer
