// Strict reading of a number, or of a kind of scheme, from a command-line
// argument or a CSV field.
#pragma once

#include <optional>
#include <string_view>

#include "designer/model/scheme.h"

namespace mobrelva_cli {

// Strict number: the whole token is a finite decimal number (std::from_chars
// in general format, an optional leading '+'); no blanks, no hexadecimal
// floats, nothing left over.
bool parse_number(std::string_view token, double& value);

// "one", "two" or "crosier", and the module's own words ONESIDED,
// TWOSIDED, O and T, in any letter case.
std::optional<mobrelva_designer::Sides> parse_sides(std::string_view text);

}  // namespace mobrelva_cli
