#include "designer/chain/discrete_chain.h"

#include "designer/chain/crosier_operator.h"
#include "designer/chain/side_operator.h"
#include "designer/kernel/grid.h"

namespace mobrelva_designer {

DiscreteChain banded_chain(const BandedSystem& system, const StepRow& first) {
    DiscreteChain chain;
    chain.size = system.nodes() + 1;
    chain.kernel = system.dense_kernel();
    chain.signal = system.signals();
    chain.start_row.assign(chain.size, 0.0);
    chain.start_row[chain.size - 1] = first.to_atom;
    for (int j = first.first; j < first.last; ++j) chain.start_row[j] = first.to_node[j - first.first];
    chain.start_signal = first.signal;
    return chain;
}

DiscreteChain one_sided_chain(double drift, double h, double start, Resolution resolution) {
    const SideOperator op(make_grid(h, resolution, true), drift);
    return banded_chain(op, op.step_row(start));
}

DiscreteChain crosier_chain(double mean, double k, double h, double start, Resolution resolution) {
    const CrosierOperator op(make_grid(h, resolution, true), mean, k);
    return banded_chain(op, op.step_row(start));
}

DiscreteChain scheme_chain(const Scheme& scheme, double mean, double start, Resolution resolution) {
    if (scheme.sides == Sides::crosier) return crosier_chain(mean, scheme.k, scheme.h, start, resolution);
    return one_sided_chain(mean - scheme.k, scheme.h, start, resolution);
}

}  // namespace mobrelva_designer
