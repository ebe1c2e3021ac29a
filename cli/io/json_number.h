// The numbers and the text of the commands' JSON reports (--format json),
// written with nlohmann-json.  Each command builds its own document beside
// its text; these are the pieces they all write the same way.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace mobrelva_cli {

// The value as a JSON number, written with the fewest digits that read back
// as the same double; null for a value no JSON number can hold (an ARL
// beyond the double range is the engine's inf).
nlohmann::json json_number(double value);

// The document on one line, compact, with invalid UTF-8 (a user's field, a
// module's message) replaced rather than refused; without a line end.
std::string json_text(const nlohmann::json& document);

}  // namespace mobrelva_cli
