#include "toolkit/testing/fatal_catcher.h"

namespace ToolkitTesting {
namespace {

void Throw(const char* message) {
    throw FatalError(message);
}

}  // namespace

ScopedFatalCatcher::ScopedFatalCatcher() : previous_(fxsetfatalhandler(&Throw)) {}

ScopedFatalCatcher::~ScopedFatalCatcher() {
    fxsetfatalhandler(previous_);
}

}  // namespace ToolkitTesting
