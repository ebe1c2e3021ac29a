// The module against its regression table (tests/data/xcusumhk_regression.tsv):
// every request replayed through the stand-in host.
//
// The table's bits are those of the reference BLAS (Debian's libblas3): a
// BLAS whose daxpy fuses the multiply and the add changes last bits of the
// row updates.  So the fault kinds, the statuses, the error flag, what each
// message says and h and k to 1e-9 relative are compared with any BLAS, and
// every bit only when the BLAS the module calls is the reference one.
#include <dlfcn.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/loaded_module.h"
#include "tools/xcusumhk_regression.h"

extern "C" void daxpy_(const int32_t* n, const double* alpha, const double* x, const int32_t* incx, double* y,
                       const int32_t* incy);

namespace {

using namespace mobrelva_regression;

const char* const table_path = MOBRELVA_SOURCE_DIR "/tests/data/xcusumhk_regression.tsv";

// True when daxpy_ as the module binds it comes from the reference BLAS's
// directory and rounds the product before the sum: with x = 1 + 2^-30 and
// alpha = 1 - 2^-30 the exact product is 1 - 2^-60, which rounds to 1, so
// alpha x + (-1) is 0 unfused and -2^-60 fused.  Lengths 1 to 17 reach both
// the vector kernels and the scalar tails of a tuned library.
bool reference_blas(const mobrelva_host::Module& module, std::string& which) {
    void* symbol = module.symbol("daxpy_");
    Dl_info info{};
    if (symbol == nullptr || dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) {
        which = "daxpy_ not found through the module";
        return false;
    }
    std::error_code ec;
    const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, ec);
    which = ec ? std::string(info.dli_fname) : library.string();
    if (ec || library.parent_path().filename() != "blas") return false;
    auto* axpy = reinterpret_cast<decltype(&daxpy_)>(symbol);
    const double alpha = 1.0 - 0x1.0p-30;
    const int32_t one = 1;
    for (int32_t n = 1; n <= 17; ++n) {
        std::vector<double> x(n, 1.0 + 0x1.0p-30), y(n, -1.0);
        axpy(&n, &alpha, x.data(), &one, y.data(), &one);
        for (const double v : y)
            if (std::bit_cast<uint64_t>(v) != 0) return false;
    }
    return true;
}

bool close(uint64_t a_bits, uint64_t b_bits) {
    if (a_bits == b_bits) return true;
    const double a = std::bit_cast<double>(a_bits), b = std::bit_cast<double>(b_bits);
    return std::fabs(a - b) <= 1e-9 * std::fmax(std::fabs(a), std::fabs(b));
}

// What a BLAS of other rounding must still reproduce; empty when it does.
std::string tolerant_difference(const Outcome& want, const Outcome& got) {
    if (got.fault != want.fault) return std::string("fault ") + fault_word(got.fault);
    if (got.status != want.status) return "status " + std::to_string(got.status);
    if (got.error_flag != want.error_flag) return "error flag";
    if (!close(want.h_bits, got.h_bits) || !close(want.k_bits, got.k_bits)) return "h or k beyond 1e-9";
    if (got.messages.size() != want.messages.size()) return std::to_string(got.messages.size()) + " messages";
    for (std::size_t i = 0; i < want.messages.size(); ++i)
        if (message_kind(got.messages[i]) != message_kind(want.messages[i])) return "message: " + got.messages[i];
    return {};
}

class Regression : public mobrelva::testing::LoadedModuleTest {};

TEST_F(Regression, ModuleReproducesTheTable) {
    std::vector<Row> table;
    std::string error;
    ASSERT_TRUE(read_table(table_path, table, error)) << error;
    ASSERT_GE(table.size(), 1000u);

    std::vector<Outcome> outcomes;
    outcomes.reserve(table.size());
    for (const Row& row : table) outcomes.push_back(run(module_, row.request));

    // Reported once: how many rows differ, and the first few of them.
    auto report = [&](const char* what, auto differs) {
        int count = 0;
        std::string first;
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (!differs(i)) continue;
            if (++count <= 5)
                first += "\n  want " + format_row(table[i]) + "\n  got  " + format_row({table[i].request, outcomes[i]});
        }
        EXPECT_EQ(count, 0) << count << " of " << table.size() << " rows differ " << what << ":" << first;
    };
    report("beyond what any BLAS may change",
           [&](std::size_t i) { return !tolerant_difference(table[i].outcome, outcomes[i]).empty(); });

    std::string blas;
    if (!reference_blas(module_, blas)) GTEST_SKIP() << "bits not compared: the BLAS is not the reference one (" << blas << ")";
    report("in their bits", [&](std::size_t i) {
        return format_row(table[i]) != format_row({table[i].request, outcomes[i]});
    });
}

// A malformed line is refused, so that a damaged table cannot pass as a
// shorter one.
TEST(RegressionTable, MalformedLinesAreRefused) {
    Row row;
    std::string error;
    const std::string good = "O\t0\t1\t500\t10\t-\t7\tnone\t0\t0\t40087A6A3E7A3A6B\t3FE83368A0A7C2D6\t0";
    ASSERT_TRUE(parse_row(good, row, error)) << error;
    EXPECT_EQ(format_row(row), good);
    for (const std::string bad : {"O\t0\t1\t500\t10\t-\t7\tnone\t0\t0\t40087A6A3E7A3A6B\t3FE83368A0A7C2D6",
                                  "O\t0\t1\t500\t10\t-\t7\tnone\t0\t0\t40087A6A3E7A3A6B\t3FE83368A0A7C2D6\t1",
                                  "O\t0\t1\t500\t10\t-\t7\tfire\t0\t0\t40087A6A3E7A3A6B\t3FE83368A0A7C2D6\t0",
                                  "O\t0\tone\t500\t10\t-\t7\tnone\t0\t0\t40087A6A3E7A3A6B\t3FE83368A0A7C2D6\t0",
                                  "O\t0\t1\t500\t10\t-\t7\tnone\t0\t0\t40087A6A3E7A3A6\t3FE83368A0A7C2D6\t0",
                                  "O\t0\t1\t500\t10\t-\t7\tnone\t0\t0\t40087A6A3E7A3A6B\t3FE83368A0A7C2D6\t1\tbad\\q"}) {
        EXPECT_FALSE(parse_row(bad, row, error)) << bad;
    }
}

}  // namespace
