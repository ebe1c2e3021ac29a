// Four lanes of AVX2 (without FMA) carry out exactly the operations of the
// two-lane SSE2 form in normal_density.cpp, in the same order, so each lane's
// value is the scalar one bit for bit.  The only exceptions those operations
// can raise are overflow in -(0.5 z) z (|z| beyond about 1.9e154) and invalid
// operation in the comparison with a NaN; packed four to an instruction
// instead of two, two such lanes could report another kind first.  So the
// four-lane form takes only arguments with |z| < 2^500, where neither can
// happen, and leaves any other call to the two-lane form.
#include <immintrin.h>

#include <cstdint>

#include "runlength/normal_density.h"

namespace mobrelva {

namespace {

#define MOBRELVA_AVX2 __attribute__((target("avx2")))

constexpr int chunk_quads = 8;

struct density_chunk {
    __m256d in_range[chunk_quads], tiny[chunk_quads], r[chunk_quads], half_exp[chunk_quads];
    __m128i k[chunk_quads];
};

// True when every |z[i]| of i < count (a multiple of 4) is below 2^500:
// compared on the bits, so that a NaN raises nothing and fails the test.
MOBRELVA_AVX2 bool all_moderate(const double* z, int count) {
    const __m256i magnitude = _mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll);
    const __m256i limit = _mm256_set1_epi64x(0x5F30000000000000ll);  // 2^500
    __m256i beyond = _mm256_setzero_si256();
    for (int i = 0; i < count; i += 4) {
        const __m256i bits = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(z + i)), magnitude);
        beyond = _mm256_or_si256(beyond, _mm256_cmpgt_epi64(bits, _mm256_sub_epi64(limit, _mm256_set1_epi64x(1))));
    }
    return _mm256_testz_si256(beyond, beyond) != 0;
}

MOBRELVA_AVX2 inline void reduce(__m256d z, density_chunk& c, int i) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d e = _mm256_xor_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(0.5), z), z), sign);
    c.in_range[i] = _mm256_cmp_pd(e, _mm256_set1_pd(exp_underflow_limit), _CMP_GT_OS);
    const __m256d x = _mm256_and_pd(c.in_range[i], e);
    const __m256d a = _mm256_andnot_pd(sign, x);
    c.tiny[i] = _mm256_cmp_pd(a, _mm256_set1_pd(2.710505e-20), _CMP_LT_OS);
    c.k[i] = _mm_sub_epi32(_mm_setzero_si128(),
                           _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(a, _mm256_set1_pd(1.4426950408889634)),
                                                             _mm256_set1_pd(0.5))));
    c.r[i] = _mm256_add_pd(x, _mm256_mul_pd(_mm256_cvtepi32_pd(c.k[i]), _mm256_set1_pd(-0.6931471805599453)));
}

MOBRELVA_AVX2 inline void rational(density_chunk& c, int i) {
    const __m256d r = c.r[i];
    const __m256d rr = _mm256_mul_pd(r, r);
    const __m256d p = _mm256_mul_pd(
        r, _mm256_add_pd(_mm256_set1_pd(0.25),
                         _mm256_mul_pd(rr, _mm256_add_pd(_mm256_set1_pd(0.006943600015117929),
                                                         _mm256_mul_pd(rr, _mm256_set1_pd(1.6520330026827912e-05))))));
    const __m256d q = _mm256_add_pd(
        _mm256_set1_pd(0.5), _mm256_mul_pd(rr, _mm256_add_pd(_mm256_set1_pd(0.05555386669690012),
                                                             _mm256_mul_pd(rr, _mm256_set1_pd(0.0004958628849054413)))));
    c.half_exp[i] = _mm256_add_pd(_mm256_set1_pd(0.5), _mm256_div_pd(p, _mm256_sub_pd(q, p)));
}

MOBRELVA_AVX2 inline __m256d scale(const density_chunk& c, int i) {
    const __m256i bits = _mm256_castpd_si256(c.half_exp[i]);
    const __m256i k64 = _mm256_cvtepi32_epi64(c.k[i]);
    const __m256i e2 = _mm256_add_epi64(_mm256_add_epi64(_mm256_srli_epi64(bits, 52), k64), _mm256_set1_epi64x(1));
    const __m256i fraction = _mm256_and_si256(bits, _mm256_set1_epi64x(0x000FFFFFFFFFFFFFll));
    const __m256i scaled = _mm256_or_si256(fraction, _mm256_slli_epi64(e2, 52));
    const __m256i positive = _mm256_cmpgt_epi64(e2, _mm256_setzero_si256());
    __m256d value = _mm256_castsi256_pd(_mm256_and_si256(scaled, positive));
    value = _mm256_or_pd(_mm256_and_pd(c.tiny[i], _mm256_set1_pd(1.0)), _mm256_andnot_pd(c.tiny[i], value));
    return _mm256_and_pd(c.in_range[i], value);
}

}  // namespace

MOBRELVA_AVX2 void guarded_density_avx2(const double* z, double* out, int count) {
    const int quads = count / 4;
    if (!all_moderate(z, 4 * quads)) {
        guarded_density(z, out, count, false);
        return;
    }
    density_chunk c;
    int i = 0;
    while (count - i >= 4) {
        const int n = (count - i) / 4 < chunk_quads ? (count - i) / 4 : chunk_quads;
        for (int q = 0; q < n; ++q) reduce(_mm256_loadu_pd(z + i + 4 * q), c, q);
        for (int q = 0; q < n; ++q) rational(c, q);
        for (int q = 0; q < n; ++q) _mm256_storeu_pd(out + i + 4 * q, scale(c, q));
        i += 4 * n;
    }
    if (i < count) guarded_density(z + i, out + i, count - i, false);
}

}  // namespace mobrelva
