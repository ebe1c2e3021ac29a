#include "cli/io/arl_cells.h"

#include <fmt/format.h>

namespace mobrelva_cli {

std::string engine_arl_cell(const EngineAnswer<mobrelva_designer::ArlValue>& arl, int digits) {
    if (const auto* v = std::get_if<mobrelva_designer::ArlValue>(&arl)) return arl_text(v->arl, digits);
    return "failed";
}

std::string module_arl_cell(const ArlPoint& point, int digits, std::string_view flag_mark) {
    if (!point.module) return "";
    if (!point.module->ok()) return point.module->fault != mobrelva_host::FaultKind::none ? "fault" : "failed";
    return fmt::format("{:.{}g}{}", point.module->arl, digits, point.flagged() ? flag_mark : "");
}

}  // namespace mobrelva_cli
