// Run-length distribution by powers of the discretised kernel (Brook and
// Evans 1972 for the Markov-chain form; here on the Nystrom states).
//
// Method: K is the one-step matrix over the atom and the nodes of the
// accurate head-start grid (side_operator.h), s the signal probabilities.
// From state x, the probability of a signal within m steps is
//   F_m = sum_{i < m} K^i s,
// and of none U_m = K^m 1; from the start x0 (not a node) the first step is
// the row k(x0) of the Nystrom extension, so P(RL <= n) = s(x0) + k(x0) F_{n-1}
// and P(RL > n) = k(x0) U_{n-1}.  Both recursions add positive terms only,
// so P(RL <= n) keeps its relative accuracy when it is small and P(RL > n)
// when it is; the smaller of the two is formed directly.  The powers are
// formed by repeated squaring, K^{2^{j+1}} = (K^{2^j})^2 and
// F_{2^{j+1}} = F_{2^j} + K^{2^j} F_{2^j}, and combined over the binary digits
// of n (F_{a + 2^j} = F_{2^j} + K^{2^j} F_a), so n up to 2^62 costs at most
// 62 squarings.  A quantile lifts the largest m with P(RL <= m + 1) < p digit
// by digit from the top.
//
// Entries of the squared powers below 1e-280 are set to 0: they weigh less
// than 1e-264 against the survival probabilities that matter (p < 1 leaves
// them above 1e-16), and keep the products out of the subnormal range.
#include "designer/run_length_distribution.h"
#include "designer/difference_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "designer/arguments.h"
#include "designer/discrete_chain.h"
#include "designer/grid.h"
#include "designer/side_operator.h"

namespace mobrelva_designer {

namespace {

constexpr int max_doublings = 62;
constexpr double negligible = 1e-280;

using Matrix = std::vector<double>;
using Vector = std::vector<double>;

class Chain {
public:
    explicit Chain(DiscreteChain chain)
        : size_(chain.size), signal_(std::move(chain.signal)), first_(std::move(chain.start_row)),
          first_signal_(chain.start_signal) {
        powers_.push_back(std::move(chain.kernel));
        sums_.push_back(signal_);
    }

    // K^{2^j} and F_{2^j}, squaring as needed.
    const Matrix& power(int j) {
        while (static_cast<int>(powers_.size()) <= j) square();
        return powers_[j];
    }
    const Vector& sum(int j) {
        power(j);
        return sums_[j];
    }

    Vector apply(const Matrix& a, const Vector& v) const {
        Vector out(size_, 0.0);
        for (int i = 0; i < size_; ++i) {
            const double* row = &a[static_cast<std::size_t>(i) * size_];
            double s = 0;
            for (int j = 0; j < size_; ++j) s += row[j] * v[j];
            out[i] = s;
        }
        return out;
    }

    struct State {
        Vector signalled;  // F_m
        Vector surviving;  // U_m
    };
    State initial() const { return {Vector(size_, 0.0), Vector(size_, 1.0)}; }

    // F_{m + 2^j}, U_{m + 2^j} from F_m, U_m.
    State advance(const State& s, int j) {
        const Matrix& p = power(j);
        State next{apply(p, s.signalled), apply(p, s.surviving)};
        const Vector& g = sum(j);
        for (int i = 0; i < size_; ++i) next.signalled[i] += g[i];
        return next;
    }

    // P(RL <= m + 1) and P(RL > m + 1) from the start, given F_m and U_m.
    double cdf(const State& s) const { return first_signal_ + dot(first_, s.signalled); }
    double survival(const State& s) const { return dot(first_, s.surviving); }

private:
    static double dot(const Vector& a, const Vector& b) {
        double s = 0;
        for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
        return s;
    }

    void square() {
        const Matrix& p = powers_.back();
        const std::size_t n = static_cast<std::size_t>(size_);
        Matrix q(n * n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            double* out = &q[i * n];
            for (std::size_t l = 0; l < n; ++l) {
                const double a = p[i * n + l];
                if (a == 0) continue;
                const double* row = &p[l * n];
                for (std::size_t j = 0; j < n; ++j) out[j] += a * row[j];
            }
            for (std::size_t j = 0; j < n; ++j)
                if (out[j] < negligible) out[j] = 0;
        }
        Vector g = apply(p, sums_.back());
        for (std::size_t i = 0; i < n; ++i) g[i] += sums_.back()[i];
        powers_.push_back(std::move(q));
        sums_.push_back(std::move(g));
    }

    int size_;
    std::vector<Matrix> powers_;
    std::vector<Vector> sums_;
    Vector signal_, first_;
    double first_signal_ = 0;
};

void require_chain(const char* function, const Scheme& scheme, double mean, double start) {
    require_scheme(function, scheme);
    require_moderate(function, "mean", mean);
    require_start(function, start, scheme);
    if (scheme.sides != Sides::crosier) require_one_sided(function, scheme);
}

// The smaller of the two tails decides: P(RL <= n) >= p.
bool reaches(const Chain& chain, const Chain::State& s, double p) {
    if (p <= 0.5) return chain.cdf(s) >= p;
    return chain.survival(s) <= 1.0 - p;
}

// The smallest n with P(RL <= n) >= p.
long long quantile(Chain& chain, double p) {
    const Chain::State zero = chain.initial();
    if (reaches(chain, zero, p)) return 1;
    // The first power of two of steps that reaches p.
    int top = 0;
    while (!reaches(chain, chain.advance(zero, top), p)) {
        if (++top > max_doublings) return std::numeric_limits<long long>::max();
    }
    // Largest m < 2^top with P(RL <= m + 1) < p, digit by digit.
    Chain::State s = zero;
    long long m = 0;
    for (int j = top - 1; j >= 0; --j) {
        const Chain::State next = chain.advance(s, j);
        if (!reaches(chain, next, p)) {
            s = next;
            m += 1LL << j;
        }
    }
    return m + 2;
}

}  // namespace

DiscreteChain one_sided_chain(double drift, double h, double start) {
    const SideOperator op(make_grid(h, Resolution::accurate, true), drift);
    return banded_chain(op, op.step_row(start));
}

double run_length_cdf(const Scheme& scheme, double mean, long long n, double start) {
    const EngineCall call(TablePolicy::evaluation);
    require_chain("run_length_cdf", scheme, mean, start);
    if (n < 0) throw std::invalid_argument("run_length_cdf: n must not be negative");
    if (n == 0) return 0.0;
    Chain chain(scheme_chain(scheme, mean, start));
    // F_{n-1}, U_{n-1} over the binary digits of n - 1, lowest first.
    Chain::State s = chain.initial();
    const unsigned long long m = static_cast<unsigned long long>(n - 1);
    for (int j = 0; j < 63 && (m >> j) != 0; ++j)
        if ((m >> j) & 1u) s = chain.advance(s, j);
    const double cdf = chain.cdf(s);
    return cdf <= 0.5 ? cdf : 1.0 - chain.survival(s);
}

long long run_length_quantile(const Scheme& scheme, double mean, double p, double start) {
    return run_length_quantiles(scheme, mean, {p}, start).front();
}

std::vector<long long> run_length_quantiles(const Scheme& scheme, double mean, const std::vector<double>& ps,
                                            double start) {
    const EngineCall call(TablePolicy::evaluation);
    require_chain("run_length_quantiles", scheme, mean, start);
    for (double p : ps) require_probability("run_length_quantiles", "p", p);
    // One chain for every p: its powers are squared once.
    Chain chain(scheme_chain(scheme, mean, start));
    std::vector<long long> quantiles;
    for (double p : ps) quantiles.push_back(quantile(chain, p));
    return quantiles;
}

}  // namespace mobrelva_designer
