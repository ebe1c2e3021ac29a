// The ARL curves of one or more schemes over a range of means, as a table.
#pragma once

#include <string>
#include <vector>

#include "cli/module_arl.h"

namespace mobrelva_host {

// The largest relative difference of the module's ARLs from the accurate
// ones at the means checked, and where it is.
struct WorstDifference {
    double difference = 0, mean = 0, accurate = 0;
};

struct ProfileCurve {
    std::string label;  // "A", "B", ... when there are several; "" for one
    Scheme scheme;
    std::vector<ModuleArl> arl;           // one per mean
    std::vector<ModuleArl> upper, lower;  // the two sides alone (each_side only)
    WorstDifference worst_arl, worst_upper, worst_lower;
};

struct RequirementPoint {
    double mean = 0, arl = 0;
    std::string label;  // e.g. "ARL 500 at mu0 = 0"
};

struct Profile {
    std::vector<double> means;
    std::vector<ProfileCurve> curves;
    bool each_side = false;
    std::vector<RequirementPoint> requirements;
};

// At most this many means of a curve (spread over the range) are checked
// against the accurate evaluation.
inline constexpr int profile_checked_means = 101;

Profile compute_profile(ModuleArlEvaluator& evaluator, const std::vector<Scheme>& schemes,
                        const std::vector<double>& means, bool each_side);

// The heading (schemes, requirements), the aligned table (one row per mean;
// "fault" or "failed" where an evaluation did not succeed), a note for each
// of those, and a warning for each curve that the accurate evaluation
// contradicts.
std::string profile_text(const Profile& profile);

// The exit code of the main curves (the sides alone do not count): 0, or
// the largest of a point that did not evaluate (3 failed, 4 fault, 6 time).
int profile_exit_code(const Profile& profile);

}  // namespace mobrelva_host
