// The exit code, and the words, of a design whose search for h, k or a
// Phase I size ended without a value.
#pragma once

#include "cli/bridge/exit_codes.h"
#include "cli/bridge/engine.h"

namespace mobrelva_cli {

// 1 (no scheme) when no value gives what was asked; 3 when the engine could
// not resolve one, which says nothing of whether a scheme exists.
inline int search_exit_code(const EngineFailure& failure) {
    return failure.kind == EngineFailure::Kind::none_exists ? exit_no_scheme : exit_failure_status;
}

// What the report says before the engine's reason: "no scheme" (or
// `what_none`) when none exists, "not resolved" when the engine could not
// tell.
inline const char* search_failure_words(const EngineFailure& failure, const char* what_none = "no scheme") {
    return failure.kind == EngineFailure::Kind::none_exists ? what_none : "not resolved";
}

}  // namespace mobrelva_cli
