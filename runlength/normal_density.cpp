// The two-lane SSE2 form of the kernel densities (the x86-64 baseline, on
// every processor), and the choice between the forms; normal_density_loop.h
// has the method.
#include "runlength/normal_density.h"

#include <emmintrin.h>

#include "runlength/normal_density_loop.h"

namespace mobrelva {

namespace {

// Twin of avx2_lanes (normal_density_avx2.cpp): the same operations on two
// lanes, in a file compiled for the baseline.
struct sse2_lanes {
    using vector = __m128d;
    using indices = __m128i;  // the two k in the low 32-bit lanes
    static constexpr int width = 2;

    static vector all(double x) { return _mm_set1_pd(x); }
    static vector load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, vector v) { _mm_storeu_pd(p, v); }
    static vector add(vector a, vector b) { return _mm_add_pd(a, b); }
    static vector sub(vector a, vector b) { return _mm_sub_pd(a, b); }
    static vector mul(vector a, vector b) { return _mm_mul_pd(a, b); }
    static vector div(vector a, vector b) { return _mm_div_pd(a, b); }
    static vector bit_and(vector a, vector b) { return _mm_and_pd(a, b); }
    static vector bit_and_not(vector a, vector b) { return _mm_andnot_pd(a, b); }
    static vector bit_or(vector a, vector b) { return _mm_or_pd(a, b); }
    static vector bit_xor(vector a, vector b) { return _mm_xor_pd(a, b); }
    static vector greater(vector a, vector b) { return _mm_cmpgt_pd(a, b); }
    static vector less(vector a, vector b) { return _mm_cmplt_pd(a, b); }
    static indices negated_truncation(vector v) { return _mm_sub_epi32(_mm_setzero_si128(), _mm_cvttpd_epi32(v)); }
    static vector to_double(indices k) { return _mm_cvtepi32_pd(k); }

    // Exponent field e2 = field(v) + k + 1 in 64-bit lanes (SSE2 has no
    // 64-bit comparison: e2 lies well inside 32 bits, so its low halves are
    // compared and the mask spread to 64 bits).
    static vector scaled(vector v, indices k) {
        const __m128i bits = _mm_castpd_si128(v);
        const __m128i k64 = _mm_unpacklo_epi32(k, _mm_srai_epi32(k, 31));
        const __m128i e2 = _mm_add_epi64(_mm_add_epi64(_mm_srli_epi64(bits, 52), k64), _mm_set1_epi64x(1));
        const __m128i fraction = _mm_and_si128(bits, _mm_set1_epi64x(0x000FFFFFFFFFFFFFll));
        const __m128i result = _mm_or_si128(fraction, _mm_slli_epi64(e2, 52));
        const __m128i positive = _mm_shuffle_epi32(_mm_cmpgt_epi32(e2, _mm_setzero_si128()), _MM_SHUFFLE(2, 2, 0, 0));
        return _mm_castsi128_pd(_mm_and_si128(result, positive));
    }
};

}  // namespace

void guarded_density(const double* z, double* out, int count, bool avx2) {
    if (avx2) {
        guarded_density_avx2(z, out, count);
        return;
    }
    for (int i = density_loop<sse2_lanes>::run(z, out, count); i < count; ++i) out[i] = guarded_density(z[i]);
}

}  // namespace mobrelva
