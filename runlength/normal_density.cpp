// The kernel of the Nyström system needs E(z) = exp(-z^2/2) some 650 times
// per side.  The exponent -z^2/2 lies in (-708.3964185, 0] whenever E is not
// cut off, where exp_rational's reduction r = x + k (-ln 2), its rational
// form 1/2 + p/(q - p) and its exponent edit by k + 1 involve no branch but
// the flush of results below the normal range.  Two lanes of SSE2 (the
// x86-64 baseline) carry out exactly those operations in the same order, so
// each lane's value is the scalar one bit for bit.
#include "runlength/normal_density.h"

#include <emmintrin.h>

#include <algorithm>

namespace mobrelva {

namespace {

// Lanes per chunk.  The work is done in stages over a whole chunk, so that
// the long chain of one value's operations (the division among them) is
// overlapped with the other values' instead of waiting on itself.
constexpr int chunk_pairs = 16;

struct density_chunk {
    __m128d in_range[chunk_pairs], tiny[chunk_pairs], r[chunk_pairs], half_exp[chunk_pairs];
    __m128i k[chunk_pairs];
};

// e = -(0.5 z) z; lanes cut off compute on 0 instead, so that nothing in
// them can overflow the integer conversion; k = -trunc(|x| log2(e) + 1/2)
// for x <= 0 and r = x + k (-ln 2).
inline void reduce(__m128d z, density_chunk& c, int i) {
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d e = _mm_xor_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.5), z), z), sign);
    c.in_range[i] = _mm_cmpgt_pd(e, _mm_set1_pd(exp_underflow_limit));
    const __m128d x = _mm_and_pd(c.in_range[i], e);
    const __m128d a = _mm_andnot_pd(sign, x);
    c.tiny[i] = _mm_cmplt_pd(a, _mm_set1_pd(2.710505e-20));
    c.k[i] = _mm_sub_epi32(_mm_setzero_si128(),
                           _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(a, _mm_set1_pd(1.4426950408889634)),
                                                       _mm_set1_pd(0.5))));
    c.r[i] = _mm_add_pd(x, _mm_mul_pd(_mm_cvtepi32_pd(c.k[i]), _mm_set1_pd(-0.6931471805599453)));
}

// e^r / 2 = 1/2 + p / (q - p).
inline void rational(density_chunk& c, int i) {
    const __m128d r = c.r[i];
    const __m128d rr = _mm_mul_pd(r, r);
    const __m128d p = _mm_mul_pd(
        r, _mm_add_pd(_mm_set1_pd(0.25),
                      _mm_mul_pd(rr, _mm_add_pd(_mm_set1_pd(0.006943600015117929),
                                                _mm_mul_pd(rr, _mm_set1_pd(1.6520330026827912e-05))))));
    const __m128d q = _mm_add_pd(
        _mm_set1_pd(0.5), _mm_mul_pd(rr, _mm_add_pd(_mm_set1_pd(0.05555386669690012),
                                                    _mm_mul_pd(rr, _mm_set1_pd(0.0004958628849054413)))));
    c.half_exp[i] = _mm_add_pd(_mm_set1_pd(0.5), _mm_div_pd(p, _mm_sub_pd(q, p)));
}

// Exponent field e2 = field(e^r / 2) + k + 1 in 64-bit lanes, +0 when e2 <= 0;
// then exactly 1 for the tiny exponents and 0 for the cut-off ones.
inline __m128d scale(const density_chunk& c, int i) {
    const __m128i bits = _mm_castpd_si128(c.half_exp[i]);
    const __m128i k = c.k[i];
    const __m128i k64 = _mm_unpacklo_epi32(k, _mm_srai_epi32(k, 31));
    const __m128i e2 = _mm_add_epi64(_mm_add_epi64(_mm_srli_epi64(bits, 52), k64), _mm_set1_epi64x(1));
    const __m128i fraction = _mm_and_si128(bits, _mm_set1_epi64x(0x000FFFFFFFFFFFFFll));
    const __m128i scaled = _mm_or_si128(fraction, _mm_slli_epi64(e2, 52));
    // e2 lies well inside 32 bits: compare the low halves, spread to 64 bits.
    const __m128i positive = _mm_shuffle_epi32(_mm_cmpgt_epi32(e2, _mm_setzero_si128()), _MM_SHUFFLE(2, 2, 0, 0));
    __m128d value = _mm_castsi128_pd(_mm_and_si128(scaled, positive));
    value = _mm_or_pd(_mm_and_pd(c.tiny[i], _mm_set1_pd(1.0)), _mm_andnot_pd(c.tiny[i], value));
    return _mm_and_pd(c.in_range[i], value);
}

}  // namespace

void guarded_density(const double* z, double* out, int count, bool avx2) {
    if (avx2) {
        guarded_density_avx2(z, out, count);
        return;
    }
    density_chunk c;
    int i = 0;
    while (count - i >= 2) {
        const int pairs = std::min(chunk_pairs, (count - i) / 2);
        for (int p = 0; p < pairs; ++p) reduce(_mm_loadu_pd(z + i + 2 * p), c, p);
        for (int p = 0; p < pairs; ++p) rational(c, p);
        for (int p = 0; p < pairs; ++p) _mm_storeu_pd(out + i + 2 * p, scale(c, p));
        i += 2 * pairs;
    }
    for (; i < count; ++i) out[i] = guarded_density(z[i]);
}

}  // namespace mobrelva
