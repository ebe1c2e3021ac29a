// Whole designs through the module's entry point, as the host calls it, and
// the number of run-length evaluations each design takes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "binding/host_services.h"
#include "host/call.h"
#include "host/module_loader.h"
#include "host/service_vector.h"
#include "numeric/fp_control.h"
#include "routine/xcusumhk.h"
#include "runlength/rl_record.h"

// The evaluations are counted on the module's code linked into this program:
// the link wraps run_length_eval (see bench/CMakeLists.txt).
namespace {
int64_t g_evaluations = 0;
}
extern "C" int32_t __real__ZN8mobrelva15run_length_evalEdddPNS_9rl_recordE(double, double, double,
                                                                          mobrelva::rl_record*);
extern "C" int32_t __wrap__ZN8mobrelva15run_length_evalEdddPNS_9rl_recordE(double mean, double k, double h,
                                                                          mobrelva::rl_record* r) {
    ++g_evaluations;
    return __real__ZN8mobrelva15run_length_evalEdddPNS_9rl_recordE(mean, k, h, r);
}

namespace {

using namespace mobrelva_host;

struct design_request {
    const char* type;
    double mu0, mu1, arl0, arl1;
};

// Evaluations per design, through the linked routine with an argument block
// of the host's layout.
int64_t evaluations_of(const design_request& d, ServiceVector& services) {
    mobrelva::set_service_vector(services.vector());
    std::string type = d.type;
    double values[9] = {0, 0, d.mu0, d.mu1, d.arl0, d.arl1, 0, 0, 0};
    struct {
        uint64_t unused;
        int64_t length;
        char* text;
    } descriptor{0, static_cast<int64_t>(type.size()), type.data()};
    alignas(8) unsigned char block[48 + 16 * 8] = {};
    const int32_t count = 7;
    std::memcpy(block + 32, &count, sizeof count);
    void* p = &descriptor;
    std::memcpy(block + 48, &p, sizeof p);
    for (int i = 2; i <= 7; ++i) {
        p = &values[i];
        std::memcpy(block + 48 + 16 * (i - 1), &p, sizeof p);
    }
    const uint32_t saved = mobrelva::fp::read_control();
    mobrelva::fp::set_module_mode();
    g_evaluations = 0;
    mobrelva::xcusumhk_routine(block);
    mobrelva::fp::write_control(saved);
    return g_evaluations;
}

// Calls the request through the loaded module, as the host does, while the
// benchmark runs; `expected` tells an outcome the benchmark is meant to time.
template <class Outcome>
void call_repeatedly(benchmark::State& state, design_request d, Outcome expected, const char* otherwise) {
    ServiceVector services;
    services.capture_messages(true);
    Module module(services);
    if (const HostStatus loaded = module.load(MOBRELVA_MODULE_PATH); !loaded) {
        state.SkipWithError(loaded.reason().c_str());
        return;
    }
    const XcusumhkInputs inputs{d.type, d.mu0, d.mu1, d.arl0, d.arl1, std::nullopt};
    CallOptions options;
    options.timeout_seconds = 0;
    for (auto _ : state) {
        const CallResult r = call_xcusumhk(module, inputs, options);
        if (!expected(r)) state.SkipWithError(otherwise);
        benchmark::DoNotOptimize(r.h);
    }
    state.counters["evaluations"] = static_cast<double>(evaluations_of(d, services));
}

void design(benchmark::State& state, design_request d) {
    call_repeatedly(state, d, [](const CallResult& r) { return r.designed(); }, "no design");
}

// A search that never settles: h climbs to about 27, the run length at mu0
// turns negative, h shrinks by 0.7 and climbs again, until the bound of 1000
// outer steps ends it with the failure status.  What a user waits for the
// worst request of this kind.
void cycling_search(benchmark::State& state, design_request d) {
    constexpr int32_t failure = 120836;
    call_repeatedly(
        state, d, [](const CallResult& r) { return r.fault == FaultKind::none && r.status == failure; },
        "the search did not run to its bound");
}

BENCHMARK_CAPTURE(design, one_sided_0_1_500_10, design_request{"ONESIDED", 0, 1, 500, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(design, one_sided_0_2_1000_5, design_request{"ONESIDED", 0, 2, 1000, 5})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(design, two_sided_0_1_370_12, design_request{"TWOSIDED", 0, 1, 370, 12})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(design, two_sided_0_half_500_40, design_request{"TWOSIDED", 0, 0.5, 500, 40})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cycling_search, one_sided_0_2_1000_20, design_request{"ONESIDED", 0, 2, 1000, 20})
    ->Unit(benchmark::kMillisecond);

}  // namespace
