// The steps path simplification shares: folding the parts of a path one by one ("." and empty
// parts dropped, ".." taking the part before it away) and joining what is left.
#pragma once

#include <cstddef>
#include <vector>

#include "toolkit/text/fx_string.h"

namespace FXFileOps {

// Adds one part to the parts kept so far. kept counts the leading ".." parts of a relative path,
// which stay because nothing before them can be taken away; an absolute path drops them. True
// when the part was "." or a ".." that took a part away: it leaves the "/" before it.
bool foldPathPart(std::vector<FXString>& parts, size_t& kept, bool absolute, const FXString& part);

// The prefix with the parts after it, joined by "/".
FXString joinPathParts(FXString prefix, const std::vector<FXString>& parts);

}  // namespace FXFileOps
