// The SSE2 form of the elimination, and the choice between the two forms.
#include "designer/numeric/elimination.h"

#include "designer/numeric/instruction_set.h"
#include "designer/numeric/elimination_loop.h"

namespace mobrelva_designer {

namespace {
struct Sse2 {};
}  // namespace

void eliminate_sse2(const EliminationView& view) { EliminationLoop<Sse2>::run(view); }

void eliminate(const EliminationView& view) {
    if (has_avx2())
        eliminate_avx2(view);
    else
        eliminate_sse2(view);
}

}  // namespace mobrelva_designer
