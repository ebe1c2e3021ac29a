#include "host/call.h"

#include "host/record_layout.h"

namespace mobrelva_host {

namespace {

const Routine* xcusumhk(const Module& module, CallResult& result) {
    const Routine* routine = module.find_routine(xcusumhk_name);
    if (routine == nullptr) result.error = std::string("the module offers no routine ") + xcusumhk_name;
    return routine;
}

// The routine's call, then what XCUSUMHK leaves in its slots: the type text
// (argument 1) and the two outputs (arguments 6 and 7).
CallResult call_and_read(const Routine& routine, ServiceVector& services, ArgumentBlock& block,
                         double timeout_seconds) {
    RoutineCall call = call_routine(routine, services, block, timeout_seconds);
    CallResult result;
    result.called = true;
    result.fault = call.fault;
    result.status = call.status;
    result.status_flags = call.status_flags;
    result.messages = std::move(call.messages);
    if (block.is_text(1)) {
        result.type_after = block.text(1);
        result.text_guard_intact = block.text_guard_intact(1);
    }
    if (block.is_number(xcusumhk_output_h)) {
        result.h = block.number(xcusumhk_output_h);
        result.h_missing = layout::is_missing(result.h);
    }
    if (block.is_number(xcusumhk_output_k)) {
        result.k = block.number(xcusumhk_output_k);
        result.k_missing = layout::is_missing(result.k);
    }
    return result;
}

}  // namespace

CallResult call_xcusumhk(const Module& module, const XcusumhkInputs& inputs, const CallOptions& options) {
    CallResult refused;
    const Routine* routine = xcusumhk(module, refused);
    if (routine == nullptr) return refused;

    const int count = inputs.h0 ? 8 : 7;
    std::vector<ArgumentKind> kinds(count, ArgumentKind::numeric);
    kinds[0] = ArgumentKind::character;
    if (const HostStatus allowed = check_arguments(*routine, kinds); !allowed) {
        refused.error = allowed.reason();
        return refused;
    }

    ArgumentBlock block(count);
    block.set_status_flags(options.status_flags);
    block.set_text(1, inputs.type);
    block.set_number(2, inputs.mean1);
    block.set_number(3, inputs.mean2);
    block.set_number(4, inputs.arl1);
    block.set_number(5, inputs.arl2);
    block.set_number(xcusumhk_output_h, 0.0);
    block.set_number(xcusumhk_output_k, 0.0);
    if (inputs.h0) block.set_number(8, *inputs.h0);
    return call_and_read(*routine, module.services(), block, options.timeout_seconds);
}

CallResult call_xcusumhk_raw(const Module& module, const RawCall& call) {
    CallResult refused;
    const Routine* routine = xcusumhk(module, refused);
    if (routine == nullptr) return refused;

    ArgumentBlock block(static_cast<int>(call.arguments.size()));
    block.set_count(call.count);
    block.set_status_flags(call.options.status_flags);
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        const int position = static_cast<int>(i) + 1;
        if (const double* number = std::get_if<double>(&call.arguments[i]))
            block.set_number(position, *number);
        else
            block.set_text(position, std::get<std::string>(call.arguments[i]));
    }
    return call_and_read(*routine, module.services(), block, call.options.timeout_seconds);
}

}  // namespace mobrelva_host
