// The ARL cells of the commands' tables (arl, profile): the engine's ARL
// and the module's beside it, in words where there is no number to print.
#pragma once

#include <string>
#include <string_view>

#include "cli/bridge/arl_comparison.h"

namespace mobrelva_cli {

// The engine's ARL with `digits` significant digits; "beyond the double
// range" past the largest double, "failed" where the engine could not
// evaluate.
std::string engine_arl_cell(const EngineAnswer<mobrelva_designer::ArlValue>& arl, int digits);

// The module's ARL with `digits` significant digits, `flag_mark` after a
// flagged value; "fault" or "failed" where its evaluation did not succeed,
// "" where it was not compared.
std::string module_arl_cell(const ArlPoint& point, int digits, std::string_view flag_mark = "");

}  // namespace mobrelva_cli
