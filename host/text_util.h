// Small text helpers of the command's reports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mobrelva_host {

// printf-style formatting into a std::string.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Messages as captured from the module, without their line ends and
// trailing blanks.
std::vector<std::string> message_lines(const std::vector<std::string>& messages);

// ASCII letters upper-cased; every other byte as it is.
std::string ascii_upper(std::string_view text);

// The text with every byte outside printable ASCII, and every byte in
// `also`, written as \xHH, so that it shows as one readable line.
std::string printable(std::string_view text, std::string_view also = {});

}  // namespace mobrelva_host
