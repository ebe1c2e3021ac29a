// The reports of the arl, design and profile commands, made in this process
// with the built module loaded, and the SVG picture of a profile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "cli/arl_table.h"

#include <cfenv>
#include "cli/design_report.h"
#include "cli/profile_command.h"
#include "cli/svg_plot.h"
#include "cli/text_util.h"
#include "numeric/fp_control.h"
#include "runlength/rl_record.h"
#include "runlength/run_length_eval.h"
#include "tests/support/loaded_module.h"

namespace {

using namespace mobrelva_host;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The numbers of a table row that starts (after blanks) with `first`.
std::vector<double> row_numbers(const std::string& text, const std::string& first) {
    for (const std::string& line : lines_of(text)) {
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word != first) continue;
        std::vector<double> numbers;
        for (double v; in >> v;) numbers.push_back(v);
        return numbers;
    }
    return {};
}

// A small well-formedness check of an XML document: one root element,
// tags that nest and match, quoted attributes, entities only as &name; or
// &#...;, no '<' in text or attribute values.  "" when well-formed.
std::string xml_problem(const std::string& doc) {
    std::vector<std::string> open;
    int roots = 0;
    auto entity_ok = [&](std::size_t at) {
        const std::size_t end = doc.find(';', at);
        if (end == std::string::npos) return false;
        const std::string name = doc.substr(at + 1, end - at - 1);
        return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos" ||
               (name.size() > 1 && name[0] == '#');
    };
    std::size_t i = 0;
    if (doc.rfind("<?xml", 0) == 0) i = doc.find("?>") + 2;
    while (i < doc.size()) {
        if (doc[i] == '&' && !entity_ok(i)) return "bad entity at " + std::to_string(i);
        if (doc[i] != '<') {
            if (open.empty() && !std::isspace(static_cast<unsigned char>(doc[i]))) return "text outside the root";
            ++i;
            continue;
        }
        const bool closing = i + 1 < doc.size() && doc[i + 1] == '/';
        std::size_t j = i + (closing ? 2 : 1);
        std::string name;
        while (j < doc.size() && (std::isalnum(static_cast<unsigned char>(doc[j])) || doc[j] == '-' || doc[j] == ':'))
            name += doc[j++];
        if (name.empty()) return "tag without a name at " + std::to_string(i);
        char quote = 0;
        for (; j < doc.size() && (quote || doc[j] != '>'); ++j) {
            if (quote && doc[j] == '<') return "'<' in an attribute value at " + std::to_string(j);
            if (quote && doc[j] == '&' && !entity_ok(j)) return "bad entity in an attribute at " + std::to_string(j);
            if (doc[j] == '"' || doc[j] == '\'') quote = quote == doc[j] ? 0 : quote ? quote : doc[j];
        }
        if (j >= doc.size()) return "unterminated tag " + name;
        const bool empty = doc[j - 1] == '/';
        if (closing) {
            if (open.empty() || open.back() != name) return "</" + name + "> does not close the open element";
            open.pop_back();
        } else if (!empty) {
            if (open.empty()) ++roots;
            open.push_back(name);
        } else if (open.empty()) {
            ++roots;
        }
        i = j + 1;
    }
    if (!open.empty()) return "<" + open.back() + "> is not closed";
    return roots == 1 ? "" : "not exactly one root element";
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Points of each <polyline class="curve">, in order.
std::vector<int> polyline_points(const std::string& svg) {
    std::vector<int> points;
    for (std::size_t at = svg.find("<polyline class=\"curve\""); at != std::string::npos;
         at = svg.find("<polyline class=\"curve\"", at + 1)) {
        const std::size_t begin = svg.find("points=\"", at) + 8;
        const std::string list = svg.substr(begin, svg.find('"', begin) - begin);
        points.push_back(count(list, ","));
    }
    return points;
}

class Reports : public mobrelva::testing::LoadedModuleTest {
protected:

    ModuleArlEvaluator evaluator_{services_, 60};
    CallOptions options_;
};

// run_length_eval called directly, in the module's floating-point mode.
struct Direct {
    double arl, arl_dk, arl_dh;
};
Direct run_length_eval_of(const Scheme& s, double mean) {
    std::vector<double> work(mobrelva::rl_work_doubles);
    mobrelva::rl_record r{};
    r.work = work.data();
    r.two_sided = s.sides == Sides::two ? 1 : 0;
    std::fenv_t host;
    std::fegetenv(&host);
    mobrelva::fp::set_module_mode();
    const int32_t status = mobrelva::run_length_eval(mean, s.k, s.h, &r);
    std::fesetenv(&host);
    EXPECT_EQ(status, 0);
    return {r.arl, r.arl_dk, r.arl_dh};
}

TEST_F(Reports, ArlRowsAreTheModulesEvaluation) {
    struct Case {
        Scheme scheme;
        std::vector<double> means;
    };
    const Case cases[] = {
        {{Sides::one, 0.5, 4}, {0, 1}}, {{Sides::two, 0.5, 5}, {0, -1, 1.5}}, {{Sides::one, 1, 2.5}, {1.5}}};
    for (const Case& c : cases) {
        const CommandReport report = arl_report(evaluator_, c.scheme, c.means);
        SCOPED_TRACE(report.text);
        EXPECT_EQ(report.exit_code, 0);
        EXPECT_FALSE(contains(report.text, "warning"));
        for (double mean : c.means) {
            const Direct expected = run_length_eval_of(c.scheme, mean);
            std::ostringstream first;
            first << mean;
            const std::vector<double> row = row_numbers(report.text, first.str());
            ASSERT_EQ(row.size(), 3u) << "mean " << mean;
            EXPECT_NEAR(row[0] / expected.arl, 1, 1e-11);
            EXPECT_NEAR(row[1] / expected.arl_dk, 1, 1e-11);
            EXPECT_NEAR(row[2] / expected.arl_dh, 1, 1e-11);
        }
    }
}

// A fault at one mean is reported in its row and the others still stand;
// a scheme whose h is too wide for 24 nodes gets the accuracy warning.
TEST_F(Reports, ArlFaultsAndInaccuracyAreReported) {
    const CommandReport faulted = arl_report(evaluator_, {Sides::one, 0.5, 4}, {-40, 1});
    EXPECT_EQ(faulted.exit_code, 4);
    EXPECT_TRUE(contains(faulted.text, "at mean -40: floating-point division by zero")) << faulted.text;
    EXPECT_EQ(row_numbers(faulted.text, "1").size(), 3u) << faulted.text;

    const CommandReport wide = arl_report(evaluator_, {Sides::one, 0.13, 21.08}, {0});
    EXPECT_EQ(wide.exit_code, 0);
    EXPECT_TRUE(contains(wide.text, "warning: at mean 0 the module's ARL")) << wide.text;
    EXPECT_TRUE(contains(wide.text, "24 nodes are too few for h = 21.08")) << wide.text;
}

TEST_F(Reports, DesignPrintsTheModulesSchemeAndChecksIt) {
    const DesignRequest request{Sides::one, 0, 1, 500, 10, std::nullopt};
    const CallResult call = call_xcusumhk(module_, {"ONESIDED", 0, 1, 500, 10, std::nullopt});
    ASSERT_TRUE(call.designed());
    const CommandReport report = design_report(module_, evaluator_, request, false, options_);
    SCOPED_TRACE(report.text);
    EXPECT_EQ(report.exit_code, 0);
    char h_and_k[96];
    std::snprintf(h_and_k, sizeof h_and_k, "  h = %.17g\n  k = %.17g\n", call.h, call.k);
    EXPECT_TRUE(contains(report.text, h_and_k));
    // mean, required, module's ARL, accurate ARL, relative difference
    const std::vector<double> mu0 = row_numbers(report.text, "mu0"), mu1 = row_numbers(report.text, "mu1");
    ASSERT_EQ(mu0.size(), 5u);
    ASSERT_EQ(mu1.size(), 5u);
    EXPECT_EQ(mu0[1], 500);
    EXPECT_EQ(mu1[1], 10);
    EXPECT_NEAR(mu0[2], 500, 500 * 1e-4);
    EXPECT_NEAR(mu1[2], 10, 10 * 1e-4);
    EXPECT_LT(mu0[4], 1e-9);
    EXPECT_LT(mu1[4], 1e-9);
    EXPECT_FALSE(contains(report.text, "warning"));
}

TEST_F(Reports, DesignBothShowsTheTwoRoots) {
    const CommandReport report =
        design_report(module_, evaluator_, {Sides::one, 0, 1, 500, 10, std::nullopt}, true, options_);
    SCOPED_TRACE(report.text);
    EXPECT_EQ(report.exit_code, 0);
    const std::size_t a = report.text.find("Scheme A"), b = report.text.find("Scheme B");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    double h[2], k[2];
    ASSERT_EQ(std::sscanf(report.text.c_str() + report.text.find("\n  h = ", a), " h = %lf k = %lf", &h[0], &k[0]), 2);
    ASSERT_EQ(std::sscanf(report.text.c_str() + report.text.find("\n  h = ", b), " h = %lf k = %lf", &h[1], &k[1]), 2);
    EXPECT_NEAR(k[0], 0.7563, 1e-4);
    EXPECT_NEAR(h[0], 3.0560, 1e-4);
    EXPECT_NEAR(k[1], 0.2885, 1e-4);
    EXPECT_NEAR(h[1], 6.6105, 1e-4);
    EXPECT_FALSE(contains(report.text, "Scheme C"));
}

// No scheme: the module's two messages, the advice, and every value the
// advice gives does design a scheme, the one it names.
TEST_F(Reports, NoSchemeGivesTheMessagesAndAdviceThatWorks) {
    const DesignRequest request{Sides::one, 0, 1, 500, 5, std::nullopt};
    const CommandReport report = design_report(module_, evaluator_, request, false, options_);
    SCOPED_TRACE(report.text);
    EXPECT_EQ(report.exit_code, 1);
    EXPECT_TRUE(contains(report.text,
                         "  The value specified for the rejection level is low.\n"
                         "  A minimum value around 9.248659e+00 is critical.\n"));
    int suggestions = 0;
    for (const char* option : {"--arl1", "--arl0", "--mu1"}) {
        const std::size_t at = report.text.find(std::string("e.g. ") + option + " ");
        ASSERT_NE(at, std::string::npos) << option;
        double value = 0, h = 0, k = 0;
        ASSERT_EQ(std::sscanf(report.text.c_str() + at + 6 + std::strlen(option), "%lf gives h = %lf, k = %lf", &value,
                              &h, &k),
                  3)
            << option;
        DesignRequest relaxed = request;
        (std::string(option) == "--arl1"   ? relaxed.arl1
         : std::string(option) == "--arl0" ? relaxed.arl0
                                           : relaxed.mu1) = value;
        bool designed = false;
        for (std::optional<double> start :
             {std::optional<double>(), std::optional<double>(1.0), std::optional<double>(8.0)}) {
            const DesignAttempt attempt = attempt_design(module_, relaxed, options_, start);
            if (!attempt.designed()) continue;
            designed = true;
            EXPECT_NEAR(attempt.call.h, h, 1e-5 * h) << option;
            EXPECT_NEAR(attempt.call.k, k, 1e-5 * std::fabs(k)) << option;
            break;
        }
        EXPECT_TRUE(designed) << option << " " << value;
        suggestions += designed;
    }
    EXPECT_EQ(suggestions, 3);
}

class Profiles : public Reports {
protected:
    ProfileReport profile(std::vector<std::string> args) {
        CommandLine line;
        std::vector<const char*> argv = {"mobrelva-host", "profile"};
        for (const std::string& a : args_ = std::move(args)) argv.push_back(a.c_str());
        const std::string error = parse_command_line(static_cast<int>(argv.size()), argv.data(), line);
        EXPECT_EQ(error, "");
        return profile_report(line.design ? &module_ : nullptr, evaluator_, line);
    }
    std::vector<std::string> args_;
};

TEST_F(Profiles, TableOverTheDefaultRange) {
    const ProfileReport p = profile({"--sides", "one", "--k", "0.5", "--h", "4"});
    SCOPED_TRACE(p.report.text);
    EXPECT_EQ(p.report.exit_code, 0);
    ASSERT_TRUE(p.profile);
    ASSERT_EQ(p.profile->means.size(), 13u);
    for (int i = 0; i <= 12; ++i) {
        const double mean = 0.25 * i;
        EXPECT_EQ(p.profile->means[i], mean);
        std::ostringstream first;
        first << mean;
        const std::vector<double> row = row_numbers(p.report.text, first.str());
        ASSERT_EQ(row.size(), 1u) << mean;
        EXPECT_NEAR(row[0] / evaluator_.evaluate({Sides::one, 0.5, 4}, mean).arl, 1, 1e-6);
    }
    EXPECT_EQ(row_numbers(p.report.text, "0")[0], 335.3676);
}

// Each side alone, and the sides mirror each other about mean 0.
TEST_F(Profiles, TwoSidedSchemeWithEachSide) {
    const ProfileReport p = profile(
        {"--sides", "two", "--k", "0.5", "--h", "4", "--from", "-1", "--to", "1", "--step", "0.5", "--each-side"});
    SCOPED_TRACE(p.report.text);
    ASSERT_TRUE(p.profile);
    const ProfileCurve& c = p.profile->curves.at(0);
    ASSERT_EQ(c.upper.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(c.upper[i].arl, c.lower[4 - i].arl);
        EXPECT_NEAR(1 / c.arl[i].arl, 1 / c.upper[i].arl + 1 / c.lower[i].arl, 1e-12 / c.arl[i].arl);
    }
    EXPECT_EQ(row_numbers(p.report.text, "0").size(), 3u);
}

// A design: its scheme(s), the range widened to take in mu1, the
// requirements in the heading and as markers in the picture.
TEST_F(Profiles, DesignedSchemesAndTheirPicture) {
    const ProfileReport p = profile({"--sides", "one", "--mu0", "0", "--mu1", "4", "--arl0", "370", "--arl1", "2"});
    SCOPED_TRACE(p.report.text);
    ASSERT_TRUE(p.profile);
    EXPECT_EQ(p.profile->means.size(), 17u);
    EXPECT_EQ(p.profile->means.back(), 4.0);
    EXPECT_TRUE(contains(p.report.text, "required: ARL 370 at mu0 = 0, ARL 2 at mu1 = 4\n"));

    const std::string svg = render_svg(profile_plot(*p.profile));
    EXPECT_EQ(xml_problem(svg), "");
    EXPECT_EQ(polyline_points(svg), std::vector<int>{17});
    EXPECT_EQ(count(svg, "class=\"requirement\""), 2);
    EXPECT_TRUE(contains(svg, "process mean (standard deviations)"));
    EXPECT_TRUE(contains(svg, "ARL (log scale)"));

    const ProfileReport both = profile({"--sides", "two", "--mu0", "0", "--mu1", "1", "--arl0", "500", "--arl1", "12",
                                        "--both", "--each-side", "--from", "-1", "--to", "1", "--step", "0.125"});
    ASSERT_TRUE(both.profile);
    ASSERT_EQ(both.profile->curves.size(), 2u);
    const std::string svg2 = render_svg(profile_plot(*both.profile));
    EXPECT_EQ(xml_problem(svg2), "");
    EXPECT_EQ(polyline_points(svg2), std::vector<int>(6, 17)) << "a curve and two sides for each of two schemes";
    EXPECT_EQ(count(svg2, "class=\"requirement\""), 2);
}

class SvgPlot : public mobrelva::testing::FpEnvironmentTest {};

TEST_F(SvgPlot, GapsEscapesAndDecades) {
    Plot plot;
    plot.title = "A & B <tested> \"quoted\"";
    plot.x_label = "x";
    plot.y_label = "y";
    const double nan = std::nan("");
    plot.series.push_back({"with a gap", {0, 1, 2, 3, 4, 5}, {2, 20, nan, 0, 2000, 20000}, 0, LineStyle::solid});
    plot.markers.push_back({1, 100, "need <100>"});
    const std::string svg = render_svg(plot);
    EXPECT_EQ(xml_problem(svg), "") << svg;
    EXPECT_EQ(polyline_points(svg), (std::vector<int>{2, 2}));
    EXPECT_TRUE(contains(svg, "A &amp; B &lt;tested&gt; &quot;quoted&quot;"));
    for (const char* decade : {">1<", ">10<", ">100<", ">1000<", ">10000<", ">100000<"})
        EXPECT_TRUE(contains(svg, decade)) << decade;
    EXPECT_FALSE(contains(svg, ">1e6<"));
    EXPECT_EQ(count(svg, "class=\"failed-point\""), 1) << "the NaN point is marked";
    EXPECT_EQ(count(svg, "class=\"off-scale\""), 1) << "the point at 0 is marked";

    // The range takes in every curve drawn, the dashed ones too.
    plot.series.push_back({"side", {0, 5}, {3, 3e8}, 0, LineStyle::dashed});
    const std::string wide = render_svg(plot);
    EXPECT_EQ(xml_problem(wide), "");
    EXPECT_TRUE(contains(wide, ">1e8<") || contains(wide, ">1e9<")) << "decades up to the dashed curve's top";
    EXPECT_EQ(xml_problem("<svg><g></svg></g>"), "</svg> does not close the open element");
    EXPECT_NE(xml_problem("<svg>a & b</svg>"), "");
}

// A side curve that fails somewhere does not fail the profile; the main
// curve does, with the code of how it failed.
TEST(ProfileExitCode, FollowsTheMainCurves) {
    ModuleArl good;
    good.arl = 100;
    ModuleArl fault = good, late = good;
    fault.fault = FaultKind::divide_by_zero;
    late.fault = FaultKind::timeout;
    Profile p;
    p.means = {0, 1};
    p.each_side = true;
    ProfileCurve c;
    c.scheme = {Sides::two, 0.5, 4};
    c.arl = {good, good};
    c.upper = {good, good};
    c.lower = {good, fault};
    p.curves = {c};
    EXPECT_EQ(profile_exit_code(p), 0);
    EXPECT_TRUE(contains(profile_text(p), "note: 1 point of the side curves did not evaluate")) << profile_text(p);
    p.curves[0].arl[1] = fault;
    EXPECT_EQ(profile_exit_code(p), 4);
    EXPECT_FALSE(contains(profile_text(p), "note: ")) << profile_text(p);
    p.curves[0].arl[0] = late;
    EXPECT_EQ(profile_exit_code(p), 6);
}

// A line the module prints again and again is shown once, with its count,
// where it first came.
TEST(MessageLines, RepeatedLinesShownOnceWithTheirCount) {
    std::vector<std::string> printed = {"first\n", "bad 1 2\n"};
    for (int i = 0; i < 3991; ++i) printed.push_back(i % 2 ? "bad 1 2\n" : "bad 1 2");
    printed.push_back("last  \n");
    EXPECT_EQ(message_lines(printed), (std::vector<std::string>{"first", "bad 1 2 (printed 3992 times)", "last"}));
    EXPECT_EQ(message_lines({"once\n"}), std::vector<std::string>{"once"});
}

}  // namespace
