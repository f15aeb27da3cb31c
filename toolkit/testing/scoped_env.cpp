/*
 * Remembers a variable's earlier state, changes it and restores that state on destruction, so
 * nested scopes for one name unwind correctly.
 */
#include "toolkit/testing/scoped_env.h"

#include <cstdlib>

namespace ToolkitTesting {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* previous = std::getenv(name);
    hadPrevious_ = previous != nullptr;
    if (hadPrevious_) {
        // Copied before the change, as setenv may invalidate getenv's pointer.
        previous_ = previous;
    }
    if (value == nullptr) {
        ::unsetenv(name);
    } else {
        ::setenv(name, value, 1);
    }
}

ScopedEnv::~ScopedEnv() {
    if (hadPrevious_) {
        ::setenv(name_.c_str(), previous_.c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

}  // namespace ToolkitTesting
