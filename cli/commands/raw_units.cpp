#include "cli/commands/raw_units.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/io/json_number.h"

namespace mobrelva_cli {

namespace {

using nlohmann::json;

// Adds "raw" beside each scheme's k and h, and "raw_mean" beside each
// point's mean, at every depth of the document.
void add_raw(json& j, const RawUnits& u) {
    if (j.is_array()) {
        for (json& element : j) add_raw(element, u);
        return;
    }
    if (!j.is_object()) return;
    for (auto& [key, value] : j.items())
        if (key != "request") add_raw(value, u);
    if (j.contains("k") && j.contains("h") && j["k"].is_number() && j["h"].is_number())
        j["raw"] = {{"k", j["k"].get<double>() * u.scale()}, {"h", j["h"].get<double>() * u.scale()}};
    if (j.contains("mean") && j["mean"].is_number()) j["raw_mean"] = u.raw_mean(j["mean"].get<double>());
}

}  // namespace

double RawUnits::scale() const { return sigma / std::sqrt(static_cast<double>(n)); }
double RawUnits::standard(double raw) const { return (raw - mu0) / scale(); }
double RawUnits::raw_mean(double standard_mean) const { return mu0 + standard_mean * scale(); }

std::string with_raw_units_json(const std::string& report, const RawUnits& units) {
    json j = json::parse(report);
    add_raw(j, units);
    j["units"] = {{"mu0", units.mu0}, {"sigma", units.sigma}, {"n", units.n}};
    return json_text(j) + "\n";
}

std::string raw_units_text(const RawUnits& u, const std::vector<Scheme>& schemes) {
    // Why: the numbers above are in standard units, and the user gave the
    // process's own; this says how the two relate and gives the schemes in
    // the user's units.
    std::string text = fmt::format(
        "Units: means, k and h above are standardised, x = (mean - {}) / ({} / sqrt {}) for means and "
        "k or h = value / ({} / sqrt {}) in the process's units{}\n",
        u.mu0, u.sigma, u.n, u.sigma, u.n, schemes.empty() ? "." : "; there:");
    for (const Scheme& s : schemes)
        text += fmt::format("  k = {} gives a reference value of {} above mu0 = {} (mu0 + k sigma / sqrt n = {}); "
                            "h = {} gives a decision interval of {}\n",
                            s.k, s.k * u.scale(), u.mu0, u.raw_mean(s.k), s.h, s.h * u.scale());
    return text;
}

}  // namespace mobrelva_cli
