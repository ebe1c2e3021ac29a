// The exit codes have one source (cli/bridge/exit_codes.h): the README's table
// must say what it says, row for row, and --help must print it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "cli/app/command_line.h"
#include "cli/bridge/exit_codes.h"
#include "cli/app/help_text.h"
#include "cli/commands/command_table.h"

namespace {

using namespace mobrelva_cli;

// A table cell as Markdown writes it: a bar inside it escaped.
std::string cell(std::string text) {
    for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2)) text.insert(at, 1, '\\');
    return text;
}

TEST(ExitCodes, TheReadmeTableAndHelpSayWhatTheSourceSays) {
    std::ifstream in(MOBRELVA_SOURCE_DIR "/README.md");
    ASSERT_TRUE(in) << "README.md not found";
    std::map<int, std::string> rows;  // the README's row of each code
    std::string readme, line;
    for (bool in_table = false; std::getline(in, line);) {
        readme += line + "\n";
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
        if (rows[e.code] != expected) wrong += "\n  README: " + rows[e.code] + "\n  source: " + expected;
        rows.erase(e.code);
    }
    for (const auto& [code, row] : rows) wrong += "\n  README only: " + row;
    EXPECT_TRUE(wrong.empty()) << "the README's exit codes differ from cli/bridge/exit_codes.h:" << wrong;
    EXPECT_NE(readme.find(std::string(exit_code_note) + "\n"), std::string::npos)
        << "the README lacks the note below the table: " << exit_code_note;

    const char* argv[] = {"mobrelva-host", "--help"};
    const Outcome<ParsedLine> help = parse_command_line(2, argv, make_commands());
    ASSERT_TRUE(help.ok());
    std::string printed = exit_codes_help();
    printed.pop_back();
    EXPECT_NE(help.value().help_text.find(printed), std::string::npos) << help.value().help_text;
}

}  // namespace
