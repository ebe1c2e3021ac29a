#include "cli/io/strict_number.h"

#include <charconv>
#include <cmath>
#include <string>

#include "cli/io/text_util.h"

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

std::optional<mobrelva_designer::Sides> parse_sides(std::string_view text) {
    using mobrelva_designer::Sides;
    const std::string word = ascii_upper(text);
    if (word == "ONE" || word == "O" || word == "ONESIDED") return Sides::one;
    if (word == "TWO" || word == "T" || word == "TWOSIDED") return Sides::two;
    if (word == "CROSIER") return Sides::crosier;
    return std::nullopt;
}

}  // namespace mobrelva_cli
