// The stand-in host's command-line parsing on any argument vector.
//
// Input: the arguments after the program name, separated by NUL bytes.  Each
// argument is copied into a heap block of exactly its length plus the
// terminator.  The parser must not crash, and what it accepts must be
// usable: a call with finite numbers, a time limit within 0 to 1e6 s, and
// finite means and a bounded range.  An error is one line whenever no argument contains a line break.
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
#include "cli/commands/arl_command.h"
#include "cli/commands/call_command.h"
#include "cli/commands/command_table.h"
#include "cli/commands/profile_command.h"
#include "cli/io/strict_number.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_command_line: %s: %s\n", what, detail.c_str());
    std::abort();
}

// The means that arl and profile accept are finite, and a profile's range
// expands to a bounded list of finite means.
constexpr std::size_t means_bound = 1000000;
void check_means(const mobrelva_cli::Command& command) {
    if (const auto* arl = dynamic_cast<const mobrelva_cli::ArlCommand*>(&command))
        for (double m : arl->options().means)
            if (!std::isfinite(m)) fail("accepted a mean that is not finite", "");
    if (const auto* profile = dynamic_cast<const mobrelva_cli::ProfileCommand*>(&command)) {
        const auto means = mobrelva_cli::range_means(profile->options().range);
        if (means.size() > means_bound) fail("range_means gave an unbounded list", std::to_string(means.size()));
        for (double m : means)
            if (!std::isfinite(m)) fail("profile range with a mean that is not finite", "");
    }
}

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
        if (mobrelva_cli::parse_number(argv[i], value) && !std::isfinite(value))
            fail("parse_number accepted a number that is not finite", argv[i]);
    }

    auto parsed = mobrelva_cli::parse_command_line(argc, argv.data(), mobrelva_cli::make_commands());
    if (!parsed) {
        const std::string& error = parsed.failure().message;
        if (!line_break && error.find_first_of("\n\r") != std::string::npos) fail("error of more than one line", error);
        return 0;
    }
    const mobrelva_cli::ParsedLine& line = parsed.value();
    if (line.action == mobrelva_cli::ParsedLine::Action::run && !line.command) fail("accepted without a command", "");
    if (!(line.global.timeout_seconds >= 0 && line.global.timeout_seconds <= 1e6)) fail("time limit out of range", "");
    if (!line.command) return 0;
    if (const auto* call = dynamic_cast<const mobrelva_cli::CallCommand*>(line.command.get())) {
        const auto& in = call->inputs();
        if (!std::isfinite(in.mean1) || !std::isfinite(in.mean2) || !std::isfinite(in.arl1) ||
            !std::isfinite(in.arl2) || (in.h0 && !std::isfinite(*in.h0)))
            fail("call accepted with a number that is not finite", in.type);
    }
    check_means(*line.command);
    return 0;
}
