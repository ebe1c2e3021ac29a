// The result classes of the extension's functions live in Python
// (mobrelva/_results.py), where their reprs for the terminal and the
// notebook are written.
#pragma once

#include <pybind11/pybind11.h>

namespace mobrelva_python {

inline pybind11::object result_class(const char* name) {
    return pybind11::module_::import("mobrelva._results").attr(name);
}

}  // namespace mobrelva_python
