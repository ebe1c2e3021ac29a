// Strict reading of a number from a command-line argument or a CSV field.
#pragma once

#include <string_view>

namespace mobrelva_cli {

// Strict number: the whole token is a finite decimal number (std::from_chars
// in general format, an optional leading '+'); no blanks, no hexadecimal
// floats, nothing left over.
bool parse_number(std::string_view token, double& value);

}  // namespace mobrelva_cli
