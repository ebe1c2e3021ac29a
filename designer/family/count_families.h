// The count families by name: the one table of their names, parameters,
// ranges and constants that the commands' help, their checks and the
// Python package read, and the family made from a name.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "designer/family/count_family.h"

namespace mobrelva_designer {

struct CountFamilyEntry {
    std::string_view name;       // as users type it
    std::string_view parameter;  // the watched parameter's name
    std::string_view range;      // its valid range
    std::string_view constant;   // the family's fixed constant ("" for none)
    double default_constant;     // its value where the user gives none (0: must be given)
    std::string_view law;        // one line for the help
};

inline constexpr std::array<CountFamilyEntry, 4> count_families = {{
    {"poisson", "rate", "rate > 0", "exposure", 1.0, "X ~ Poisson(rate * exposure)"},
    {"binomial", "p", "0 < p < 1", "n", 0.0, "X ~ Binomial(n, p)"},
    {"bernoulli", "p", "0 < p < 1", "", 1.0, "X ~ Bernoulli(p), the binomial with n = 1"},
    {"negbin", "mean", "mean > 0", "size", 0.0, "X negative binomial of mean mu and variance mu + mu^2 / size"},
}};

// The family `name` with its constant (ignored for bernoulli).  Throws
// ArgumentError for an unknown name (listing the known ones) or an
// invalid constant.
std::unique_ptr<CountFamily> make_count_family(std::string_view name, double constant);

}  // namespace mobrelva_designer
