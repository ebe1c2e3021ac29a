// What a step of a command ends with: its value, or a Failure, the one-line
// message for the user and the exit code the command ends with.  Every
// check of the command line, of a request and of a batch's input, and every
// command, reports through it; it lies at the bottom of cli/ so that each
// folder can.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "cli/bridge/exit_codes.h"

namespace mobrelva_cli {

struct Failure {
    std::string message;
    int exit_code = exit_usage;
};

template <class T = std::monostate>
class Outcome {
public:
    Outcome() requires std::is_same_v<T, std::monostate> = default;
    Outcome(T value) : state_(std::move(value)) {}  // NOLINT: a value converts implicitly, as does a Failure
    Outcome(Failure failure) : state_(std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const { return std::get<0>(state_); }
    T& value() { return std::get<0>(state_); }
    const Failure& failure() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

// A step that has no value of its own: fine, or a Failure.
using Status = Outcome<>;

// A usage error: the command line, an input file or a row is wrong.
inline Failure usage(std::string message) { return Failure{std::move(message), exit_usage}; }

}  // namespace mobrelva_cli
