// The texts of --help: paragraphs broken into lines for a terminal, and the
// exit codes with their meanings.
#pragma once

#include <string>

namespace mobrelva_cli {

// The text in lines of at most 78 characters, broken at blanks, each line
// indented by `indent` blanks.
std::string wrapped(const std::string& text, std::size_t indent = 0);

// Markdown as plain text: without the backticks around names, and "\|" (a
// bar inside a table cell) as "|".
std::string plain(std::string text);

// "Exit codes:" and each code with its meaning (exit_codes.h), then the
// note below the table.
std::string exit_codes_help();

}  // namespace mobrelva_cli
