// Run length of one- and two-sided CUSUM schemes and its derivatives.
#include "runlength/run_length_eval.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "binding/host_services.h"
#include "host/service_vector.h"
#include "numeric/fp_control.h"
#include "numeric/lu_solve.h"
#include "runlength/rl_record.h"
#include "tests/support/fp_environment.h"

namespace {

using mobrelva::rl_record;
using mobrelva::run_length_eval;

class RunLength : public mobrelva::testing::FpEnvironmentTest {
protected:
    void SetUp() override {
        FpEnvironmentTest::SetUp();
        services_.capture_messages(true);
        mobrelva::set_service_vector(services_.vector());
        mobrelva::fp::set_module_mode();
    }

    rl_record fresh(int two_sided, int skip_dh) {
        rl_record r{};
        r.work = work_.data();
        r.two_sided = two_sided;
        r.skip_dh = skip_dh;
        return r;
    }

    mobrelva_host::ServiceVector services_;
    std::vector<double> work_ = std::vector<double>(mobrelva::rl_work_doubles);
};

// The standard scheme k = 0.5, against an independent 30-node computation
// (textbook tables: 336, 8.38, 930, 10.4; two-sided 168 and 465), to the
// digits given.
TEST_F(RunLength, StandardSchemeReferenceValues) {
    struct Case {
        int two_sided;
        double h, mean, arl, half_unit;
    };
    const Case cases[] = {
        {0, 4, 0, 335.3676, 0.5e-4}, {0, 4, 1, 8.38320, 0.5e-5}, {0, 5, 0, 930.887, 0.5e-3},
        {0, 5, 1, 10.3760, 0.5e-4},  {1, 4, 0, 167.684, 0.5e-3}, {1, 5, 0, 465.444, 0.5e-3},
    };
    for (const Case& c : cases) {
        rl_record r = fresh(c.two_sided, 0);
        ASSERT_EQ(run_length_eval(c.mean, 0.5, c.h, &r), 0);
        EXPECT_NEAR(r.arl, c.arl, c.half_unit) << "two_sided " << c.two_sided << " h " << c.h << " mean " << c.mean;
    }
    EXPECT_TRUE(services_.messages().empty());
}

// N(0) and P(0) of one side with drift d, through a one-sided evaluation at
// k = 0 (d = mean).
struct start_values {
    double n0, p0;
};

class Sensitivity : public RunLength {
protected:
    start_values at(double d, double h) {
        rl_record r = fresh(0, 0);
        EXPECT_EQ(run_length_eval(d, 0.0, h, &r), 0);
        return {r.cycle_length, r.return_prob};
    }
};

// The derivatives are exact derivatives of the discretised N(0) and P(0):
// central differences with eps = 1e-6 agree to about seven digits.
TEST_F(Sensitivity, DerivativesMatchCentralDifferences) {
    const double eps = 1e-6;
    for (double d : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
        for (double h : {2.0, 4.0, 6.0}) {
            rl_record r = fresh(0, 0);
            ASSERT_EQ(run_length_eval(d, 0.0, h, &r), 0);
            const start_values dp = at(d + eps, h), dm = at(d - eps, h);
            const start_values hp = at(d, h + eps), hm = at(d, h - eps);
            const double dn_dd = (dp.n0 - dm.n0) / (2 * eps), dp_dd = (dp.p0 - dm.p0) / (2 * eps);
            const double dn_dh = (hp.n0 - hm.n0) / (2 * eps), dp_dh = (hp.p0 - hm.p0) / (2 * eps);
            auto close = [](double got, double want, double rel) {
                return std::fabs(got - want) <= rel * std::fabs(want) + 1e-9;
            };
            EXPECT_PRED3(close, r.cycle_length_dk, -dn_dd, 1e-7) << "d " << d << " h " << h;
            EXPECT_PRED3(close, r.return_prob_dk, -dp_dd, 1e-7) << "d " << d << " h " << h;
            EXPECT_PRED3(close, r.cycle_length_dh, dn_dh, 1e-7) << "d " << d << " h " << h;
            EXPECT_PRED3(close, r.return_prob_dh, dp_dh, 1e-5) << "d " << d << " h " << h;
        }
    }
}

// With h = 0 every node is 0 and c = 0:  dN/dk = 0, dP/dk = phi(d),
// dN/dh = phi(d), dP/dh = Phi(-d) phi(d); the last two through the sum of
// the 24 weights, 2 to within a few units of rounding.
TEST_F(Sensitivity, ZeroDecisionInterval) {
    for (double d : {-2.0, -0.3, 0.0, 0.7, 3.0}) {
        rl_record r = fresh(0, 0);
        ASSERT_EQ(run_length_eval(d, 0.0, 0.0, &r), 0);
        const double phi = 0.3989422804014327 * std::exp(-d * d / 2);
        const double Phi = 0.5 * std::erfc(d / std::sqrt(2.0));
        EXPECT_EQ(r.cycle_length_dk, 0.0);
        EXPECT_NEAR(r.return_prob_dk, phi, 1e-15);
        EXPECT_NEAR(r.cycle_length_dh, phi, 1e-14 * phi);
        EXPECT_NEAR(r.return_prob_dh, Phi * phi, 1e-13 * Phi * phi);
        EXPECT_EQ(r.cycle_length, 1.0);
        EXPECT_NEAR(r.return_prob, Phi, 1e-13);
    }
}

// At mean 0 both sides have drift -k, so the two-sided scheme signals twice as
// often: arl, arl_dk and arl_dh are halved.
TEST_F(RunLength, TwoSidedAtMeanZeroIsHalfTheOneSided) {
    for (double k : {0.25, 0.5, 1.0}) {
        for (double h : {1.0, 4.0, 8.0}) {
            rl_record one = fresh(0, 0), two = fresh(1, 0);
            ASSERT_EQ(run_length_eval(0.0, k, h, &one), 0);
            ASSERT_EQ(run_length_eval(0.0, k, h, &two), 0);
            EXPECT_NEAR(two.arl, one.arl / 2, 1e-12 * one.arl);
            EXPECT_NEAR(two.arl_dk, one.arl_dk / 2, 1e-12 * std::fabs(one.arl_dk));
            EXPECT_NEAR(two.arl_dh, one.arl_dh / 2, 1e-12 * std::fabs(one.arl_dh));
        }
    }
}

// skip_dh leaves every h-derivative as it was; caller_flag is never touched.
TEST_F(RunLength, SkipDhKeepsTheHDerivativesAndCallerFlag) {
    for (int two_sided : {0, 1}) {
        rl_record r = fresh(two_sided, 1);
        r.arl_dh = 123.0;
        r.cycle_length_dh = 456.0;
        r.return_prob_dh = 789.0;
        r.caller_flag = -17;
        for (double mean : {0.0, 1.0, -0.5}) {
            ASSERT_EQ(run_length_eval(mean, 0.5, 4.0, &r), 0);
            EXPECT_EQ(r.arl_dh, 123.0);
            EXPECT_EQ(r.cycle_length_dh, 456.0);
            EXPECT_EQ(r.return_prob_dh, 789.0);
        }
        r.skip_dh = 0;
        ASSERT_EQ(run_length_eval(1.0, 0.5, 4.0, &r), 0);
        EXPECT_NE(r.arl_dh, 123.0);
        EXPECT_EQ(r.caller_flag, -17);
    }
}

// The failure rows.  Past h of about 20 the 24 nodes no longer resolve the
// kernel of a slowly drifting scheme: the discretised system passes through
// singular matrices and N(0) through poles, where it changes sign.
class RunLengthFailure : public RunLength {
protected:
    // One-sided evaluation at mean 0.5, k = 0.75 (drift -0.25).
    int32_t evaluate(double h, rl_record& r) {
        services_.clear_messages();
        return run_length_eval(0.5, 0.75, h, &r);
    }
};

TEST_F(RunLengthFailure, SingularSystemReturnsOneWithoutALine) {
    // Find a pole of N(0) on a coarse grid and bisect towards it: the
    // factorisation there fails its pivot test.
    rl_record r = fresh(0, 1);
    double below = 0, above = 0;
    bool bracketed = false;
    for (double h = 30.0; h < 50.0 && !bracketed; h += 0.05) {
        evaluate(h, r);
        const double n_here = r.cycle_length;
        evaluate(h + 0.05, r);
        if (n_here > 0 && r.cycle_length < 0) {
            below = h;
            above = h + 0.05;
            bracketed = true;
        }
    }
    ASSERT_TRUE(bracketed);
    bool failed_solve = false;
    for (int i = 0; i < 200 && !failed_solve; ++i) {
        const double mid = 0.5 * (below + above);
        if (mid == below || mid == above) break;
        const double arl_before = r.arl = -1.0;
        const int32_t status = evaluate(mid, r);
        if (status == 1 && services_.messages().empty()) {
            failed_solve = true;
            EXPECT_EQ(r.arl, arl_before);
        } else if (r.cycle_length > 0) {
            below = mid;
        } else {
            above = mid;
        }
    }
    EXPECT_TRUE(failed_solve) << "no failing factorisation between h = " << below << " and " << above;
}

TEST_F(RunLengthFailure, NegativeCycleLengthWritesItsLine) {
    rl_record r = fresh(0, 1);
    bool found = false;
    for (double h = 40.0; h <= 80.0 && !found; h += 1.0) {
        r.arl = 7.0;
        if (evaluate(h, r) != 1) continue;
        found = true;
        ASSERT_EQ(services_.messages().size(), 1u);
        const std::string& line = services_.messages()[0];
        double p = 0, n = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &p, &n), 2);
        EXPECT_EQ(line.size(), 25u + 1u + 25u + 2u);
        EXPECT_EQ(line.substr(line.size() - 2), " \n");
        EXPECT_EQ(p, r.return_prob);  // %.17e round-trips
        EXPECT_EQ(n, r.cycle_length);
        EXPECT_LT(n, 0.0);
        EXPECT_EQ(r.arl, 7.0);
    }
    EXPECT_TRUE(found);
}

// An upper side far below its reference value never crosses h: P(0) rounds
// to exactly 1.  One-sided, its run length 1/(1 - P) is a division by zero.
TEST_F(RunLength, UpperSideThatNeverSignalsOneSided) {
    EXPECT_EXIT(
        {
            mobrelva::testing::run_expecting_fpe(
                [&] {
                    rl_record r = fresh(0, 0);
                    run_length_eval(-40.0, 0.5, 4.0, &r);
                },
                [&] {
                    for (const std::string& m : services_.messages()) std::fputs(m.c_str(), stderr);
                });
        },
        ::testing::ExitedWithCode(mobrelva::testing::exit_code_for_fpe(FPE_FLTDIV)),
        "bad +5\\.00000000000000000e-01 +4\\.00000000000000000e\\+00\n");
}

// Two-sided with both sides far below their reference value: neither
// signals, and the lower side's N / (1 - P) divides by zero after the upper
// side's line.  A run length of 0 or of one side alone would be wrong.
TEST_F(RunLength, TwoSidedSchemeThatNeverSignals) {
    EXPECT_EXIT(
        {
            mobrelva::testing::run_expecting_fpe(
                [&] {
                    rl_record r = fresh(1, 1);
                    run_length_eval(0.0, 45.0, 4.0, &r);
                },
                [&] {
                    for (const std::string& m : services_.messages()) std::fputs(m.c_str(), stderr);
                });
        },
        ::testing::ExitedWithCode(mobrelva::testing::exit_code_for_fpe(FPE_FLTDIV)),
        "^bad +4\\.50000000000000000e\\+01 +4\\.00000000000000000e\\+00\n$");
}

// Two-sided, that side adds nothing to the signal rate: the scheme's run
// length and derivatives are those of the lower side alone.
TEST_F(RunLength, UpperSideThatNeverSignalsTwoSided) {
    for (double h : {2.0, 4.0, 6.0}) {
        services_.clear_messages();
        rl_record two = fresh(1, 0);
        ASSERT_EQ(run_length_eval(-40.0, 0.5, h, &two), 0);
        ASSERT_EQ(services_.messages().size(), 1u);
        char expected[80];
        std::snprintf(expected, sizeof expected, "bad %25.17e %25.17e\n", 0.5, h);
        EXPECT_EQ(services_.messages()[0], expected);

        // The lower side has drift -(mean + k) = 39.5: the upper scheme at mean 40.
        rl_record lower = fresh(0, 0);
        ASSERT_EQ(run_length_eval(40.0, 0.5, h, &lower), 0);
        EXPECT_EQ(two.arl, lower.arl);
        EXPECT_EQ(two.arl_dk, lower.arl_dk);
        EXPECT_EQ(two.arl_dh, lower.arl_dh);
        EXPECT_GE(two.arl, 1.0);
    }
    // And with the sides exchanged: the lower side never signals, no line.
    services_.clear_messages();
    rl_record two = fresh(1, 0), upper = fresh(0, 0);
    ASSERT_EQ(run_length_eval(40.0, 0.5, 4.0, &two), 0);
    ASSERT_EQ(run_length_eval(40.0, 0.5, 4.0, &upper), 0);
    EXPECT_TRUE(services_.messages().empty());
    EXPECT_EQ(two.arl, upper.arl);
    EXPECT_EQ(two.arl_dk, upper.arl_dk);
}

}  // namespace
