// The law of a count observation, one interface for every discrete family
// of the engine (as scipy.stats gives every distribution the same methods):
// its probabilities on the integers, their tail sums, its parameter's name
// and range, and the likelihood-ratio reference value.  The lattice chains
// (lattice/) are written once against it.
//
// A family's parameter theta (a rate, a probability, a mean) is the one the
// chart watches; the family's other constants (exposure, trials, size) are
// fixed when it is made.  Every pmf of the engine's families is log-concave
// (Poisson, binomial, negative binomial of size r >= 1) or decreasing
// (negative binomial of size r < 1), which the tail sums' stopping rule uses.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace mobrelva_designer {

class CountFamily {
public:
    virtual ~CountFamily() = default;

    // The family's name ("poisson") and its parameter's ("rate").
    virtual std::string name() const = 0;
    virtual std::string parameter_name() const = 0;
    // Throws ArgumentError, naming the parameter and its range, for
    // a theta outside it.
    virtual void check(double theta) const = 0;

    // P(X = x) for x >= 0.
    virtual double pmf(std::int64_t x, double theta) const = 0;
    // P(X = x + 1) / P(X = x), from its closed form.
    virtual double ratio(std::int64_t x, double theta) const = 0;
    // An upper bound of ratio(y, theta) over every y >= x.
    virtual double ratio_bound(std::int64_t x, double theta) const { return ratio(x, theta); }
    // The largest value X takes (the binomial's n).
    virtual std::int64_t support_max() const { return std::numeric_limits<std::int64_t>::max(); }
    virtual double mean(double theta) const = 0;

    // The reference value of the CUSUM of X that the log-likelihood ratio of
    // theta1 against theta0 gives, ln f1(x)/f0(x) = c (x - k), c != 0: the
    // upper chart's k for theta1 > theta0, the lower chart's for theta1 <
    // theta0.  Throws ArgumentError for an invalid theta or theta1 =
    // theta0.
    double reference_value(double theta0, double theta1) const;

    // P(X <= x) and P(X > x), each a sum of positive terms (or the
    // complement of one that is at most 1/2), so each keeps its relative
    // accuracy far into its tail.  Throws Unresolved where the sum
    // would need more than 4e6 terms (a tail that falls very slowly).
    double cdf(std::int64_t x, double theta) const;
    double sf(std::int64_t x, double theta) const;

protected:
    // k for theta0 != theta1, both valid.
    virtual double likelihood_ratio_reference(double theta0, double theta1) const = 0;

private:
    double sum_up(std::int64_t from, double theta) const;
    double sum_down(std::int64_t to, double theta) const;
};

// X ~ Poisson(rate * exposure): counts over an exposure (area, time, units
// inspected) of fixed size.
class PoissonFamily final : public CountFamily {
public:
    // Throws ArgumentError for an exposure that is not positive and finite.
    explicit PoissonFamily(double exposure = 1.0);
    std::string name() const override { return "poisson"; }
    std::string parameter_name() const override { return "rate"; }
    void check(double theta) const override;
    double pmf(std::int64_t x, double theta) const override;
    double ratio(std::int64_t x, double theta) const override;
    double mean(double theta) const override { return theta * exposure_; }

protected:
    double likelihood_ratio_reference(double theta0, double theta1) const override;

private:
    double exposure_;
};

// X ~ Binomial(n, p): nonconforming items in samples of n; n = 1 is the
// Bernoulli chart of single items.
class BinomialFamily final : public CountFamily {
public:
    // Throws ArgumentError for n < 1 or n > 1e9.
    explicit BinomialFamily(std::int64_t trials);
    std::string name() const override { return trials_ == 1 ? "bernoulli" : "binomial"; }
    std::string parameter_name() const override { return "p"; }
    void check(double theta) const override;
    double pmf(std::int64_t x, double theta) const override;
    double ratio(std::int64_t x, double theta) const override;
    std::int64_t support_max() const override { return trials_; }
    double mean(double theta) const override { return static_cast<double>(trials_) * theta; }

protected:
    double likelihood_ratio_reference(double theta0, double theta1) const override;

private:
    std::int64_t trials_;
};

// X negative binomial of mean mu and size r: variance mu + mu^2 / r, the
// overdispersed count; the chart watches mu at fixed r.
class NegativeBinomialFamily final : public CountFamily {
public:
    // Throws ArgumentError for a size that is not positive and finite.
    explicit NegativeBinomialFamily(double size);
    std::string name() const override { return "negbin"; }
    std::string parameter_name() const override { return "mean"; }
    void check(double theta) const override;
    double pmf(std::int64_t x, double theta) const override;
    double ratio(std::int64_t x, double theta) const override;
    double ratio_bound(std::int64_t x, double theta) const override;
    double mean(double theta) const override { return theta; }

protected:
    double likelihood_ratio_reference(double theta0, double theta1) const override;

private:
    double size_;
};

}  // namespace mobrelva_designer
