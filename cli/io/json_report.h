// The reports of --format json, written with nlohmann-json: each command's
// result as one JSON document (batch: one per row).  Numbers are written
// so that they read back as the same doubles; an ARL beyond the double
// range, and whatever is absent or failed, is null.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/commands/arl_options.h"
#include "cli/commands/arl.h"
#include "cli/commands/design.h"
#include "cli/commands/profile_table.h"
#include "cli/io/batch_csv.h"

namespace mobrelva_cli {

// {"scheme": {...}, "start": S, "points": [{"mean", "arl", "error_estimate",
// "arl_module", "module_flagged", ["steady_state_arl"], ["quantiles"]}...]}
std::string arl_json(const ArlOptions& line, const std::vector<ArlRow>& rows);

// {"request": {...}, "schemes": [{"k", "h", "arl_mu0", "arl_mu1"}...],
// "minimum": {"k", "h", "arl_mu1"}, "module": {"status", "h", "k", "fault",
// "messages", "start_h", "matches"}}; "engine_error" when the engine
// could not design.
std::string design_json(const DesignOutcome& outcome);

// {"k", "h", "arl_mu0"} (and the request); "error" and null values when
// there is no scheme.
std::string single_requirement_json(const SingleRequirement& request, const std::optional<Scheme>& scheme,
                                    const mobrelva_designer::ArlValue* arl_mu0, const std::string& error);

// {"k_upper", "h_upper", "k_lower", "h_lower", "arl_mu0", "side_arl"} (and
// the request) for the sides' own h; "error" and nulls when there is none.
std::string side_intervals_json(const SingleRequirement& request, const mobrelva_designer::SideIntervals* sides,
                                const mobrelva_designer::ArlValue* arl_mu0, const std::string& error);

// {"start", "curves": [{"label", "k", "h", "points": [{"mean", "arl",
// "error_estimate", "arl_module", "module_flagged", ["upper_arl",
// "lower_arl"]}...]}...], "requirements": [...]}
std::string profile_json(const Profile& profile);

// One batch row as a line of JSON (without the line end): {"row", "input":
// {column: field as read...}, "status", "message", "module", "schemes",
// "minimum"}.
std::string batch_row_json(std::size_t line_number, std::string_view line, const BatchHeader& header,
                           const BatchResult& result);

}  // namespace mobrelva_cli
