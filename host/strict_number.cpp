#include "host/strict_number.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace mobrelva_host {

bool parse_number(std::string_view token, double& value) {
    if (token.empty() || std::isspace(static_cast<unsigned char>(token.front()))) return false;
    const std::string text(token);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace mobrelva_host
