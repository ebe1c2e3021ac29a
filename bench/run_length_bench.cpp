// Run-length evaluation of the standard scheme k = 0.5 at h = 4 and 5.
#include <benchmark/benchmark.h>

#include <vector>

#include "binding/host_services.h"
#include "host/service_vector.h"
#include "numeric/cpu_features.h"
#include "numeric/fp_control.h"
#include "runlength/run_length_eval.h"

namespace {

// Arguments: two_sided, skip_dh, h.
void BM_run_length_eval(benchmark::State& state) {
    mobrelva_host::ServiceVector services;
    // The host stubs index this vector without a null check, so it is set before anything that may
    // call them.
    mobrelva::set_service_vector(services.vector());
    std::vector<double> work(mobrelva::rl_work_doubles);
    mobrelva::rl_record record{};
    record.work = work.data();
    record.avx2 = mobrelva::cpu_has_avx2() ? 1 : 0;
    record.two_sided = static_cast<int32_t>(state.range(0));
    record.skip_dh = static_cast<int32_t>(state.range(1));
    const double h = static_cast<double>(state.range(2));
    // The caller's control word is saved before the switch to the module's mode and put back once
    // the loop ends.
    const uint32_t saved = mobrelva::fp::read_control();
    mobrelva::fp::set_module_mode();
    for (auto _ : state) {
        benchmark::DoNotOptimize(mobrelva::run_length_eval(1.0, 0.5, h, &record));
        // The ARL comes back in the record, apart from the return value, so both are kept
        // observable.
        benchmark::DoNotOptimize(record.arl);
    }
    mobrelva::fp::write_control(saved);
    state.SetLabel(std::string(record.two_sided ? "two-sided" : "one-sided") +
                   (record.skip_dh ? ", no h-derivatives" : ", with h-derivatives"));
}
// Eight runs, all at mean 1; arguments 1, 0, 4 time the two-sided scheme with h-derivatives at h =
// 4.
BENCHMARK(BM_run_length_eval)->ArgsProduct({{0, 1}, {1, 0}, {4, 5}})->Unit(benchmark::kMicrosecond);

}  // namespace
