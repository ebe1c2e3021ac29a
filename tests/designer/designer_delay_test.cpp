// Conditional expected delays D_tau = E(RL - tau + 1 | RL >= tau) of
// one-sided schemes against R's spc (xcusum.arl(k, h, mu, q = T, r = 60 or
// 80), spc 0.6.7), the chart in control at 0 before the change, and the
// refusals of unusable arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "designer/delay_profile.h"
#include "designer/model/errors.h"

namespace {

using mobrelva_designer::Scheme;
using mobrelva_designer::Sides;

TEST(DesignerDelays, OneSidedDelaysMatchSpc) {
    struct Case {
        double k, h, mean;
        std::vector<double> delays;
    };
    const std::vector<Case> cases = {
        {0.5, 4, 1, {8.38320212974993, 8.11700035025003, 7.97023324439854, 7.87997640229883, 7.82294922376991}},
        {0.25, 8, 0.5, {28.7633946793027, 28.2557835997486, 27.8839237429051, 27.5879238994967, 27.3426271017923,
                        27.1345295510704, 26.9555163567836, 26.8002995241693, 26.6651469582412, 26.5472203168297,
                        26.4442303687418, 26.3542571113598}},
        {1, 2.5, 2, {3.24668730895051, 3.17353549858196, 3.15309730492360, 3.14645613346729}},
    };
    double worst = 0;
    for (const Case& c : cases) {
        const auto d = mobrelva_designer::conditional_delays({Sides::one, c.k, c.h}, c.mean, 0.0,
                                                             static_cast<int>(c.delays.size()));
        ASSERT_EQ(d.size(), c.delays.size());
        for (std::size_t t = 0; t < d.size(); ++t) {
            worst = std::max(worst, std::fabs(d[t].arl / c.delays[t] - 1));
            EXPECT_LE(std::fabs(d[t].arl - c.delays[t]), std::max(d[t].error_estimate, 1e-12 * c.delays[t]) + 1e-12);
        }
    }
    std::printf("worst relative difference against spc %.2e\n", worst);
    EXPECT_LE(worst, 1e-11);
}

TEST(DesignerDelays, UnusableArgumentsAreRefused) {
    const Scheme one{Sides::one, 0.5, 4};
    EXPECT_THROW(mobrelva_designer::conditional_delays(one, 1, 0, 0), mobrelva_designer::ArgumentError);
    EXPECT_THROW(mobrelva_designer::conditional_delays(one, 1, 0, 100001), mobrelva_designer::ArgumentError);
    EXPECT_THROW(mobrelva_designer::conditional_delays(one, 1, 0, 5, 4.0), mobrelva_designer::ArgumentError);
    EXPECT_THROW(mobrelva_designer::conditional_delays(one, std::nan(""), 0, 5), mobrelva_designer::ArgumentError);
}

}  // namespace
