#include "cli/bridge/module_arl.h"

#include "binding/host_services.h"
#include "runlength/rl_record.h"
#include "runlength/run_length_eval.h"

namespace mobrelva_cli {

ModuleArlEvaluator::ModuleArlEvaluator(mobrelva_host::ServiceVector& services, double timeout_seconds)
    : services_(services), timeout_seconds_(timeout_seconds), work_(mobrelva::rl_work_doubles) {
    mobrelva::set_service_vector(services.vector());
}

ModuleArl ModuleArlEvaluator::evaluate(const Scheme& scheme, double mean) {
    ModuleArl result;
    result.timeout_seconds = timeout_seconds_;
    mobrelva::rl_record record{};
    record.work = work_.data();
    record.two_sided = scheme.sides == Sides::two ? 1 : 0;
    record.skip_dh = 0;
    const std::size_t first_message = services_.messages().size();
    int32_t status = 0;
    const double k = scheme.k, h = scheme.h;
    result.fault = mobrelva_host::run_guarded([&] { status = mobrelva::run_length_eval(mean, k, h, &record); },
                                              timeout_seconds_);
    result.failed = result.fault == mobrelva_host::FaultKind::none && status != 0;
    if (result.ok()) {
        result.arl = record.arl;
        result.arl_dk = record.arl_dk;
        result.arl_dh = record.arl_dh;
    }
    result.messages = services_.take_messages_after(first_message);
    return result;
}

}  // namespace mobrelva_cli
