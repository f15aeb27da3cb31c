// FXFileOps: the toolkit's file operations on FXString paths. The wrappers hand names to the C
// library converted to the platform's default code page (FXNativeString).
#pragma once

#include <cstdio>

#include "toolkit/util/fx_string.h"

namespace FXFileOps {

// C fopen of the name with the mode, both converted; null on failure (errno as fopen set it).
FILE* fopen(const FXString& name, const FXString& mode);

}  // namespace FXFileOps
