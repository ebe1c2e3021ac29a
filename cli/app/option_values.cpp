#include "cli/app/option_values.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "cli/io/strict_number.h"

namespace mobrelva_cli {

std::string in_quotes(std::string_view token) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "'" + std::string(token) + "'".
    std::string quoted;
    quoted.reserve(token.size() + 2);
    quoted.append(1, '\'').append(token).append(1, '\'');
    return quoted;
}

std::string invalid_number(std::string_view value, std::string_view name) {
    const std::string note = number_fault_note(value);
    return "invalid number " + in_quotes(value) + " for " + std::string(name) + (note.empty() ? "" : ": " + note);
}

Status single(const Given& values, std::string_view name, std::string& value) {
    if (values.size() > 1) return usage("option " + std::string(name) + " given twice");
    if (!values.empty()) value = values.front();
    return {};
}

Status bounded_number(std::string_view text, std::string_view name, double& value, double limit) {
    if (!parse_number(text, value)) return usage(invalid_number(text, name));
    if (std::fabs(value) > limit)
        return usage(fmt::format("invalid number {} for {} (magnitude at most {:g})", in_quotes(text), name, limit));
    return {};
}

Status number_option(const Given& values, std::string_view name, double& value, double limit) {
    std::string text;
    if (Status s = single(values, name, text); !s || values.empty()) return s;
    return bounded_number(text, name, value, limit);
}

Status whole_option(const Given& values, std::string_view name, double least, double most, std::string_view what,
                    double& value) {
    std::string text;
    if (Status s = single(values, name, text); !s || values.empty()) return s;
    if (!parse_number(text, value) || value != std::floor(value) || value < least || value > most)
        return usage(fmt::format("invalid {} {} for {}{}", what, in_quotes(text), name,
                                 note_and_rule(text, fmt::format("a whole number, {:g} to {:g}", least, most))));
    return {};
}

Status number_list(const Given& values, std::string_view name, bool (*ok)(double), std::string_view what,
                   std::string_view rule, std::vector<double>& numbers, std::vector<std::string>& texts) {
    std::string list;
    if (Status s = single(values, name, list); !s || values.empty()) return s;
    numbers.clear();
    texts.clear();
    std::size_t at = 0;
    while (true) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        const std::string p = list.substr(at, end - at);
        double value = 0;
        if (!parse_number(p, value) || !ok(value))
            return usage("invalid " + std::string(what) + " " + in_quotes(p) + " for " + std::string(name) +
                         note_and_rule(p, rule));
        numbers.push_back(value);
        texts.push_back(p);
        if (end == list.size()) break;
        at = end + 1;
    }
    return {};
}

Status probability_list(const Given& values, std::string_view name, std::vector<double>& numbers,
                        std::vector<std::string>& texts) {
    return number_list(values, name, [](double p) { return p > 0 && p < 1; }, "probability",
                       "each above 0 and below 1", numbers, texts);
}

}  // namespace mobrelva_cli
