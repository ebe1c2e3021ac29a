// The ARL of a scheme at one resolution, without an error estimate: what
// the design searches evaluate.
#pragma once

#include "designer/kernel/grid.h"
#include "designer/model/scheme.h"

namespace mobrelva_designer {

// As arl() (run_length.h) on the grid of `resolution`; start in [0, h].
// Arguments are not checked.
double scheme_arl(const Scheme& scheme, double mean, double start, Resolution resolution);

}  // namespace mobrelva_designer
