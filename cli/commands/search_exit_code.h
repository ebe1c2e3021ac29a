// The exit code, and the words, of a design whose search for h, k or a
// Phase I size ended without a value.
#pragma once

#include "cli/bridge/exit_codes.h"
#include "cli/bridge/engine.h"

namespace mobrelva_cli {

// 1 (no scheme) when no value gives what was asked; 2 when the engine
// refused an argument; 3 when the engine could not resolve one, which says
// nothing of whether a scheme exists, and when it failed inside.
inline int search_exit_code(const EngineFailure& failure) {
    switch (failure.kind) {
    case EngineFailure::Kind::none_exists: return exit_no_scheme;
    case EngineFailure::Kind::argument: return exit_usage;
    case EngineFailure::Kind::unresolved:
    case EngineFailure::Kind::interrupted:
    case EngineFailure::Kind::internal: break;
    }
    return exit_failure_status;
}

// What the report says before the engine's reason: "no scheme" (or
// `what_none`) when none exists, "not resolved" when the engine could not
// tell, "not designed" when it refused or failed (the reason says how).
inline const char* search_failure_words(const EngineFailure& failure, const char* what_none = "no scheme") {
    switch (failure.kind) {
    case EngineFailure::Kind::none_exists: return what_none;
    case EngineFailure::Kind::unresolved: return "not resolved";
    case EngineFailure::Kind::argument:
    case EngineFailure::Kind::interrupted:
    case EngineFailure::Kind::internal: break;
    }
    return "not designed";
}

}  // namespace mobrelva_cli
