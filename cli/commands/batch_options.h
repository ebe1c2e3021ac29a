// What the batch command reads, where it writes and how.
#pragma once

#include <string>

#include "cli/io/output_format.h"
#include "host/call.h"

namespace mobrelva_cli {

struct BatchOptions {
    std::string batch_input;                   // a file name, or "-" for standard input
    std::string out_path;                      // empty or "-": standard output
    int jobs = 1;                              // worker processes
    OutputFormat format = OutputFormat::text;  // text is CSV, json is JSON lines
    double timeout_seconds = mobrelva_host::default_timeout_seconds;  // of each module call
};

}  // namespace mobrelva_cli
