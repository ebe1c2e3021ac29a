#include "designer/numeric/instruction_set.h"

namespace mobrelva_designer {

bool has_avx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

}  // namespace mobrelva_designer
