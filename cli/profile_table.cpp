/*
 * Evaluates schemes over a list of means and turns the results into a table with notes.
 * compute_profile runs the evaluator point by point and compares a sample of the points with
 * accurate_arl, keeping each curve's worst difference in the Profile. profile_text and
 * profile_exit_code read that Profile and evaluate nothing themselves. The vectors of a curve run
 * parallel to profile.means, so index i stands for the same mean throughout.
 */
#include "cli/profile_table.h"

#include <algorithm>

#include <fmt/format.h>

#include "cli/accurate_arl.h"
#include "cli/arl_check.h"
#include "cli/call_outcome.h"
#include "cli/exit_codes.h"
#include "cli/text_table.h"
#include "cli/text_util.h"

namespace mobrelva_host {

namespace {

constexpr std::size_t max_problem_notes = 10;

std::string cell(const ModuleArl& a) {
    if (a.ok()) return fmt::format("{:.7g}", a.arl);
    return a.fault != FaultKind::none ? "fault" : "failed";
}

// Keeps the largest relative difference and where it occurred; on a tie the earlier mean stays. A
// point that did not evaluate has no ARL to compare and is left to the notes.
void track(WorstDifference& worst, const ModuleArl& module, double accurate, double mean) {
    if (!module.ok()) return;
    const double d = relative_difference(module.arl, accurate);
    if (!(d <= worst.difference)) worst = {d, mean, accurate};
}

std::string scheme_text(const Scheme& s) { return fmt::format("k = {:.17g}, h = {:.17g}", s.k, s.h); }

}  // namespace

Profile compute_profile(ModuleArlEvaluator& evaluator, const std::vector<Scheme>& schemes,
                        const std::vector<double>& means, bool each_side) {
    Profile profile;
    profile.means = means;
    profile.each_side = each_side;
    const std::size_t n = means.size();
    // Rounded up, so that at most profile_checked_means points are checked: 250 means give (250 +
    // 100) / 101 = 3, and indices 0, 3, ..., 249 make 84 checks. With up to 101 means the result
    // is 1 and none is skipped.
    const std::size_t check_every = std::max<std::size_t>(1, (n + profile_checked_means - 1) / profile_checked_means);
    for (std::size_t s = 0; s < schemes.size(); ++s) {
        ProfileCurve curve;
        curve.scheme = schemes[s];
        // A single scheme keeps an empty label, which the text and plot code take as the sign to
        // print none. Otherwise s = 2 gives C, and s = 26 starts again at A.
        if (schemes.size() > 1) curve.label = std::string(1, static_cast<char>('A' + s % 26));
        for (std::size_t i = 0; i < n; ++i) {
            curve.arl.push_back(evaluator.evaluate(curve.scheme, means[i]));
            if (each_side) {
                curve.upper.push_back(evaluator.evaluate_upper(curve.scheme.k, curve.scheme.h, means[i]));
                curve.lower.push_back(evaluator.evaluate_lower(curve.scheme.k, curve.scheme.h, means[i]));
            }
            if (i % check_every != 0) continue;
            const Scheme& sc = curve.scheme;
            track(curve.worst_arl, curve.arl.back(), accurate_arl(sc, means[i]), means[i]);
            if (each_side) {
                track(curve.worst_upper, curve.upper.back(), accurate_arl({Sides::one, sc.k, sc.h}, means[i]),
                      means[i]);
                // The lower side at mean m behaves as an upper side at -m, so the accurate value
                // for mean 0.5 is taken at -0.5. The mean recorded stays 0.5, as the table shows
                // it.
                track(curve.worst_lower, curve.lower.back(), accurate_arl({Sides::one, sc.k, sc.h}, -means[i]),
                      means[i]);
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
    if (profile.curves.size() == 1) {
        text += fmt::format("{} CUSUM scheme ", sides_name(sides)) + scheme_text(profile.curves.front().scheme) + "\n";
    } else {
        text += fmt::format("{} CUSUM schemes\n", sides_name(sides));
        for (const ProfileCurve& c : profile.curves) text += "  " + c.label + ": " + scheme_text(c.scheme) + "\n";
    }
    for (std::size_t i = 0; i < profile.requirements.size(); ++i)
        text += (i == 0 ? "required: " : ", ") + profile.requirements[i].label;
    if (!profile.requirements.empty()) text += "\n";
    text += "ARL from 0 by the module's run-length evaluation";
    text += profile.each_side ? ", with the upper and the lower side alone:\n" : ":\n";

    std::vector<std::string> header = {"mean"};
    // The order of the columns here must match the order in which the rows below push their cells.
    for (const ProfileCurve& c : profile.curves) {
        const std::string suffix = c.label.empty() ? "" : " " + c.label;
        header.push_back("ARL" + suffix);
        if (profile.each_side) {
            header.push_back("upper" + suffix);
            header.push_back("lower" + suffix);
        }
    }
    TextTable table(header);
    for (std::size_t i = 0; i < profile.means.size(); ++i) {
        std::vector<std::string> row = {fmt::format("{:g}", profile.means[i])};
        for (const ProfileCurve& c : profile.curves) {
            row.push_back(cell(c.arl[i]));
            if (profile.each_side) {
                row.push_back(cell(c.upper[i]));
                row.push_back(cell(c.lower[i]));
            }
        }
        table.add_row(row);
    }
    text += table.render();

    std::size_t problems = 0;
    std::string notes;
    for (const ProfileCurve& c : profile.curves) {
        const std::string of = c.label.empty() ? "" : " of " + c.label;
        struct Part {
            const std::vector<ModuleArl>& values;
            const WorstDifference& worst;
            const char* name;
        };
        const Part parts[] = {{c.arl, c.worst_arl, "ARL"},
                              {c.upper, c.worst_upper, "upper side's ARL"},
                              {c.lower, c.worst_lower, "lower side's ARL"}};
        // Without each_side the upper and lower vectors are empty, so those parts add no
        // evaluation notes.
        for (const Part& part : parts) {
            for (std::size_t i = 0; i < part.values.size(); ++i) {
                const ModuleArl& a = part.values[i];
                if (a.ok()) continue;
                // Counting goes on past the limit, across curves and parts, so that the closing
                // line can tell how many were left out: 13 problems give 10 notes and "... and 3
                // more".
                if (++problems > max_problem_notes) continue;
                notes +=
                    fmt::format("at mean {:g} the {}{}: ", profile.means[i], part.name, of) + evaluation_problem(a);
                for (const std::string& m : message_lines(a.messages)) notes += "; the evaluation printed: " + m;
                notes += "\n";
            }
            if (part.worst.difference <= accuracy_warning_threshold) continue;
            const std::string cause = accuracy_cause(c.scheme.h, part.worst.accurate);
            notes +=
                fmt::format(
                    "warning: the module's {}{} differs from the more accurate {}-node evaluation by up "
                    "to {:.1e} (relative), at mean {:g}",
                    part.name, of.c_str(), accurate_node_count(c.scheme.h), part.worst.difference, part.worst.mean) +
                (cause.empty() ? "" : "; " + cause) + "\n";
        }
    }
    std::size_t side_problems = 0;
    for (const ProfileCurve& c : profile.curves)
        for (const std::vector<ModuleArl>* side : {&c.upper, &c.lower})
            side_problems += std::count_if(side->begin(), side->end(), [](const ModuleArl& a) { return !a.ok(); });
    // The note states that the exit code is 0, so it is printed only when the main curves gave
    // that code; a failure on a side curve does not change it.
    if (side_problems > 0 && profile_exit_code(profile) == exit_designed)
        notes += fmt::format(
            "note: {} point{} of the side curves did not evaluate; the main curve did, so the exit code is 0\n",
            side_problems, side_problems == 1 ? "" : "s");
    if (problems > max_problem_notes)
        notes += fmt::format("... and {} more evaluations that did not succeed\n", problems - max_problem_notes);
    return text + notes;
}

// The largest code wins: a fault (4) at one mean and a timeout (6) at another give 6. A profile
// without curves gives exit_designed.
int profile_exit_code(const Profile& profile) {
    int code = exit_designed;
    for (const ProfileCurve& c : profile.curves)
        for (const ModuleArl& a : c.arl)
            if (!a.ok()) code = std::max(code, evaluation_exit_code(a.fault));
    return code;
}

}  // namespace mobrelva_host
