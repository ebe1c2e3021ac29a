// The form of a command's report: text (a table; for batch, CSV) or JSON
// (for batch, JSON lines).
#pragma once

namespace mobrelva_cli {

enum class OutputFormat { text, json };

}  // namespace mobrelva_cli
