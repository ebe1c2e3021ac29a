// The batch command run in this process with the built module: every row
// answered in order, whatever happens to the others.
#include "host/batch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "host/design_search.h"
#include "tests/support/loaded_module.h"

namespace {

using namespace mobrelva_host;
using Fields = std::vector<std::string>;

// Writing leaves the stream positioned at its end, so the rewind is needed before anything can be
// read back. The loop stops at the first zero-byte read, so an empty file gives an empty string.
std::string read_all(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    return text;
}

class Batch : public mobrelva::testing::LoadedModuleTest {
protected:

    // Both the split rows and the raw output are kept, because splitting removes the CSV quotes
    // that one test checks for.
    struct Run {
        int code;
        std::string error;
        std::vector<Fields> rows;  // the output's records after the header, split
        std::string output, progress;
    };

    Run run(const std::string& input) {
        Run r;
        std::FILE* out = std::tmpfile();
        std::FILE* progress = std::tmpfile();
        r.code = run_batch(module_, evaluator_, input, options_, out, progress, r.error);
        r.output = read_all(out);
        r.progress = read_all(progress);
        std::fclose(out);
        std::fclose(progress);
        std::istringstream lines(r.output);
        std::string line;
        // A refused input writes nothing, not even a header, so the header is compared only when
        // there is a first line; rows then stays empty.
        if (std::getline(lines, line)) {
            EXPECT_EQ(line, batch_result_header);
        }
        while (std::getline(lines, line)) {
            const auto fields = split_csv_line(line);
            // A record that does not split is reported here and left out of rows, so the row count
            // checked by the tests falls short as well.
            EXPECT_TRUE(std::holds_alternative<Fields>(fields)) << line;
            if (const Fields* f = std::get_if<Fields>(&fields)) {
                EXPECT_EQ(f->size(), 6u) << line;
                r.rows.push_back(*f);
            }
        }
        return r;
    }

    // Built on the base fixture's services_, which is constructed before this member.
    ModuleArlEvaluator evaluator_{services_, 60};
    CallOptions options_;
};

TEST_F(Batch, MixedRowsKeepTheirOrderAndCount) {
    const std::string input =
        "sides,mu0,mu1,arl0,arl1,h0\r\n"
        "one,0,1,500,10,\r\n"                       // designed (the root from h = 4)
        "one,0,5oo,500,10,\r\n"                     // malformed number
        "one,0,1,500,5,\r\n"                        // no scheme
        "one,-40,-39,500,10,\r\n"                   // a division-by-zero fault
        "\"one\",\"0\",\"1\",\"500\",\"10\",8\r\n"  // quoted fields; the root from h = 8
        "\r\n"                                      // an empty row
        "one,\"0,5\",1,500,10,\r\n"                 // a comma in a field
        "one,0,1\r\n"                               // too few fields
        "two,0,1,500,12,\r\n"                       // after the fault, still designed
        "\r\n\r\n";                                 // trailing empty lines are no rows
    const Run r = run(input);
    SCOPED_TRACE(r.output);
    EXPECT_EQ(r.code, 4) << "the largest row code: the fault";
    EXPECT_EQ(r.error, "");
    // Fatal on a mismatch, because the checks below index rows up to 8. The nine include the empty
    // line in the middle but not the trailing ones.
    ASSERT_EQ(r.rows.size(), 9u);
    const char* statuses[] = {"designed", "invalid", "no_scheme", "fault",   "designed",
                              "invalid",  "invalid", "invalid",   "designed"};
    for (std::size_t i = 0; i < r.rows.size(); ++i) EXPECT_EQ(r.rows[i][0], statuses[i]) << "row " << i + 1;

    // The designed rows are the module's results to the last bit.
    struct Designed {
        std::size_t row;
        XcusumhkInputs inputs;
    };
    // Each entry pairs a zero-based output row with the same inputs typed by hand. Row 8 comes
    // after the faulting row 3, so it also shows that the module still gives the same results
    // after a fault.
    for (const Designed& d : {Designed{0, {"O", 0, 1, 500, 10, std::nullopt}}, Designed{4, {"O", 0, 1, 500, 10, 8.0}},
                              Designed{8, {"T", 0, 1, 500, 12, std::nullopt}}}) {
        const CallResult call = call_xcusumhk(module_, d.inputs);
        ASSERT_TRUE(call.designed());
        // Exact equality holds only if the printed text has enough digits to read back as the same
        // double.
        EXPECT_EQ(std::strtod(r.rows[d.row][1].c_str(), nullptr), call.h) << "row " << d.row + 1;
        EXPECT_EQ(std::strtod(r.rows[d.row][2].c_str(), nullptr), call.k) << "row " << d.row + 1;
        const ModuleArl at_mu0 =
            evaluator_.evaluate({d.inputs.type == "T" ? Sides::two : Sides::one, call.k, call.h}, d.inputs.mean1);
        // Column 3 is compared with a fresh evaluation at mean1, hence the tight relative bound.
        // Column 4 is compared with the requested arl2, which the design meets only approximately:
        // for 10 the allowance is 0.001.
        EXPECT_NEAR(std::strtod(r.rows[d.row][3].c_str(), nullptr) / at_mu0.arl, 1, 1e-11);
        EXPECT_NEAR(std::strtod(r.rows[d.row][4].c_str(), nullptr), d.inputs.arl2, 1e-4 * d.inputs.arl2);
        EXPECT_EQ(r.rows[d.row][5], "");
    }
    // The two rows differ only in h0, so different k texts show that the quoted row's 8 reached
    // the routine.
    EXPECT_NE(r.rows[0][2], r.rows[4][2]) << "two starts, two roots";

    EXPECT_EQ(r.rows[1][5], "mu1: invalid number '5oo'");
    EXPECT_NE(r.rows[2][5].find("The value specified for the rejection level is low. A minimum value around "
                                "9.248659e+00 is critical."),
              std::string::npos);
    EXPECT_NE(r.rows[2][5].find("larger arl1"), std::string::npos);
    EXPECT_NE(r.rows[3][5].find("division by zero"), std::string::npos);
    EXPECT_EQ(r.rows[5][5], "empty row");
    EXPECT_EQ(r.rows[6][5], "mu0: invalid number '0,5'");
    // Searched in the raw output, since the split field above has already lost its quotes.
    EXPECT_NE(r.output.find(",\"mu0: invalid number '0,5'\"\n"), std::string::npos) << "quoted, as it holds a comma";
    for (const Fields& row : r.rows) {
        if (row[0] != "designed") {
            EXPECT_TRUE(row[1].empty() && row[2].empty() && row[3].empty() && row[4].empty()) << row[0];
        }
    }
    EXPECT_EQ(r.progress, "") << "a small input reports no progress";
}

TEST_F(Batch, InputsWithoutAHeaderAreRefused) {
    // In turn: nothing at all, only empty lines, a data row where the header belongs, and a header
    // without arl1.
    for (const std::string input : {"", "\n\n", "one,0,1,500,10\n", "sides,mu0,mu1,arl0\none,0,1,500\n"}) {
        const Run r = run(input);
        EXPECT_EQ(r.code, 2) << input;
        EXPECT_NE(r.error, "") << input;
        EXPECT_EQ(r.output, "") << input;
    }
}

TEST_F(Batch, LargeInputsReportProgress) {
    std::string input = "sides,mu0,mu1,arl0,arl1\n";
    // Only the row at index 100 can be designed; the others ask for an arl0 of 5 below their arl1
    // of 10 and count as invalid. The header leaves out h0, which is optional.
    for (int i = 0; i < 250; ++i) input += i == 100 ? "one,0,1,500,10\n" : "one,0,1,5,10\n";
    const Run r = run(input);
    ASSERT_EQ(r.rows.size(), 250u);
    EXPECT_EQ(r.rows[100][0], "designed");
    EXPECT_EQ(r.code, 2);
    // The two adjacent lines pin a step of 12 rows between reports. Since 20 steps reach only 240,
    // the closing line for row 250 is checked separately.
    EXPECT_NE(r.progress.find("batch: 120 of 250 rows\nbatch: 132 of 250 rows\n"), std::string::npos) << r.progress;
    EXPECT_NE(r.progress.find("batch: 250 of 250 rows\n"), std::string::npos) << r.progress;
    EXPECT_NE(r.progress.find("batch: 250 rows: 1 designed, 0 no_scheme, 249 invalid, 0 failure, 0 fault\n"),
              std::string::npos)
        << r.progress;
}

}  // namespace
