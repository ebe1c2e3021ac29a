// The error of an engine function asked for a value beyond what its method
// resolves (too fine a structure for the grids it may build, or a result
// beyond the double range): the commands report such a value as missing,
// never as a number.
#pragma once

#include <stdexcept>

namespace mobrelva_designer {

class UnresolvedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace mobrelva_designer
