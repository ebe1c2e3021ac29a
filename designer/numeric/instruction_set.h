// What the processor offers beyond the x86-64 baseline, for the kernels
// that choose their form at run time (elimination, Gaussian kernel rows).
#pragma once

namespace mobrelva_designer {

// Whether the processor has AVX2; read once.  The module has its twin
// (mobrelva::cpu_has_avx2): the engine uses no part of the module.
bool has_avx2();

}  // namespace mobrelva_designer
