// The profile command: the ARL curves of given or designed schemes, as a
// table and, on request, as an SVG picture.
#pragma once

#include <cstdio>
#include <optional>

#include "cli/commands/profile_options.h"
#include "cli/app/command_report.h"
#include "cli/bridge/module_arl.h"
#include "cli/commands/profile_table.h"
#include "cli/io/svg_plot.h"

namespace mobrelva_cli {

// The picture of a profile: one curve per scheme (and dashed/dotted ones for
// the upper/lower sides), the requirements marked.
Plot profile_plot(const Profile& profile);

struct ProfileReport {
    CommandReport report;            // the table, or why no scheme was designed
    std::optional<Profile> profile;  // absent when no scheme was designed
};

// The profile that `line` asks for: of line.schemes, or of the schemes the
// engine designs for line.design.
ProfileReport profile_report(ModuleArlEvaluator& evaluator, const ProfileOptions& line);

}  // namespace mobrelva_cli
