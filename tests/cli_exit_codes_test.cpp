// The exit codes have one source (cli/bridge/exit_codes.h): the table of
// docs/commands.md must say what it says, row for row, and --help must
// print it.  Each of the engine's errors ends a search with its own code
// and words.
#include <gtest/gtest.h>

#include <exception>
#include <fstream>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/app/command_line.h"
#include "cli/bridge/exit_codes.h"
#include "cli/app/help_text.h"
#include "cli/commands/command_table.h"
#include "cli/commands/search_exit_code.h"
#include "designer/model/errors.h"

namespace {

using namespace mobrelva_cli;

// A table cell as Markdown writes it: a bar inside it escaped.
std::string cell(std::string text) {
    for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2)) text.insert(at, 1, '\\');
    return text;
}

TEST(ExitCodes, TheCommandsDocumentAndHelpSayWhatTheSourceSays) {
    std::ifstream in(MOBRELVA_SOURCE_DIR "/docs/commands.md");
    ASSERT_TRUE(in) << "docs/commands.md not found";
    std::map<int, std::string> rows;  // the document's row of each code
    std::string document, line;
    for (bool in_table = false; std::getline(in, line);) {
        document += line + "\n";
        if (line == "| code | meaning |") in_table = true;
        else if (in_table && line.rfind("| ", 0) == 0 && line.size() > 4 && std::isdigit(line[2]))
            rows[line[2] - '0'] = line;
        else if (in_table && line.empty())
            in_table = false;
    }
    std::string wrong;
    for (const ExitCodeMeaning& e : exit_code_meanings) {
        std::string expected = "| ";
        expected.append(std::to_string(e.code)).append(" | ").append(cell(e.meaning)).append(" |");
        if (rows[e.code] != expected) wrong += "\n  document: " + rows[e.code] + "\n  source:   " + expected;
        rows.erase(e.code);
    }
    for (const auto& [code, row] : rows) wrong += "\n  document only: " + row;
    EXPECT_TRUE(wrong.empty()) << "the exit codes of docs/commands.md differ from cli/bridge/exit_codes.h:" << wrong;
    EXPECT_NE(document.find(std::string(exit_code_note) + "\n"), std::string::npos)
        << "docs/commands.md lacks the note below the table: " << exit_code_note;

    const char* argv[] = {"mobrelva-host", "--help"};
    const Outcome<ParsedLine> help = parse_command_line(2, argv, make_commands());
    ASSERT_TRUE(help.ok());
    std::string printed = exit_codes_help();
    printed.pop_back();
    EXPECT_NE(help.value().help_text.find(printed), std::string::npos) << help.value().help_text;
}

// The engine's errors by type, never by their words: a broken invariant (or
// an exception that is not the engine's) is an internal error, exit 3, and
// never "no scheme".
TEST(ExitCodes, EachErrorOfTheEngineHasItsCodeAndWords) {
    namespace d = mobrelva_designer;
    struct Case {
        std::exception_ptr error;
        int code;
        const char* words;
        const char* reason;
    };
    const Case cases[] = {
        {std::make_exception_ptr(d::ArgumentError("h_for_k", "start must lie in [0, 200)")), exit_usage,
         "not designed", "start must lie in [0, 200)"},
        {std::make_exception_ptr(d::NoSolution("h_for_k", "no h in [0, 200] gives ARL(mu0) = arl0")), exit_no_scheme,
         "no scheme", "no h in [0, 200] gives ARL(mu0) = arl0"},
        {std::make_exception_ptr(d::Unresolved("quasi_stationary", "did not converge")), exit_failure_status,
         "not resolved", "did not converge"},
        {std::make_exception_ptr(d::Interrupted()), exit_failure_status, "not designed", "interrupted"},
        {std::make_exception_ptr(d::InternalError("JointGrid::fill_row", "a level is missing")),
         exit_failure_status, "not designed", "internal error: a level is missing"},
        {std::make_exception_ptr(std::logic_error("an invariant")), exit_failure_status, "not designed",
         "internal error: an invariant"},
        {std::make_exception_ptr(std::bad_alloc()), exit_failure_status, "not designed", "internal error: "},
    };
    for (const Case& c : cases) {
        const EngineAnswer<double> answer = engine_answer([&]() -> double { std::rethrow_exception(c.error); });
        ASSERT_NE(why_not(answer), nullptr);
        const EngineFailure& failure = std::get<EngineFailure>(answer);
        SCOPED_TRACE(failure.reason);
        EXPECT_EQ(search_exit_code(failure), c.code);
        EXPECT_STREQ(search_failure_words(failure), c.words);
        EXPECT_EQ(failure.reason.rfind(c.reason, 0), 0u) << c.reason;
    }
}

}  // namespace
