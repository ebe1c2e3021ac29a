#include "cli/commands/profile_table.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "cli/app/exit_codes.h"
#include "cli/io/arl_cells.h"
#include "cli/io/text_table.h"
#include "cli/io/text_util.h"

namespace mobrelva_cli {

namespace {

using mobrelva_designer::ArlValue;

constexpr std::size_t max_problem_notes = 10;

std::string scheme_text(const Scheme& s) { return scheme_parameters(s); }

template <class T>
std::size_t failures(const std::vector<EngineAnswer<T>>& values) {
    return std::count_if(values.begin(), values.end(), [](const auto& a) { return !std::holds_alternative<T>(a); });
}

}  // namespace

Profile compute_profile(ModuleArlEvaluator& evaluator, const std::vector<Scheme>& schemes,
                        const std::vector<double>& means, bool each_side, double start) {
    Profile profile;
    profile.means = means;
    profile.each_side = each_side;
    profile.start = start;
    for (std::size_t s = 0; s < schemes.size(); ++s) {
        ProfileCurve curve;
        curve.scheme = schemes[s];
        if (schemes.size() > 1) curve.label = scheme_label(s);
        const Scheme side{Sides::one, curve.scheme.k, curve.scheme.h};
        const Scheme lower_side = curve.scheme.asymmetric ? Scheme{Sides::one, curve.scheme.k_lower, curve.scheme.h_lower}
                                                          : side;
        for (double mean : means) {
            curve.points.push_back(compare_arl(evaluator, curve.scheme, mean, start));
            const ArlPoint& p = curve.points.back();
            if (p.module && p.module->ok() && p.engine_value() != nullptr &&
                !(p.relative_difference <= curve.worst.difference))
                curve.worst = {p.relative_difference, mean, p.engine_value()->arl};
            if (each_side) {
                // The lower side, whose steps have mean -(mean + k), is the upper side at -mean.
                curve.upper.push_back(engine_arl(side, mean, start));
                curve.lower.push_back(engine_arl(lower_side, -mean, start));
            }
        }
        profile.curves.push_back(std::move(curve));
    }
    return profile;
}

std::string profile_text(const Profile& profile) {
    std::string text;
    if (profile.curves.empty()) return text;
    const Sides sides = profile.curves.front().scheme.sides;
    const bool with_module = module_compared(profile.curves.front().scheme, profile.start);
    if (profile.curves.size() == 1) {
        text += fmt::format("{} CUSUM scheme ", sides_name(sides)) + scheme_text(profile.curves.front().scheme) + "\n";
    } else {
        text += fmt::format("{} CUSUM schemes\n", sides_name(sides));
        for (const ProfileCurve& c : profile.curves) text += "  " + c.label + ": " + scheme_text(c.scheme) + "\n";
    }
    for (std::size_t i = 0; i < profile.requirements.size(); ++i)
        text += (i == 0 ? "required: " : ", ") + profile.requirements[i].label;
    if (!profile.requirements.empty()) text += "\n";
    if (profile.start != 0)
        text += fmt::format("ARL from the head start {} by the design engine", profile.start);
    else
        text += with_module ? "ARL from 0 by the design engine, and by the module's evaluation (24 nodes; * flagged)"
                            : "ARL from 0 by the design engine";
    text += profile.each_side ? ", with the upper and the lower side alone:\n" : ":\n";

    std::vector<std::string> header = {"mean"};
    for (const ProfileCurve& c : profile.curves) {
        const std::string suffix = c.label.empty() ? "" : " " + c.label;
        header.push_back("ARL" + suffix);
        if (with_module) header.push_back("module" + suffix);
        if (profile.each_side) {
            header.push_back("upper" + suffix);
            header.push_back("lower" + suffix);
        }
    }
    TextTable table(header);
    for (std::size_t i = 0; i < profile.means.size(); ++i) {
        std::vector<std::string> row = {fmt::format("{:g}", profile.means[i])};
        for (const ProfileCurve& c : profile.curves) {
            row.push_back(engine_arl_cell(c.points[i].engine, 7));
            if (with_module) row.push_back(module_arl_cell(c.points[i], 7, "*"));
            if (profile.each_side) {
                row.push_back(engine_arl_cell(c.upper[i], 7));
                row.push_back(engine_arl_cell(c.lower[i], 7));
            }
        }
        table.add_row(row);
    }
    text += table.render();

    std::size_t problems = 0;
    std::string notes;
    auto note = [&](const std::string& line) {
        if (++problems <= max_problem_notes) notes += line + "\n";
    };
    for (const ProfileCurve& c : profile.curves) {
        const std::string of = c.label.empty() ? "" : " of " + c.label;
        std::size_t module_failures = 0;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const ArlPoint& p = c.points[i];
            if (const std::string* why = std::get_if<std::string>(&p.engine))
                note(fmt::format("at mean {:g} the engine could not evaluate the ARL{}: {}", profile.means[i], of, *why));
            if (p.module && !p.module->ok()) ++module_failures;
        }
        const std::pair<const std::vector<EngineAnswer<ArlValue>>*, const char*> sides_alone[] = {
            {&c.upper, "upper"}, {&c.lower, "lower"}};
        for (const auto& [values, name] : sides_alone)
            for (std::size_t i = 0; i < values->size(); ++i)
                if (const std::string* why = std::get_if<std::string>(&(*values)[i]))
                    note(fmt::format("at mean {:g} the engine could not evaluate the {} side's ARL{}: {}",
                                     profile.means[i], name, of, *why));
        if (module_failures > 0)
            notes += fmt::format("flagged: the module's evaluation{} did not succeed at {} mean{}\n", of,
                                 module_failures, module_failures == 1 ? "" : "s");
        if (c.worst.difference > module_flag_threshold) {
            const std::string cause = accuracy_cause(c.scheme.h, c.worst.arl);
            notes += fmt::format("flagged: the module's ARL{} differs from the engine's by up to {:.1e} (relative), "
                                 "at mean {:g}",
                                 of, c.worst.difference, c.worst.mean) +
                     (cause.empty() ? "" : "; " + cause) + "\n";
        }
    }
    std::size_t side_problems = 0;
    for (const ProfileCurve& c : profile.curves) side_problems += failures(c.upper) + failures(c.lower);
    if (side_problems > 0 && profile_exit_code(profile) == exit_designed)
        notes += fmt::format(
            "note: {} point{} of the side curves did not evaluate; the main curve did, so the exit code is 0\n",
            side_problems, side_problems == 1 ? "" : "s");
    if (problems > max_problem_notes)
        notes += fmt::format("... and {} more evaluations that did not succeed\n", problems - max_problem_notes);
    return text + notes;
}

int profile_exit_code(const Profile& profile) {
    for (const ProfileCurve& c : profile.curves)
        for (const ArlPoint& p : c.points)
            if (p.engine_value() == nullptr || !std::isfinite(p.engine_value()->arl)) return exit_failure_status;
    return exit_designed;
}

}  // namespace mobrelva_cli
