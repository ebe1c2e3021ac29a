// The engine's names for what Python callers give as text.
#pragma once

#include <string>

#include "designer/scheme.h"

namespace mobrelva_python {

// "one", "two" or "crosier", as the commands' --sides; throws
// std::invalid_argument (ValueError) for any other text.  The engine itself
// says which kinds it evaluates.
mobrelva_designer::Sides parse_sides(const char* function, const std::string& sides);

}  // namespace mobrelva_python
