#include "python/scheme_arguments.h"

#include "designer/model/errors.h"

namespace mobrelva_python {

mobrelva_designer::Sides parse_sides(const char* function, const std::string& sides) {
    using mobrelva_designer::Sides;
    if (sides == "one") return Sides::one;
    if (sides == "two") return Sides::two;
    if (sides == "crosier") return Sides::crosier;
    throw mobrelva_designer::ArgumentError(function, "sides must be 'one', 'two' or 'crosier', not '" + sides + "'");
}

mobrelva_designer::PhaseOne phase_one(const char* function, long long m, int n, const std::string& sigma) {
    if (sigma != "estimated" && sigma != "known")
        throw mobrelva_designer::ArgumentError(function, "sigma must be 'estimated' or 'known', not '" + sigma + "'");
    return {m, n, sigma == "known"};
}

}  // namespace mobrelva_python
