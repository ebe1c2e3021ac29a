/*
 * Non-finite values become null in the document itself, where nlohmann-json would hold them until
 * dump() writes null.
 */
#include "cli/io/json_number.h"

#include <cmath>

namespace mobrelva_cli {

nlohmann::json json_number(double value) {
    return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
}

std::string json_text(const nlohmann::json& document) {
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace mobrelva_cli
