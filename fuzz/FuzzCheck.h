#pragma once

// How a fuzz target reports a broken property: like a crash, so libFuzzer keeps the input.
// Standard C++ only, for targets on code without Qt.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

[[noreturn]] inline void fail(const char *what, const std::string &detail = std::string()) {
    std::fprintf(stderr, "fuzz property violated: %s\n%s\n", what, detail.c_str());
    std::abort();
}

inline void require(bool ok, const char *what, const std::string &detail = std::string()) {
    if (!ok)
        fail(what, detail);
}

} // namespace fuzz
