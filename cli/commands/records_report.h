// The `records` listing: the module's records as a loader sees them; and
// the version lines of --version.
#pragma once

#include <string>

#include "host/module_loader.h"

namespace mobrelva_cli {

std::string records_text(const mobrelva_host::Module& module);

// "mobrelva-host 0.3.0\n": this program's version.
std::string host_version_text();

// "module PATH: release ..., build ... (build time)\n", from the version
// record that qxvercn1 copies.
std::string module_version_text(const mobrelva_host::Module& module);

}  // namespace mobrelva_cli
