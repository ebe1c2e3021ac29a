// What a step of the host ends with: its value, or a one-line reason why it
// has none (a module file that does not load, a block that is not an
// image-information block, a call that the routine's function-table record
// does not allow).  Twin of cli/bridge/outcome.h, kept separate because the
// host sits below the commands and knows no exit codes: the commands turn
// a reason into their Failure, Python into its exception.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace mobrelva_host {

// Why a step of the host has no value: one line for the user.
struct Refusal {
    std::string reason;
};

template <class T = std::monostate>
class HostResult {
public:
    HostResult() requires std::is_same_v<T, std::monostate> = default;
    HostResult(T value) : state_(std::move(value)) {}  // NOLINT: a value converts implicitly, as does a Refusal
    HostResult(Refusal refusal) : state_(std::move(refusal)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const { return std::get<0>(state_); }
    // The reason; valid when !ok().
    const std::string& reason() const { return std::get<1>(state_).reason; }

private:
    std::variant<T, Refusal> state_;
};

// A step that has no value of its own: fine, or a Refusal.
using HostStatus = HostResult<>;

}  // namespace mobrelva_host
