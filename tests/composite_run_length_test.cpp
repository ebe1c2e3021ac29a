// Where the run length on panels of the 24-point rule can be trusted: one
// panel for h <= 12, ceil(h / 12) panels up to h = 48.  Both against the composite rule on panels two to
// four times narrower (self-convergence; its agreement with the textbook values
// is checked with the 24-point rule's in run_length_eval_test), over a grid
// of step means d = mean - k and decision intervals, for run lengths up to
// 1e9.
#include "runlength/composite_run_length.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "binding/host_services.h"
#include "host/service_vector.h"
#include "numeric/cpu_features.h"
#include "numeric/fp_control.h"
#include "routine/design_check.h"
#include "runlength/run_length_eval.h"
#include "tests/support/fp_environment.h"

namespace {

using mobrelva::composite_run_length;
using mobrelva::composite_storage_doubles;

class CompositeRunLength : public mobrelva::testing::FpEnvironmentTest {
protected:
    void SetUp() override {
        FpEnvironmentTest::SetUp();
        services_.capture_messages(true);
        mobrelva::set_service_vector(services_.vector());
        mobrelva::fp::set_module_mode();
    }

    double composite(double d, double h, int panels) {
        storage_.resize(composite_storage_doubles(panels));
        double arl = 0;
        EXPECT_EQ(composite_run_length(d, 0.0, h, false, panels, avx2_, storage_.data(), &arl), 0);
        return arl;
    }

    double single_rule(double d, double h) {
        std::vector<double> work(mobrelva::rl_work_doubles);
        mobrelva::rl_record r{};
        r.work = work.data();
        r.skip_dh = 1;
        EXPECT_EQ(mobrelva::run_length_eval(d, 0.0, h, &r), 0);
        return r.arl;
    }

    struct Worst {
        double error = 0, d = 0, h = 0;
        void take(double e, double dd, double hh) {
            if (e > error) *this = {e, dd, hh};
        }
    };

    // The worst relative error of `evaluate` on the grid of h in (h_from,
    // h_to] by `h_step`, against the reference on panels `refinement`
    // times narrower than 12.
    template <class Evaluate>
    Worst worst_on_grid(double h_from, double h_to, double h_step, int refinement, Evaluate evaluate) {
        Worst worst;
        for (double h = h_to; h > h_from; h -= h_step) {
            const int fine_panels = refinement * static_cast<int>(std::ceil(h / mobrelva::check_panel_width_max));
            for (double d = -3.0; d <= 3.0; d += 0.125) {
                const double reference = composite(d, h, fine_panels);
                if (!(reference <= 1e9)) continue;
                worst.take(std::fabs(evaluate(d, h) / reference - 1.0), d, h);
            }
        }
        return worst;
    }

    // The densities four lanes at a time where the processor allows, as in
    // the routine's design check.
    const bool avx2_ = mobrelva::cpu_has_avx2();
    mobrelva_host::ServiceVector services_;
    std::vector<double> storage_;
};

TEST_F(CompositeRunLength, OnePanelIsTrustedUpToTwelve) {
    const Worst w = worst_on_grid(0.0, 12.0, 0.25, 4, [&](double d, double h) { return composite(d, h, 1); });
    std::printf("one panel, h <= 12: worst relative error %.3g at d = %g, h = %g\n", w.error, w.d, w.h);
    EXPECT_LT(w.error, 1e-8);
}

TEST_F(CompositeRunLength, PanelsOfTwelveAreTrustedUpToFortyEight) {
    const Worst w = worst_on_grid(12.0, 48.0, 1.25, 2, [&](double d, double h) {
        return composite(d, h, static_cast<int>(std::ceil(h / mobrelva::check_panel_width_max)));
    });
    std::printf("panels of at most 12, 12 < h <= 48: worst relative error %.3g at d = %g, h = %g\n", w.error, w.d,
                w.h);
    EXPECT_LT(w.error, 1e-8);
}

// Wider panels are not good enough, and the search's own evaluation, which
// forms 1 - P from P, is worse still: both lose the 1e-3 of the check on
// h around 20.
TEST_F(CompositeRunLength, WiderPanelsAndTheSearchsRuleFailBeyondTwelve) {
    const Worst one_panel = worst_on_grid(20.0, 24.0, 1.0, 2, [&](double d, double h) { return composite(d, h, 1); });
    EXPECT_GT(one_panel.error, 1e-3);
    const Worst search = worst_on_grid(17.0, 20.0, 1.0, 2, [&](double d, double h) { return single_rule(d, h); });
    EXPECT_GT(search.error, 1e-3);
}

// Two-sided: the rates of the sides add; a side that never signals adds none.
TEST_F(CompositeRunLength, TwoSidedCombinesTheSides) {
    storage_.resize(composite_storage_doubles(2));
    double two = 0, upper = 0, lower = 0;
    ASSERT_EQ(composite_run_length(0.3, 0.5, 20.0, true, 2, avx2_, storage_.data(), &two), 0);
    ASSERT_EQ(composite_run_length(0.3, 0.5, 20.0, false, 2, avx2_, storage_.data(), &upper), 0);
    ASSERT_EQ(composite_run_length(-0.3, 0.5, 20.0, false, 2, avx2_, storage_.data(), &lower), 0);
    EXPECT_NEAR(two, 1.0 / (1.0 / upper + 1.0 / lower), 1e-12 * two);
    ASSERT_EQ(composite_run_length(0.0, 45.0, 20.0, true, 2, avx2_, storage_.data(), &two), 0);
    EXPECT_TRUE(std::isinf(two));
}

}  // namespace
