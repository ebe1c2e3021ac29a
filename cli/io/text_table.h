// Aligned plain-text tables for the command's reports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mobrelva_cli {

class TextTable {
public:
    explicit TextTable(std::vector<std::string> header) : header_(std::move(header)) {}

    // Columns are right-aligned (numbers) unless set left-aligned (words).
    void set_left_aligned(std::size_t column) { left_.push_back(column); }
    // A row with fewer cells than the header leaves the rest blank.
    void add_row(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

    // The header and the rows, one line each, every line starting with
    // `indent`, the columns three blanks apart, no blanks at line ends.
    std::string render(std::string_view indent = "  ") const;

private:
    std::vector<std::string> header_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<std::size_t> left_;
};

}  // namespace mobrelva_cli
