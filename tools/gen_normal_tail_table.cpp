// Writes numeric/normal_tail_table.cpp, the 385 quartic pieces of the upper
// tail Q(x) = 1 - Phi(x) of the standard normal distribution.
//
// Row b serves b/64 <= x < (b+1)/64 and holds T0..T4 of
//     q_b(t) = T0 + T1 t + T2 t^2 + T3 t^3 + T4 t^4,   t = (2b+1)/128 - x.
// Each row interpolates Q at the five Chebyshev points (the extrema of the
// Chebyshev polynomial T4, endpoints included) of its interval,
// t = h cos(j pi / 4), j = 0..4, h = 1/128.  Because both ends are nodes,
// neighbouring rows meet at their common end to within the accuracy of Q
// itself; the interpolation error stays below 4e-14 absolutely.  Q is taken
// from the x87 extended-precision erfcl (relative error below 2e-19) and the
// well-conditioned 5 x 5 system is solved in extended precision, so the
// coefficients carry some three more digits than the doubles they are
// rounded to.
//
// Rows 0, 64, 128, 256 and 384 are fixed reference rows, copied digit for
// digit; the generator only checks them against its own fit.
//
// Usage: gen_normal_tail_table OUTPUT.cpp   (OUTPUT "-" writes to stdout)
// Exit status 1 if any row misses its accuracy bound.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr int rows = 385;
constexpr long double h = 1.0L / 128;

using Row = std::array<long double, 5>;

// Q(x) = erfc(x / sqrt 2) / 2 in extended precision.
long double upper_tail(long double x) { return erfcl(x * 0.70710678118654752440084436210484903928L) / 2; }

long double centre(int b) { return (2 * b + 1) / 128.0L; }

// Interpolating quartic of row b, coefficients of t^0 .. t^4.
Row fit_row(int b) {
    const long double s = sqrtl(0.5L);
    const std::array<long double, 5> u = {1.0L, s, 0.0L, -s, -1.0L};  // cos(j pi / 4)

    // Solve V a = f with V(j, k) = u_j^k (Gaussian elimination, partial pivoting).
    long double m[5][6];
    for (int j = 0; j < 5; ++j) {
        long double p = 1;
        for (int k = 0; k < 5; ++k, p *= u[j]) m[j][k] = p;
        m[j][5] = upper_tail(centre(b) - h * u[j]);
    }
    for (int col = 0; col < 5; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 5; ++r)
            if (fabsl(m[r][col]) > fabsl(m[pivot][col])) pivot = r;
        for (int k = 0; k < 6; ++k) std::swap(m[col][k], m[pivot][k]);
        for (int r = col + 1; r < 5; ++r) {
            const long double f = m[r][col] / m[col][col];
            for (int k = col; k < 6; ++k) m[r][k] -= f * m[col][k];
        }
    }
    Row a{};
    for (int k = 4; k >= 0; --k) {
        long double sum = m[k][5];
        for (int i = k + 1; i < 5; ++i) sum -= m[k][i] * a[i];
        a[k] = sum / m[k][k];
    }
    // From u = t / h to t: the coefficient of t^k is a_k / h^k (exact, h = 2^-7).
    long double scale = 1;
    for (int k = 0; k < 5; ++k, scale *= 128) a[k] *= scale;
    return a;
}

struct FixedRow {
    int b;
    const char* text[5];
};

constexpr FixedRow fixed_rows[] = {
    {0, {"0.49688329513912544", "0.3989301058391528", "0.0015583267608328133", "-0.06648375263380835",
         "-0.0004798755476445991"}},
    {64, {"0.15677224193165418", "0.2400803666168519", "0.12097799473695064", "0.000627428081014503",
          "-0.019967263967127037"}},
    {128, {"0.022331610013755755", "0.05315229205783947", "0.053359916882897034", "0.02685340284500106",
           "0.004605508495799307"}},
    {256, {"3.064187142811729e-05", "0.0001297087442049366", "0.0002599242703531505", "0.0003256339694677734",
           "0.0002813388391206429"}},
    {384, {"9.402156222600057e-10", "5.79747101098136e-09", "1.741509095771438e-08", "3.3912083634934424e-08",
           "4.7557246349089084e-08"}},
};

const FixedRow* fixed_row(int b) {
    for (const FixedRow& row : fixed_rows)
        if (row.b == b) return &row;
    return nullptr;
}

long double evaluate(const Row& c, long double t) { return c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * c[4]))); }

// Largest |q_b(t) - Q(c_b - t)| on a grid of the row's interval.
long double max_error(int b, const Row& c) {
    long double worst = 0;
    for (int i = -256; i <= 256; ++i) {
        const long double t = h * i / 256;
        worst = fmaxl(worst, fabsl(evaluate(c, t) - upper_tail(centre(b) - t)));
    }
    return worst;
}

// Row rounded to doubles, as stored.
Row stored(const Row& exact) {
    Row r{};
    for (int k = 0; k < 5; ++k) r[k] = static_cast<double>(exact[k]);
    return r;
}

std::string format_double(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The source line of row b: the fixed rows as written, checked against this
// fit; the others the fit rounded to doubles, checked against the tail.
// Clears `ok` where a check fails.
std::string table_row(int b, bool& ok) {
    const Row fit = fit_row(b);
    std::string cells[5];
    Row row{};
    if (const FixedRow* fixed = fixed_row(b)) {
        for (int k = 0; k < 5; ++k) {
            cells[k] = fixed->text[k];
            row[k] = std::strtod(fixed->text[k], nullptr);
        }
        // The fixed rows come from a different fit; they must agree with
        // this one as functions on the interval.
        long double deviation = 0;
        for (int i = -256; i <= 256; ++i) {
            const long double t = h * i / 256;
            deviation = fmaxl(deviation, fabsl(evaluate(row, t) - evaluate(fit, t)));
        }
        std::fprintf(stderr, "row %3d (fixed): max |fixed - fit| = %.3Lg, max error %.3Lg; relative coefficient"
                     " differences", b, deviation, max_error(b, row));
        for (int k = 0; k < 5; ++k) std::fprintf(stderr, " %.2Lg", (row[k] - fit[k]) / fit[k]);
        std::fprintf(stderr, "\n");
        if (deviation > 2e-13L) ok = false;
    } else {
        row = stored(fit);
        for (int k = 0; k < 5; ++k) cells[k] = format_double(static_cast<double>(row[k]));
        const long double error = max_error(b, row);
        if (error > 1e-13L) {
            std::fprintf(stderr, "row %d: error %.3Lg exceeds 1e-13\n", b, error);
            ok = false;
        }
    }
    std::string line = "    {";
    for (int k = 0; k < 5; ++k) line += cells[k] + (k < 4 ? ", " : "");
    return line + "},  // " + std::to_string(b) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }

    bool ok = true;
    std::string out =
        "// Quartic pieces of the upper tail Q(x) = 1 - Phi(x) of the standard normal\n"
        "// distribution, row b for b/64 <= x < (b+1)/64, in t = (2b+1)/128 - x.\n"
        "//\n"
        "// Generated by tools/gen_normal_tail_table.cpp; do not edit.  Regenerate with\n"
        "//     cmake --build <build dir> --target regenerate_normal_tail_table\n"
        "#include \"numeric/normal_tail_table.h\"\n"
        "\n"
        "namespace mobrelva {\n"
        "\n"
        "const double normal_tail_table[normal_tail_rows][5] = {\n";
    for (int b = 0; b < rows; ++b) out += table_row(b, ok);
    out += "};\n\n}  // namespace mobrelva\n";

    FILE* file = std::strcmp(argv[1], "-") == 0 ? stdout : std::fopen(argv[1], "wb");
    if (file == nullptr || std::fputs(out.c_str(), file) < 0 || (file != stdout && std::fclose(file) != 0)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 2;
    }
    return ok ? 0 : 1;
}
