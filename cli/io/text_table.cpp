/*
 * Lays out a table in two passes: the widest cell of each column is found first, then the header
 * and the rows go through the same padding step.
 */
#include "cli/io/text_table.h"

#include <algorithm>

namespace mobrelva_cli {

std::string TextTable::render(std::string_view indent) const {
    std::vector<std::size_t> width(header_.size());
    for (std::size_t c = 0; c < header_.size(); ++c) width[c] = header_[c].size();
    for (const std::vector<std::string>& row : rows_)
        for (std::size_t c = 0; c < row.size() && c < width.size(); ++c) width[c] = std::max(width[c], row[c].size());

    std::string out;
    // The header fixes the number of columns, so cells past it are dropped.
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text(indent);
        for (std::size_t c = 0; c < width.size(); ++c) {
            const std::string cell = c < cells.size() ? cells[c] : std::string();
            // In a column 5 wide, "ab" gets 3 blanks, before it or, if left-aligned, after it.
            const std::string pad(width[c] - std::min(width[c], cell.size()), ' ');
            if (c > 0) text += "   ";
            const bool left = std::find(left_.begin(), left_.end(), c) != left_.end();
            text += left ? cell + pad : pad + cell;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
    };
    line(header_);
    for (const std::vector<std::string>& row : rows_) line(row);
    return out;
}

}  // namespace mobrelva_cli
