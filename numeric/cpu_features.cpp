// Two CPUID queries and one XGETBV.  Leaf 7 needs no check of the highest
// leaf first: a processor that reports OSXSAVE has XSAVE, whose state is
// described by leaf 0xD, so its basic leaves reach at least 0xD.
#include "numeric/cpu_features.h"

#include <cpuid.h>

#include <cstdint>

namespace mobrelva {

bool cpu_has_avx2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    constexpr unsigned osxsave = 1u << 27, avx = 1u << 28;
    if ((ecx & (osxsave | avx)) != (osxsave | avx)) return false;
    uint32_t xcr0_low = 0, xcr0_high = 0;
    asm volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    constexpr uint32_t sse_and_avx_state = 0x6;
    if ((xcr0_low & sse_and_avx_state) != sse_and_avx_state) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    constexpr unsigned avx2 = 1u << 5;
    return (ebx & avx2) != 0;
}

}  // namespace mobrelva
