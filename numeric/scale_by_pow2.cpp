#include "numeric/scale_by_pow2.h"

namespace mobrelva::detail {

// Volatile, so that the compiler can neither fold the product nor drop it:
// the multiplication itself must raise the overflow signal.
double overflowing_product() {
    volatile double largest = 1.7976931348623157e308;
    return largest * largest;
}

}  // namespace mobrelva::detail
