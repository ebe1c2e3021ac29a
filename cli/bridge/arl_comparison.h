// A scheme's ARL at one mean by the engine, with the module's 24-node
// value beside it and flagged where the two disagree.
#pragma once

#include <optional>
#include <string>

#include "cli/bridge/engine.h"
#include "cli/bridge/module_arl.h"

namespace mobrelva_cli {

// The module's ARL is flagged when it differs from the engine's by more
// than this (relative), or when its evaluation failed.
inline constexpr double module_flag_threshold = 1e-6;

struct ArlPoint {
    double mean = 0;
    EngineAnswer<mobrelva_designer::ArlValue> engine = EngineFailure{};
    std::optional<ModuleArl> module;  // absent where !module_compared
    double relative_difference = 0;   // of the module's ARL from the engine's (when both are there)

    const mobrelva_designer::ArlValue* engine_value() const { return std::get_if<mobrelva_designer::ArlValue>(&engine); }
    bool flagged() const;
};

// Whether the module's value goes beside the engine's: it evaluates one-
// and two-sided schemes with equal sides, from 0 only.
bool module_compared(const Scheme& scheme, double start);

// The engine's ARL from `start`, and the module's where module_compared.
ArlPoint compare_arl(ModuleArlEvaluator& evaluator, const Scheme& scheme, double mean, double start = 0);

// |a - b| / |b|; 0 when both are equal (also both infinite).
double relative_difference(double a, double b);

// An ARL for a report: with `digits` significant digits, or "beyond the
// double range" for an ARL above the largest double (the engine's inf).
std::string arl_text(double arl, int digits);

// Why the module's ARL of a scheme with decision interval h may be off when
// the true ARL is `arl`: "24 nodes are too few for h = 21.08", "1 - P loses
// digits at an ARL this large", or "" when neither applies.
std::string accuracy_cause(double h, double arl);

// What went wrong in a module evaluation: "floating-point division by zero",
// "the run-length evaluation failed", ...; "" when it succeeded.
std::string evaluation_problem(const ModuleArl& arl);

// "" unless the point is flagged: one line naming the mean, the module's
// value or failure, the engine's value, their difference and, where it is
// clear, the cause.
std::string module_flag_note(const ArlPoint& point, const Scheme& scheme);

}  // namespace mobrelva_cli
