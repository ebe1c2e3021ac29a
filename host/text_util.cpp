#include "host/text_util.h"

#include <cstdarg>
#include <cstdio>

namespace mobrelva_host {

std::string formatted(const char* format, ...) {
    va_list arguments, again;
    va_start(arguments, format);
    va_copy(again, arguments);
    const int n = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

std::vector<std::string> message_lines(const std::vector<std::string>& messages) {
    std::vector<std::string> lines;
    for (std::string m : messages) {
        while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
        lines.push_back(m);
    }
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
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        }
    }
    return out;
}

}  // namespace mobrelva_host
