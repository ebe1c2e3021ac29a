// One row of the batch command designed: by the engine, and through the
// module's XCUSUMHK beside it.
#pragma once

#include <optional>

#include "cli/bridge/module_arl.h"
#include "cli/io/batch_csv.h"
#include "host/call.h"
#include "host/module_loader.h"

namespace mobrelva_cli {

// The result of one request: the engine's design, and the module's
// XCUSUMHK: designed (h, k, the ARLs at mu0 and mu1 by the module's
// evaluation; the message flags where the engine's ARL differs),
// no_scheme (the module's messages), failure, fault or timeout.
// With `phase1`, also the guaranteed h of the engine's first scheme.
BatchResult design_batch_row(const mobrelva_host::Module& module, ModuleArlEvaluator& evaluator,
                             const ModuleRequest& request, const mobrelva_host::CallOptions& options,
                             const std::optional<BatchPhase1>& phase1 = std::nullopt);

}  // namespace mobrelva_cli
