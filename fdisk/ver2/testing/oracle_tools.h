// Test support: the outside tools that tests use as oracles, through the shared tool check of
// tests/support/tools.h.
#pragma once

#include "tests/support/tools.h"

namespace Fdisk::Testing {

using TestSupport::ToolCommand;

}  // namespace Fdisk::Testing
