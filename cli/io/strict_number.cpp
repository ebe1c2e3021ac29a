#include "cli/io/strict_number.h"

#include <charconv>
#include <cmath>

namespace mobrelva_cli {

bool parse_number(std::string_view token, double& value) {
    // std::from_chars reads decimal numbers only (no hexadecimal floats, no
    // leading blanks or '+'); a '+' is taken here as people write it.
    if (token.size() > 1 && token.front() == '+' && token[1] != '-' && token[1] != '+') token.remove_prefix(1);
    double v = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), v, std::chars_format::general);
    if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace mobrelva_cli
