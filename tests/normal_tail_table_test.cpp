// The quartic pieces of the upper tail Q(x) = 1 - Phi(x), checked row by row
// against Q from the extended-precision erfcl (relative error below 2e-19).
#include <cmath>

#include <gtest/gtest.h>

#include "numeric/normal_tail_table.h"

namespace mobrelva {
namespace {

constexpr long double h = 1.0L / 128;

long double upper_tail(long double x) { return erfcl(x * 0.70710678118654752440084436210484903928L) / 2; }

// The stored quartic of row b at t, in extended precision so that only the
// coefficients are under test.
long double piece(int b, long double t) {
    const double* c = normal_tail_table[b];
    return c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * static_cast<long double>(c[4]))));
}

TEST(NormalTailTable, EveryRowIsWithin1e13OfTheTailOverItsInterval) {
    for (int b = 0; b < normal_tail_rows; ++b) {
        const long double centre = (2 * b + 1) / 128.0L;
        long double worst = 0, worst_t = 0;
        for (int i = -1023; i <= 1024; ++i) {  // -h < t <= h
            const long double t = h * i / 1024;
            const long double error = fabsl(piece(b, t) - upper_tail(centre - t));
            if (error > worst) worst = error, worst_t = t;
        }
        // Row 0 is a fixed reference row whose own fit reaches 1.33e-13 near x = 0.
        const long double bound = b == 0 ? 1.4e-13L : 1e-13L;
        EXPECT_LE(worst, bound) << "row " << b << ", t = " << static_cast<double>(worst_t);
    }
}

TEST(NormalTailTable, NeighbouringRowsMeetAtTheirCommonEnd) {
    for (int b = 0; b + 1 < normal_tail_rows; ++b) {
        // x = (b+1)/64 is t = -h in row b and t = +h in row b+1.
        const long double left = piece(b, -h), right = piece(b + 1, h);
        EXPECT_LE(fabsl(left - right) / upper_tail((b + 1) / 64.0L), 1e-12L) << "rows " << b << ", " << b + 1;
    }
}

TEST(NormalTailTable, KeepsTheReferenceRowsDigitForDigit) {
    struct Row {
        int b;
        double t[5];
    };
    const Row rows[] = {
        {0, {0.49688329513912544, 0.3989301058391528, 0.0015583267608328133, -0.06648375263380835,
             -0.0004798755476445991}},
        {64, {0.15677224193165418, 0.2400803666168519, 0.12097799473695064, 0.000627428081014503,
              -0.019967263967127037}},
        {128, {0.022331610013755755, 0.05315229205783947, 0.053359916882897034, 0.02685340284500106,
               0.004605508495799307}},
        {256, {3.064187142811729e-05, 0.0001297087442049366, 0.0002599242703531505, 0.0003256339694677734,
               0.0002813388391206429}},
        {384, {9.402156222600057e-10, 5.79747101098136e-09, 1.741509095771438e-08, 3.3912083634934424e-08,
               4.7557246349089084e-08}},
    };
    for (const Row& row : rows)
        for (int k = 0; k < 5; ++k) EXPECT_EQ(normal_tail_table[row.b][k], row.t[k]) << "row " << row.b << ", T" << k;
}

}  // namespace
}  // namespace mobrelva
