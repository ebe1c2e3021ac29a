// Where the extension finds the module file for xcusumhk by default.
#pragma once

#include <string>

namespace mobrelva_python {

// mobrelva.so where the build tree keeps it relative to this extension's
// folder, else where cmake --install puts it (the installed one when
// neither exists, so that the loader's error names it).
std::string default_module_path();

}  // namespace mobrelva_python
