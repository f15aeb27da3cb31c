// An environment variable set (or unset) for the length of a scope, then set back.
//
//     ToolkitTesting::ScopedEnv home("HOME", box.File("home").c_str());
//     ToolkitTesting::ScopedEnv noDir("FXDIR", nullptr);
#pragma once

#include <string>

namespace ToolkitTesting {

class ScopedEnv {
public:
    // A null value unsets the variable.
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string previous_;
    bool hadPrevious_;
};

}  // namespace ToolkitTesting
