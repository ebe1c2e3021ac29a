#include "host/routine_call.h"

#include "host/record_layout.h"

namespace mobrelva_host {

HostStatus check_arguments(const Routine& routine, const std::vector<ArgumentKind>& kinds) {
    const FunctionRecordInfo& info = routine.info;
    const int n = static_cast<int>(kinds.size());
    if (n < info.min_args || n > info.max_args)
        return Refusal{info.name + " takes " + std::to_string(info.min_args) + " to " +
                       std::to_string(info.max_args) + " arguments, not " + std::to_string(n)};
    for (int i = 1; i <= n; ++i) {
        const unsigned wanted = info.type_of(i);
        const unsigned given = kinds[i - 1] == ArgumentKind::character ? layout::argument_type_character
                                                                       : layout::argument_type_numeric;
        if (wanted != given)
            return Refusal{"argument " + std::to_string(i) + " of " + info.name + " must be " +
                           (wanted == layout::argument_type_character ? "a text"
                            : wanted == layout::argument_type_numeric ? "a number"
                                                                      : "of type code " + std::to_string(wanted))};
    }
    return {};
}

RoutineCall call_routine(const Routine& routine, ServiceVector& services, ArgumentBlock& block,
                         double timeout_seconds) {
    RoutineCall result;
    const std::size_t first_message = services.messages().size();
    int32_t status = 0;
    RoutineEntry entry = routine.entry;
    void* data = block.data();
    result.fault = run_guarded([&] { status = entry(data); }, timeout_seconds);
    result.status = result.fault == FaultKind::none ? status : 0;
    result.status_flags = block.status_flags();
    result.messages = services.take_messages_after(first_message);
    return result;
}

}  // namespace mobrelva_host
