// Calling XCUSUMHK(type, mean, mean, arl, arl, h out, k out [, h0]) as the
// host's users do, and reading its two output slots (and what it did to its
// type text) back from the argument block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/routine_call.h"

namespace mobrelva_host {

inline constexpr char xcusumhk_name[] = "XCUSUMHK";
inline constexpr int xcusumhk_output_h = 6;  // argument positions of the two outputs
inline constexpr int xcusumhk_output_k = 7;

struct XcusumhkInputs {
    std::string type;  // "ONESIDED", "TWOSIDED", "O", "T", any case
    double mean1 = 0, mean2 = 0;
    double arl1 = 0, arl2 = 0;
    std::optional<double> h0;  // argument 8 when present
};

// Argument i of a raw call: a double or a text.
using RawArgument = std::variant<double, std::string>;

// A call whose argument block the caller controls: the count written at
// byte 32 may differ from the number of slots, and no argument checks are
// made against the function-table record.
struct RawCall {
    int32_t count = 0;
    std::vector<RawArgument> arguments;  // slot i+1 holds arguments[i]
    CallOptions options;
};

struct CallResult {
    bool called = false;  // false: refused by the host before the call (see error)
    std::string error;    // why the host refused the call
    FaultKind fault = FaultKind::none;
    int32_t status = 0;   // valid when called and fault == none
    double h = 0, k = 0;  // arguments 6 and 7 after the call (when numeric)
    bool h_missing = false, k_missing = false;
    unsigned char status_flags = 0;  // byte 41 after the call
    std::string type_after;          // argument 1's text after the call
    bool text_guard_intact = true;   // nothing written past argument 1's text
    std::vector<std::string> messages;  // captured during the call (when capturing)

    bool error_flag() const { return (status_flags & 0x01) != 0; }
    // A scheme was designed: status 0 and both outputs set.
    bool designed() const { return called && fault == FaultKind::none && status == 0 && !h_missing && !k_missing; }
};

// XCUSUMHK with 7 arguments, or 8 when h0 is given; the outputs start as 0.
CallResult call_xcusumhk(const Module& module, const XcusumhkInputs& inputs, const CallOptions& options = {});

// XCUSUMHK with a block built exactly as `call` says.
CallResult call_xcusumhk_raw(const Module& module, const RawCall& call);

}  // namespace mobrelva_host
