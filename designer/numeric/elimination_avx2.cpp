// The AVX2 form of the elimination: this file alone is compiled with
// -mavx2 -mno-fma, and runs only where the processor has AVX2.
#include "designer/numeric/elimination.h"

#include "designer/numeric/elimination_loop.h"

namespace mobrelva_designer {

namespace {
struct Avx2 {};
}  // namespace

void eliminate_avx2(const EliminationView& view) { EliminationLoop<Avx2>::run(view); }

}  // namespace mobrelva_designer
