// The batch command: many design requests from a CSV, each designed through
// the module on its own (in worker processes when --jobs asks for more than
// one), the results as a CSV in the input's order.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/batch_csv.h"
#include "cli/command_line.h"
#include "cli/module_arl.h"
#include "host/module_loader.h"

namespace mobrelva_host {

// Inputs with more rows than this report progress.
inline constexpr std::size_t batch_progress_rows = 200;

// The result of one request: the engine's design, and the module's
// XCUSUMHK: designed (h, k, the ARLs at mu0 and mu1 by the module's
// evaluation; the message flags where the engine's ARL differs),
// no_scheme (the module's messages), failure, fault or timeout.
BatchResult design_batch_row(const Module& module, ModuleArlEvaluator& evaluator, const DesignRequest& request,
                             const CallOptions& options);

struct BatchSettings {
    CallOptions options;
    int jobs = 1;  // worker processes; 1: every row in this process
    OutputFormat format = OutputFormat::text;  // text: CSV; json: JSON lines
};

// Runs a whole input text: the header, then one result row per request
// line (blank lines are skipped); JSON lines have no header.  The output
// goes to `out`; progress, for large inputs, to `progress` (may be null).
// Returns the exit code: the largest of the rows' (0 when the engine finds
// a scheme, 1 when it finds none, 2 for an invalid row, 3 when the engine
// could not design); 2 with `error` set when the input has no valid header.
int run_batch(const Module& module, ModuleArlEvaluator& evaluator, std::string_view input,
              const BatchSettings& settings, std::FILE* out, std::FILE* progress, std::string& error);

// The command: reads the file (or standard input), writes to --out (a
// temporary file renamed when complete; "-" or none: standard output).
int run_batch_command(const Module& module, ModuleArlEvaluator& evaluator, const CommandLine& line);

}  // namespace mobrelva_host
