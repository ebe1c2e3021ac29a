// The engine's results depend on their arguments alone: the kernel tables a
// thread keeps between calls must never change a bit of a later result
// (batch workers and repeated commands rely on it).
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "designer/design.h"
#include "designer/run_length.h"
#include "designer/run_length_distribution.h"
#include "designer/steady_state.h"

namespace {

using namespace mobrelva_designer;

// Every double an entry point returns for a fixed list of requests, in order.
std::vector<double> results() {
    std::vector<double> out;
    const Scheme one{Sides::one, 0.5, 4.0}, two{Sides::two, 0.5, 20.0};
    for (double mean : {0.0, 0.75}) {
        for (const Scheme& s : {one, two}) {
            const ArlValue v = arl(s, mean);
            out.insert(out.end(), {v.arl, v.error_estimate});
        }
        const ArlValue head = arl(one, mean, 2.0);
        out.insert(out.end(), {head.arl, head.error_estimate});
    }
    const ArlValue steady = steady_state_arl(one, 1.0, 0.0);
    out.insert(out.end(), {steady.arl, steady.error_estimate, run_length_cdf(one, 0.0, 100)});
    out.push_back(static_cast<double>(run_length_quantile(one, 0.0, 0.9).value()));
    for (const DesignRequest& r : {DesignRequest{Sides::one, 0, 1, 500, 10}, DesignRequest{Sides::two, 0, 1, 370, 12}}) {
        const DesignResult d = design(r);
        for (const DesignPoint& p : d.schemes) out.insert(out.end(), {p.k, p.h, p.arl_mu0, p.arl_mu1});
        out.insert(out.end(), {d.minimum.k, d.minimum.h, d.minimum.arl_mu1});
    }
    out.push_back(h_for_k(Sides::one, 0.5, 0.0, 500.0));
    out.push_back(k_for_h(Sides::two, 4.0, 0.0, 168.0));
    return out;
}

// Calls that leave tables of the same grids (and others) in the thread.
void warm_up() {
    const Scheme one{Sides::one, 0.5, 4.0}, two{Sides::two, 0.5, 20.0};
    for (double mean = -1; mean <= 2; mean += 0.25) {
        (void)arl(one, mean);
        (void)arl(two, mean);
        (void)arl(one, mean, 2.0);
    }
    (void)arl(Scheme{Sides::one, 3.0, 4.0}, 0.0);  // a long reach on a grid met above
    (void)design(DesignRequest{Sides::one, 0, 1, 500, 5});
    (void)run_length_quantile(one, 0.5, 0.5);
}

TEST(DesignerHistory, ResultsDependOnTheArgumentsAlone) {
    std::vector<double> fresh, warmed, again;
    std::thread([&] { fresh = results(); }).join();
    std::thread([&] {
        warm_up();
        warmed = results();
        again = results();
    }).join();
    ASSERT_EQ(fresh.size(), warmed.size());
    ASSERT_EQ(fresh.size(), again.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(std::memcmp(&fresh[i], &warmed[i], sizeof(double)), 0) << "result " << i << ": " << fresh[i] << " vs " << warmed[i];
        EXPECT_EQ(std::memcmp(&fresh[i], &again[i], sizeof(double)), 0) << "result " << i << ": " << fresh[i] << " vs " << again[i];
    }
}

}  // namespace
