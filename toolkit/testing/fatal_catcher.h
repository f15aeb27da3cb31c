// Catching the toolkit's fatal errors in tests: for the length of a scope, fxerror and
// fxassertfail throw FatalError with their message instead of ending the program.
//
//     ToolkitTesting::ScopedFatalCatcher catcher;
//     EXPECT_EQ(ToolkitTesting::FatalMessage([&] { dict.insert(FXString(), nullptr); }),
//               "FXDict::insert: NULL key argument.\n");
#pragma once

#include <stdexcept>
#include <string>

#include "toolkit/core/fx_error.h"

namespace ToolkitTesting {

class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScopedFatalCatcher {
public:
    ScopedFatalCatcher();

private:
    Platform::ScopedHook<FXFatalHandler> handler_;
};

// The message of the fatal error the call raised (a catcher must be in place); "(none)" when
// it raised none.
template <class Call>
std::string FatalMessage(Call call) {
    try {
        call();
    } catch (const FatalError& error) {
        return error.what();
    }
    return "(none)";
}

}  // namespace ToolkitTesting
