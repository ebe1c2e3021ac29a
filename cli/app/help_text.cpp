#include "cli/app/help_text.h"

#include <algorithm>

#include <fmt/format.h>

#include "cli/bridge/exit_codes.h"

namespace mobrelva_cli {

namespace {

constexpr std::size_t help_width = 78;

}  // namespace

std::string plain(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '`'), text.end());
    for (std::size_t at = text.find("\\|"); at != std::string::npos; at = text.find("\\|", at)) text.erase(at, 1);
    return text;
}

std::string wrapped(const std::string& text, std::size_t indent) {
    const std::string margin(indent, ' ');
    std::string out, line = margin;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (line.size() > indent && line.size() + 1 + word.size() > help_width) {
            out += line + "\n";
            line = margin;
        }
        line += (line.size() == indent ? "" : " ") + word;
    }
    return out + line + "\n";
}

std::string exit_codes_help() {
    std::string text = "Exit codes:\n";
    for (const ExitCodeMeaning& e : exit_code_meanings)
        text += fmt::format("  {}  ", e.code) + wrapped(plain(e.meaning), 5).substr(5);
    return text + wrapped(plain(exit_code_note), 2);
}

}  // namespace mobrelva_cli
