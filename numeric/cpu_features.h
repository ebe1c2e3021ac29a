// What the processor offers beyond the x86-64 baseline.
#pragma once

namespace mobrelva {

// True when the processor has AVX2 and the operating system saves the
// 256-bit registers (CPUID leaf 1: OSXSAVE and AVX; XGETBV: the SSE and AVX
// state; CPUID leaf 7: AVX2).  The answer is not kept: each call asks the
// processor again.  A CPUID costs about a microsecond and a half under a
// hypervisor, so the routine asks once per call and hands the answer to its
// evaluations in their record.  Twin of designer/numeric/instruction_set.h (the
// engine's check, read once), kept separate because the engine uses no part
// of the module.
bool cpu_has_avx2();

}  // namespace mobrelva
