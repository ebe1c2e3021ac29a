// The reports with estimated parameters: the CARL's distribution at each
// mean of arl --phase1, the guaranteed h and the Phase I size of design.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/commands/design_options.h"
#include "cli/app/command_report.h"
#include "cli/bridge/engine.h"
#include "cli/commands/phase1_options.h"
#include "cli/commands/raw_units.h"
#include "designer/phase1/estimated_parameters.h"

namespace mobrelva_cli {

// The CARL's distribution at one mean.
struct Phase1Point {
    std::vector<EngineAnswer<mobrelva_designer::Estimate>> quantiles;  // one per p
    std::vector<EngineAnswer<mobrelva_designer::Estimate>> at_least;   // one per A
    EngineAnswer<mobrelva_designer::CarlMoments> moments = EngineFailure{};
    bool answered() const;  // every value evaluated (a moment's note counts)
};

Phase1Point phase1_point(const Scheme& scheme, double mean, double start, const Phase1Options& options);

// {"m", "n", "sigma", "carl_quantiles": {p: q}, "prob_at_least": {A: P},
// "mean_carl", "sdarl" (null with "mean_carl_note", "sdarl_note"), and the
// error estimates under "error_estimates"}.
nlohmann::json phase1_point_json(const Phase1Options& options, const Phase1Point& point);

// The quantiles at 10%, 50% and 90% that profile --phase1 draws as a band.
inline const std::vector<double> band_quantiles{0.1, 0.5, 0.9};
EngineAnswer<std::vector<mobrelva_designer::Estimate>> band_point(const Scheme& scheme, double mean, double start,
                                                                   const Phase1Options& options);
// {"m", "n", "sigma", "carl_quantiles": {"0.1", "0.5", "0.9"}} of a profile's point.
nlohmann::json profile_phase1_json(const Phase1Options& options,
                                   const EngineAnswer<std::vector<mobrelva_designer::Estimate>>& band);

// Lines for the text of arl: one per mean.
std::string phase1_text(const Phase1Options& options, const std::vector<double>& means,
                        const std::vector<Phase1Point>& points);

// Exit code 0 with h (or m), 1 when none gives the guarantee (with the
// engine's reason).
// With `raw`, the schemes in the process's units too.
CommandReport guarantee_report(const GuaranteeRequest& request, OutputFormat format, const RawUnits* raw = nullptr);
CommandReport phase1_size_report(const Phase1SizeRequest& request, OutputFormat format,
                                 const RawUnits* raw = nullptr);

}  // namespace mobrelva_cli
