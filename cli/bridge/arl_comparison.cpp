#include "cli/bridge/arl_comparison.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "cli/bridge/call_outcome.h"

namespace mobrelva_cli {

bool ArlPoint::flagged() const {
    if (!module || engine_value() == nullptr) return false;
    return !module->ok() || !(relative_difference <= module_flag_threshold);
}

bool module_compared(const Scheme& scheme, double start) {
    return start == 0 && !scheme.asymmetric && scheme.sides != Sides::crosier;
}

ArlPoint compare_arl(ModuleArlEvaluator& evaluator, const Scheme& scheme, double mean, double start) {
    ArlPoint point;
    point.mean = mean;
    point.engine = engine_arl(scheme, mean, start);
    if (module_compared(scheme, start)) point.module = evaluator.evaluate(scheme, mean);
    if (point.module && point.module->ok() && point.engine_value() != nullptr)
        point.relative_difference = relative_difference(point.module->arl, point.engine_value()->arl);
    return point;
}

double relative_difference(double a, double b) {
    if (a == b) return 0;
    // Against an ARL beyond the double range, any finite value is wholly off.
    if (std::isinf(b)) return std::numeric_limits<double>::infinity();
    return std::fabs(a - b) / std::fabs(b);
}

std::string arl_text(double arl, int digits) {
    return std::isfinite(arl) ? fmt::format("{:.{}g}", arl, digits) : "beyond the double range";
}

std::string accuracy_cause(double h, double arl) {
    // The two ways the module's evaluation loses accuracy: 24 nodes cannot
    // follow the unit-width normal kernel across a wide [0, h], and 1 - P
    // keeps only about 1e-16 / (1 - P), i.e. ARL * 1e-16, of relative accuracy.
    if (h > 12) return fmt::format("24 nodes are too few for h = {:.4g}", h);
    if (!(arl <= 1e9)) return "1 - P loses digits at an ARL this large";
    return {};
}

std::string evaluation_problem(const ModuleArl& arl) {
    if (arl.fault != mobrelva_host::FaultKind::none) return fault_text(arl.fault, arl.timeout_seconds);
    if (arl.failed) return "the run-length evaluation failed";
    return {};
}

std::string module_flag_note(const ArlPoint& point, const Scheme& scheme) {
    if (!point.flagged()) return {};
    const double engine = point.engine_value()->arl;
    if (!point.module->ok())
        return fmt::format("flagged: at mean {:g} the module's evaluation ended: {} (the engine's ARL is {})",
                           point.mean, evaluation_problem(*point.module), arl_text(engine, 10));
    // The module's two-sided value is 1 / (1/L+ + 1/L-), which k < 0 makes
    // short of the scheme's run length (the engine follows both sums).
    const std::string cause = scheme.sides == Sides::two && scheme.k < 0
                                  ? "the module combines the sides' run lengths, which is not the two-sided run "
                                    "length for k < 0"
                                  : accuracy_cause(scheme.h, engine);
    const std::string by = std::isinf(point.relative_difference)
                               ? std::string("against")
                               : fmt::format("differs by {:.1e} (relative) from", point.relative_difference);
    return fmt::format("flagged: at mean {:g} the module's ARL {:.10g} {} the engine's {}", point.mean,
                       point.module->arl, by, arl_text(engine, 10)) +
           (cause.empty() ? "" : "; " + cause);
}

}  // namespace mobrelva_cli
