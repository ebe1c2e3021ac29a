// The stand-in host's command-line parsing on any argument vector.
//
// Input: the arguments after the program name, separated by NUL bytes.  Each
// argument is copied into a heap block of exactly its length plus the
// terminator.  The parser must not crash, and what it accepts must be
// usable: a call with finite numbers, a time limit within 0 to 1e6 s, and
// (where the parser has a profile command) finite means and a bounded
// range.  An error is one line whenever no argument contains a line break.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/app/command_line.h"
#include "cli/io/strict_number.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_command_line: %s: %s\n", what, detail.c_str());
    std::abort();
}

// The profile command's means, where the parser has one (found through its
// range type, so this file builds with parsers that have none): the means it
// accepts are finite, and any range expands to a bounded list.
constexpr std::size_t means_bound = 1000000;
constexpr auto check_profile = [](const auto& line) {
    if constexpr (requires { range_means(line.range); }) {
        for (double m : line.means)
            if (!std::isfinite(m)) fail("accepted a mean that is not finite", "");
        const auto means = range_means(line.range);
        if (means.size() > means_bound) fail("range_means gave an unbounded list", std::to_string(means.size()));
        if (line.command == decltype(line.command)::profile)
            for (double m : means)
                if (!std::isfinite(m)) fail("profile range with a mean that is not finite", "");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::unique_ptr<char[]>> storage;
    auto add = [&](const char* bytes, size_t n) {
        std::unique_ptr<char[]> copy(new char[n + 1]);
        std::memcpy(copy.get(), bytes, n);
        copy[n] = '\0';
        storage.push_back(std::move(copy));
    };
    add("mobrelva-host", 13);
    bool line_break = false;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            add(reinterpret_cast<const char*>(data + start), i - start);
            start = i + 1;
        } else if (data[i] == '\n' || data[i] == '\r') {
            line_break = true;
        }
    }
    if (storage.size() > 64) return 0;
    std::vector<const char*> argv;
    for (const auto& a : storage) argv.push_back(a.get());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    for (int i = 1; i < argc; ++i) {
        double value = 0;
        if (mobrelva_host::parse_number(argv[i], value) && !std::isfinite(value))
            fail("parse_number accepted a number that is not finite", argv[i]);
    }

    mobrelva_host::CommandLine line;
    const std::string error = mobrelva_host::parse_command_line(argc, argv.data(), line);
    if (!error.empty()) {
        if (!line_break && error.find_first_of("\n\r") != std::string::npos) fail("error of more than one line", error);
        return 0;
    }
    if (line.command == mobrelva_host::Command::none) fail("accepted without a command", "");
    if (!(line.timeout_seconds >= 0 && line.timeout_seconds <= 1e6)) fail("time limit out of range", "");
    if (line.command == mobrelva_host::Command::call) {
        const auto& in = line.inputs;
        if (!std::isfinite(in.mean1) || !std::isfinite(in.mean2) || !std::isfinite(in.arl1) ||
            !std::isfinite(in.arl2) || (in.h0 && !std::isfinite(*in.h0)))
            fail("call accepted with a number that is not finite", in.type);
    }
    check_profile(line);
    return 0;
}
