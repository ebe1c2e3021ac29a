// Simulates the conditional steady-state ARL of a two-sided CUSUM scheme
// whose sides have their own k and h: the mean run length at MEAN from the
// state after a long run at IN_CONTROL without a signal.  The independent
// check of the joint chain's steady states (designer_joint_chain_test holds
// its output).
//
//   simulate_two_sided_steady_state K+ H+ K- H- IN_CONTROL MEAN PARTICLES STEPS SEED
//
// The law of the state given no signal in n steps comes from a Fleming-Viot
// population (Burdzy, Holyst and March 2000): PARTICLES copies of the pair
// move at IN_CONTROL, and each that signals takes the state of a survivor
// drawn at random.  From every particle one run at MEAN follows; its mean
// estimates the steady state after n steps.  With k+ + k- = 0 the law
// approaches its limit as 1 / n (its level S+ + S- rises to max(h+, h-)),
// so two independent populations run n = STEPS / 4 and STEPS steps and the
// result is their extrapolation to 1 / n = 0, (4 m_STEPS - m_STEPS/4) / 3,
// printed with its standard error.  std::mt19937_64 and the standard
// library's normal distribution.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct Sides {
    double ku, hu, kl, hl;
};

struct Estimate {
    double mean, variance_of_mean;
};

Estimate after_steps(const Sides& s, double in_control, double mean, long particles, long steps, std::mt19937_64& engine) {
    std::normal_distribution<double> z(0.0, 1.0);
    std::vector<double> upper(particles, 0.0), lower(particles, 0.0);
    std::vector<long> survivors, signalled;
    for (long t = 0; t < steps; ++t) {
        survivors.clear();
        signalled.clear();
        for (long i = 0; i < particles; ++i) {
            const double x = in_control + z(engine);
            upper[i] = std::fmax(0.0, upper[i] + x - s.ku);
            lower[i] = std::fmax(0.0, lower[i] - x - s.kl);
            (upper[i] <= s.hu && lower[i] <= s.hl ? survivors : signalled).push_back(i);
        }
        if (survivors.empty()) {
            std::fprintf(stderr, "every particle signalled at step %ld\n", t + 1);
            std::exit(1);
        }
        std::uniform_int_distribution<std::size_t> pick(0, survivors.size() - 1);
        for (long i : signalled) {
            const long j = survivors[pick(engine)];
            upper[i] = upper[j];
            lower[i] = lower[j];
        }
    }
    double sum = 0, sum_of_squares = 0;
    for (long i = 0; i < particles; ++i) {
        double u = upper[i], v = lower[i];
        long length = 0;
        do {
            const double x = mean + z(engine);
            ++length;
            u = std::fmax(0.0, u + x - s.ku);
            v = std::fmax(0.0, v - x - s.kl);
        } while (u <= s.hu && v <= s.hl);
        sum += static_cast<double>(length);
        sum_of_squares += static_cast<double>(length) * static_cast<double>(length);
    }
    const double n = static_cast<double>(particles), m = sum / n;
    // The particles are correlated through their common ancestors; the
    // variance of independent runs understates it somewhat, which the
    // tests' tolerance of several standard errors absorbs.
    return {m, (sum_of_squares / n - m * m) / n};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 10) {
        std::fprintf(stderr,
                     "usage: simulate_two_sided_steady_state K+ H+ K- H- IN_CONTROL MEAN PARTICLES STEPS SEED\n");
        return 2;
    }
    const Sides sides{std::atof(argv[1]), std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4])};
    const double in_control = std::atof(argv[5]), mean = std::atof(argv[6]);
    const long particles = std::atol(argv[7]), steps = std::atol(argv[8]);
    std::mt19937_64 engine(std::strtoull(argv[9], nullptr, 10));
    const Estimate early = after_steps(sides, in_control, mean, particles, steps / 4, engine);
    const Estimate late = after_steps(sides, in_control, mean, particles, steps, engine);
    const double extrapolated = (4 * late.mean - early.mean) / 3;
    const double standard_error = std::sqrt(16 * late.variance_of_mean + early.variance_of_mean) / 3;
    std::printf("%.6f +- %.6f  (after %ld steps %.6f, after %ld steps %.6f)\n", extrapolated, standard_error,
                steps / 4, early.mean, steps, late.mean);
    return 0;
}
