#include "cli/io/text_util.h"

#include <unordered_map>

#include <fmt/format.h>

namespace mobrelva_cli {

std::vector<std::string> message_lines(const std::vector<std::string>& messages) {
    std::vector<std::string> lines;
    std::vector<std::size_t> counts;
    std::unordered_map<std::string, std::size_t> seen;  // line -> its index in `lines`
    for (std::string m : messages) {
        while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
        const auto [at, first] = seen.try_emplace(m, lines.size());
        if (first) {
            lines.push_back(std::move(m));
            counts.push_back(1);
        } else {
            ++counts[at->second];
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (counts[i] > 1) lines[i] += fmt::format(" (printed {} times)", counts[i]);
    return lines;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string printable(std::string_view text, std::string_view also) {
    std::string out;
    for (const char byte : text) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c >= 0x20 && c < 0x7F && also.find(byte) == std::string_view::npos) {
            out += byte;
        } else {
            out += fmt::format("\\x{:02X}", c);
        }
    }
    return out;
}

std::string shown_name(std::string_view name) {
    const std::string shown = printable(name);
    // Formatted, not concatenated: GCC 12 misreads "'" + string as an
    // overlapping copy in Release (-Wrestrict).
    return shown == name ? shown : fmt::format("'{}'", printable(name, "'"));
}

}  // namespace mobrelva_cli
