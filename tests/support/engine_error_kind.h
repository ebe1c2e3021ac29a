// Test support: which of the engine's errors (designer/model/errors.h) a
// call throws, so that one table row names the kind it expects.
#pragma once

#include <functional>

#include "designer/model/errors.h"

namespace mobrelva::testing {

enum class EngineErrorKind { none, argument, no_solution, unresolved, interrupted, internal, other };

inline const char* kind_name(EngineErrorKind kind) {
    switch (kind) {
    case EngineErrorKind::none: return "none";
    case EngineErrorKind::argument: return "ArgumentError";
    case EngineErrorKind::no_solution: return "NoSolution";
    case EngineErrorKind::unresolved: return "Unresolved";
    case EngineErrorKind::interrupted: return "Interrupted";
    case EngineErrorKind::internal: return "InternalError";
    case EngineErrorKind::other: break;
    }
    return "another exception";
}

inline EngineErrorKind thrown_kind(const std::function<void()>& call) {
    try {
        call();
    } catch (const mobrelva_designer::ArgumentError&) {
        return EngineErrorKind::argument;
    } catch (const mobrelva_designer::NoSolution&) {
        return EngineErrorKind::no_solution;
    } catch (const mobrelva_designer::Unresolved&) {
        return EngineErrorKind::unresolved;
    } catch (const mobrelva_designer::Interrupted&) {
        return EngineErrorKind::interrupted;
    } catch (const mobrelva_designer::InternalError&) {
        return EngineErrorKind::internal;
    } catch (...) {
        return EngineErrorKind::other;
    }
    return EngineErrorKind::none;
}

}  // namespace mobrelva::testing
