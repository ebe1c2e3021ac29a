// Test support: reading what a command wrote, and looking in it.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace mobrelva::testing {

// The whole of a file ("" when it cannot be read).
inline std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline int count_lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

}  // namespace mobrelva::testing
