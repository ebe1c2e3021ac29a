// The four-lane AVX2 form of the kernel densities: this file alone is
// compiled with -mavx2 -mno-fma, and runs only where the processor has AVX2;
// normal_density_loop.h has the method.  Packed four to an instruction
// instead of two, two lanes that fault in different ways could report
// another kind first than the two-lane form.  So the four-lane form takes
// only arguments with |z| < 2^500, where neither overflow nor a NaN can
// occur, and leaves any other call to the two-lane form.
//
// Nothing compiled here may be shared with other files: its types are its
// own (the anonymous namespace) and it calls no inline function of a
// header, whose copy compiled for AVX2 the linker could keep for the whole
// program.
#include <immintrin.h>

#include "runlength/normal_density.h"
#include "runlength/normal_density_loop.h"

namespace mobrelva {

namespace {

// Twin of sse2_lanes (normal_density.cpp): the same operations on four
// lanes, kept apart because only this file may hold AVX2 instructions.
struct avx2_lanes {
    using vector = __m256d;
    using indices = __m128i;  // the four k as 32-bit integers
    static constexpr int width = 4;

    static vector all(double x) { return _mm256_set1_pd(x); }
    static vector load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, vector v) { _mm256_storeu_pd(p, v); }
    static vector add(vector a, vector b) { return _mm256_add_pd(a, b); }
    static vector sub(vector a, vector b) { return _mm256_sub_pd(a, b); }
    static vector mul(vector a, vector b) { return _mm256_mul_pd(a, b); }
    static vector div(vector a, vector b) { return _mm256_div_pd(a, b); }
    static vector bit_and(vector a, vector b) { return _mm256_and_pd(a, b); }
    static vector bit_and_not(vector a, vector b) { return _mm256_andnot_pd(a, b); }
    static vector bit_or(vector a, vector b) { return _mm256_or_pd(a, b); }
    static vector bit_xor(vector a, vector b) { return _mm256_xor_pd(a, b); }
    static vector greater(vector a, vector b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
    static vector less(vector a, vector b) { return _mm256_cmp_pd(a, b, _CMP_LT_OS); }
    static indices negated_truncation(vector v) { return _mm_sub_epi32(_mm_setzero_si128(), _mm256_cvttpd_epi32(v)); }
    static vector to_double(indices k) { return _mm256_cvtepi32_pd(k); }

    // Exponent field e2 = field(v) + k + 1 in 64-bit lanes.
    static vector scaled(vector v, indices k) {
        const __m256i bits = _mm256_castpd_si256(v);
        const __m256i k64 = _mm256_cvtepi32_epi64(k);
        const __m256i e2 = _mm256_add_epi64(_mm256_add_epi64(_mm256_srli_epi64(bits, 52), k64), _mm256_set1_epi64x(1));
        const __m256i fraction = _mm256_and_si256(bits, _mm256_set1_epi64x(0x000FFFFFFFFFFFFFll));
        const __m256i result = _mm256_or_si256(fraction, _mm256_slli_epi64(e2, 52));
        const __m256i positive = _mm256_cmpgt_epi64(e2, _mm256_setzero_si256());
        return _mm256_castsi256_pd(_mm256_and_si256(result, positive));
    }
};

// True when every |z[i]| of i < count (a multiple of 4) is below 2^500:
// compared on the bits, so that a NaN raises nothing and fails the test.
bool all_moderate(const double* z, int count) {
    const __m256i magnitude = _mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll);
    const __m256i limit = _mm256_set1_epi64x(0x5F30000000000000ll);  // 2^500
    __m256i beyond = _mm256_setzero_si256();
    for (int i = 0; i < count; i += 4) {
        const __m256i bits = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(z + i)), magnitude);
        beyond = _mm256_or_si256(beyond, _mm256_cmpgt_epi64(bits, _mm256_sub_epi64(limit, _mm256_set1_epi64x(1))));
    }
    return _mm256_testz_si256(beyond, beyond) != 0;
}

}  // namespace

void guarded_density_avx2(const double* z, double* out, int count) {
    if (!all_moderate(z, count / 4 * 4)) {
        guarded_density(z, out, count, false);
        return;
    }
    const int done = density_loop<avx2_lanes>::run(z, out, count);
    if (done < count) guarded_density(z + done, out + done, count - done, false);
}

}  // namespace mobrelva
