// The body of the lane forms of guarded_density, shared by the SSE2 form
// (normal_density.cpp) and the AVX2 form (normal_density_avx2.cpp); each
// instantiates it with the vector operations of its instruction set, so the
// two are separate functions compiled for their own processors.
//
// Method: the kernel of the Nystrom system needs E(z) = exp(-z^2/2) some
// 650 times per side.  The exponent -z^2/2 lies in (-708.3964185, 0]
// whenever E is not cut off, where exp_rational's reduction r = x + k (-ln 2),
// its rational form 1/2 + p / (q - p) and its exponent edit by k + 1 involve
// no branch but the flush of results below the normal range.  Every lane
// carries out exactly those operations of exp_rational, in the same order and
// with the same coefficients (numeric/exp_rational.h), without fused
// multiply-adds; the branches become masks: lanes cut off compute on 0 and
// give +0, lanes below exp_exact_one_limit give 1.
//
// Special cases: the only exceptions these operations can raise are
// overflow in -(0.5 z) z (|z| beyond about 1.9e154) and invalid operation in
// the comparison with a NaN.  Lanes packed in one instruction that fault in
// different ways report one kind for all of them, so the four-lane form,
// which packs the values otherwise than the two-lane form, takes only
// arguments where neither can happen (normal_density_avx2.cpp).
//
// Accuracy: each lane's value is guarded_density(z) of the scalar form bit
// for bit (the tests compare both forms with it), and so exp_rational's:
// within 1.5 eps + |k| 2.32e-17 + ulp(|x| + 1) / 2 relatively, x = -z^2/2.
#pragma once

#include "numeric/exp_rational.h"

namespace mobrelva {

// Lanes: the vector operations of one instruction set.
//   vector, indices       `width` doubles; their k as 32-bit integers
//   all(x), load, store   broadcast, unaligned load and store
//   add, sub, mul, div    IEEE operations lane by lane
//   bit_and, bit_and_not (~a & b), bit_or, bit_xor
//   greater, less         masks of ordered, signalling comparisons
//   negated_truncation(v) -trunc(v) as integers; to_double(k)
//   scaled(v, k)          v 2^(k+1) on the exponent field, +0 where the
//                         field would be 0 or below
template <class Lanes>
struct density_loop {
    using vector = typename Lanes::vector;
    using indices = typename Lanes::indices;
    static constexpr int width = Lanes::width;

    // Lanes per chunk.  The work is done in stages over a whole chunk, so
    // that the long chain of one value's operations (the division among
    // them) is overlapped with the other values' instead of waiting on
    // itself.
    static constexpr int chunk = 32 / width;

    struct stage {
        vector in_range[chunk], tiny[chunk], r[chunk], half_exp[chunk];
        indices k[chunk];
    };

    // e = -(0.5 z) z; lanes cut off compute on 0 instead, so that nothing in
    // them can overflow the integer conversion; k = -trunc(|x| log2(e) + 1/2)
    // for x <= 0 and r = x + k (-ln 2).
    static void reduce(vector z, stage& s, int i) {
        const vector sign = Lanes::all(-0.0);
        const vector e = Lanes::bit_xor(Lanes::mul(Lanes::mul(Lanes::all(0.5), z), z), sign);
        s.in_range[i] = Lanes::greater(e, Lanes::all(exp_underflow_limit));
        const vector x = Lanes::bit_and(s.in_range[i], e);
        const vector a = Lanes::bit_and_not(sign, x);
        s.tiny[i] = Lanes::less(a, Lanes::all(exp_exact_one_limit));
        s.k[i] = Lanes::negated_truncation(Lanes::add(Lanes::mul(a, Lanes::all(exp_log2e)), Lanes::all(0.5)));
        s.r[i] = Lanes::add(x, Lanes::mul(Lanes::to_double(s.k[i]), Lanes::all(exp_minus_ln2)));
    }

    // e^r / 2 = 1/2 + p / (q - p).
    static void rational(stage& s, int i) {
        const vector r = s.r[i];
        const vector z = Lanes::mul(r, r);
        const vector p = Lanes::mul(
            r, Lanes::add(Lanes::all(exp_p0),
                          Lanes::mul(z, Lanes::add(Lanes::all(exp_p1), Lanes::mul(z, Lanes::all(exp_p2))))));
        const vector q = Lanes::add(
            Lanes::all(exp_q0), Lanes::mul(z, Lanes::add(Lanes::all(exp_q1), Lanes::mul(z, Lanes::all(exp_q2)))));
        s.half_exp[i] = Lanes::add(Lanes::all(0.5), Lanes::div(p, Lanes::sub(q, p)));
    }

    // e^r / 2 scaled by 2^(k+1); then exactly 1 for the tiny exponents and
    // 0 for the cut-off ones.
    static vector scale(const stage& s, int i) {
        vector value = Lanes::scaled(s.half_exp[i], s.k[i]);
        value = Lanes::bit_or(Lanes::bit_and(s.tiny[i], Lanes::all(1.0)), Lanes::bit_and_not(s.tiny[i], value));
        return Lanes::bit_and(s.in_range[i], value);
    }

    // out[i] = E(z[i]) for the whole vectors of z[0 .. count); returns how
    // many values it did (count rounded down to a multiple of width).
    static int run(const double* z, double* out, int count) {
        stage s;
        int i = 0;
        while (count - i >= width) {
            const int vectors = (count - i) / width < chunk ? (count - i) / width : chunk;
            for (int v = 0; v < vectors; ++v) reduce(Lanes::load(z + i + width * v), s, v);
            for (int v = 0; v < vectors; ++v) rational(s, v);
            for (int v = 0; v < vectors; ++v) Lanes::store(out + i + width * v, scale(s, v));
            i += width * vectors;
        }
        return i;
    }
};

}  // namespace mobrelva
