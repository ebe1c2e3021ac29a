// Simulates the run length of a two-sided CUSUM scheme whose sides have
// their own k and h, from a head start of each side, and prints the mean
// of the runs with its standard error: the independent check of the joint
// chain's ARLs (tests/designer/designer_joint_test.cpp holds its output).
//
//   simulate_two_sided_arl K+ H+ K- H- MEAN S+ S- RUNS SEED
//
// S+ <- max(0, S+ + X - K+), S- <- max(0, S- - X - K-), X ~ N(MEAN, 1), a
// signal when S+ > H+ or S- > H-; std::mt19937_64 and the standard
// library's normal distribution.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv) {
    if (argc != 10) {
        std::fprintf(stderr, "usage: simulate_two_sided_arl K+ H+ K- H- MEAN S+ S- RUNS SEED\n");
        return 2;
    }
    const double ku = std::atof(argv[1]), hu = std::atof(argv[2]), kl = std::atof(argv[3]), hl = std::atof(argv[4]);
    const double mean = std::atof(argv[5]), su = std::atof(argv[6]), sl = std::atof(argv[7]);
    const long runs = std::atol(argv[8]);
    std::mt19937_64 engine(std::strtoull(argv[9], nullptr, 10));
    std::normal_distribution<double> observation(mean, 1.0);
    double sum = 0, sum_of_squares = 0;
    for (long r = 0; r < runs; ++r) {
        double upper = su, lower = sl;
        long length = 0;
        do {
            const double x = observation(engine);
            ++length;
            upper = std::fmax(0.0, upper + x - ku);
            lower = std::fmax(0.0, lower - x - kl);
        } while (upper <= hu && lower <= hl);
        sum += static_cast<double>(length);
        sum_of_squares += static_cast<double>(length) * static_cast<double>(length);
    }
    const double m = sum / static_cast<double>(runs);
    const double standard_error = std::sqrt((sum_of_squares / static_cast<double>(runs) - m * m) / static_cast<double>(runs));
    std::printf("%.6f +- %.6f\n", m, standard_error);
    return 0;
}
