/*
 * Turns a profile command line into ARL curves, their text report and an SVG plot. profile_report
 * takes the schemes from the command line or, for a design request, from designed_schemes, and has
 * compute_profile evaluate them over a range that widened may have stretched. The text and exit
 * code come from the finished Profile, which is then moved into the result. write_profile_svg
 * needs just that Profile and evaluates nothing again.
 */
#include "cli/profile_command.h"

#include <cmath>

#include <fmt/format.h>

#include "cli/design_report.h"
#include "cli/design_search.h"
#include "cli/text_util.h"

namespace mobrelva_host {

namespace {

// The schemes of a design: the one the search finds, or both roots.  When
// there are none, `failure` says why.
std::vector<Scheme> designed_schemes(const Module& module, const CommandLine& line, CommandReport& failure) {
    const DesignRequest& request = *line.design;
    CallOptions options;
    options.timeout_seconds = line.timeout_seconds;
    std::vector<DesignAttempt> attempts;
    if (line.both)
        attempts = search_both_roots(module, request, options);
    else
        attempts.push_back(attempt_design(module, request, options));
    std::vector<Scheme> schemes;
    for (const DesignAttempt* a : distinct_schemes(attempts)) schemes.push_back(a->scheme(request.sides));
    if (schemes.empty()) {
        const std::string text = request_line(request) + (line.both ? attempts_text(attempts, options.timeout_seconds) : "");
        failure = {text + not_designed_text(module, request, options, attempts.front()), best_exit_code(attempts)};
    }
    return schemes;
}

// The default range widened to take in the design's two means (unless that
// would make too many means).
MeanRange widened(const MeanRange& range, const DesignRequest& request) {
    MeanRange wide = range;
    // Rounding goes outward to a multiple of the step, so that the mean lies inside the range:
    // with step 0.25, mu0 = -0.6 gives floor(-2.4) * 0.25 = -0.75. An end that was given stays as
    // it is.
    if (!range.from_given) wide.from = std::fmin(range.from, std::floor(request.mu0 / range.step) * range.step);
    if (!range.to_given) wide.to = std::fmax(range.to, std::ceil(request.mu1 / range.step) * range.step);
    // A span of n steps has n + 1 means, hence the - 1. A widened range that is too long is
    // dropped whole, not cut short.
    return (wide.to - wide.from) / wide.step < max_profile_means - 1 ? wide : range;
}

std::string scheme_label(const ProfileCurve& c) {
    const std::string name = c.label.empty() ? "" : c.label + ": ";
    return name + fmt::format("k = {:.4g}, h = {:.4g}", c.scheme.k, c.scheme.h);
}

// NaN stands in for an evaluation that did not succeed, so y keeps one entry per mean and later
// entries stay paired with their means.
std::vector<double> values(const std::vector<ModuleArl>& arls) {
    std::vector<double> y;
    for (const ModuleArl& a : arls) y.push_back(a.ok() ? a.arl : std::nan(""));
    return y;
}

}  // namespace

Plot profile_plot(const Profile& profile) {
    Plot plot;
    const Sides sides = profile.curves.empty() ? Sides::one : profile.curves.front().scheme.sides;
    if (profile.curves.size() == 1)
        plot.title = fmt::format("ARL of the {} CUSUM scheme k = {:.6g}, h = {:.6g}", sides_name(sides),
                               profile.curves.front().scheme.k, profile.curves.front().scheme.h);
    else
        plot.title = fmt::format("ARL of {} {} CUSUM schemes", profile.curves.size(), sides_name(sides));
    plot.x_label = "process mean (standard deviations)";
    plot.y_label = "ARL (log scale)";
    for (std::size_t i = 0; i < profile.curves.size(); ++i) {
        const ProfileCurve& c = profile.curves[i];
        // The sides share the curve's colour index and differ from it in line style.
        const int colour = static_cast<int>(i);
        plot.series.push_back({scheme_label(c), profile.means, values(c.arl), colour, LineStyle::solid});
        if (profile.each_side) {
            plot.series.push_back({c.label + (c.label.empty() ? "" : " ") + "upper side", profile.means,
                                   values(c.upper), colour, LineStyle::dashed});
            plot.series.push_back({c.label + (c.label.empty() ? "" : " ") + "lower side", profile.means,
                                   values(c.lower), colour, LineStyle::dotted});
        }
    }
    for (const RequirementPoint& r : profile.requirements) plot.markers.push_back({r.mean, r.arl, r.label});
    return plot;
}

ProfileReport profile_report(const Module* module, ModuleArlEvaluator& evaluator, const CommandLine& line) {
    ProfileReport out;
    std::vector<Scheme> schemes = line.schemes;
    MeanRange range = line.range;
    std::vector<RequirementPoint> requirements;
    if (line.design) {
        // The module is dereferenced here and nowhere else in this function, so it may be null
        // when the command line gives the schemes.
        schemes = designed_schemes(*module, line, out.report);
        if (schemes.empty()) return out;
        const DesignRequest& r = *line.design;
        range = widened(range, r);
        requirements.push_back({r.mu0, r.arl0, fmt::format("ARL {:g} at mu0 = {:g}", r.arl0, r.mu0)});
        requirements.push_back({r.mu1, r.arl1, fmt::format("ARL {:g} at mu1 = {:g}", r.arl1, r.mu1)});
    }
    Profile profile = compute_profile(evaluator, schemes, range_means(range), line.each_side);
    // compute_profile leaves the requirements empty; they must be set before profile_text prints
    // them in the heading.
    profile.requirements = requirements;
    out.report = {profile_text(profile), profile_exit_code(profile)};
    // Moved last, because the report above reads the profile.
    out.profile = std::move(profile);
    return out;
}

bool write_profile_svg(const Profile& profile, const std::string& path) {
    const std::string svg = render_svg(profile_plot(profile));
    std::FILE* file = std::fopen(path.c_str(), "w");
    bool written = file != nullptr && std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
    // Buffered bytes may not be written until fclose, so its failure counts as a failed write even
    // after a full fwrite.
    if (file != nullptr && std::fclose(file) != 0) written = false;
    return written;
}

}  // namespace mobrelva_host
