#include "host/module_path.h"

#include <unistd.h>

#include <vector>

namespace mobrelva_host {

std::string executable_directory() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), static_cast<std::size_t>(n));
            const std::size_t slash = path.rfind('/');
            return slash == std::string::npos ? std::string{} : path.substr(0, slash == 0 ? 1 : slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string default_module_path() {
    const std::string directory = executable_directory();
    if (directory.empty()) return std::string("./") + module_file_name;
    return directory + (directory.back() == '/' ? "" : "/") + module_file_name;
}

}  // namespace mobrelva_host
