// The internal errors of the ReiserFS processor (code 0x70001): broken invariants of the copy.
#pragma once

#include "resizer/base/error.h"

namespace resizer::reiserfs {

[[noreturn]] void RaiseNotAllBlocksProcessed();
[[noreturn]] void RaiseFittingImpossible();
[[noreturn]] void RaiseInvalidSafeShrinkBlocks();
[[noreturn]] void RaiseInvalidBlockInBlockIsCopied();
[[noreturn]] void RaiseFreeBlockInBlockIsCopied();
[[noreturn]] void RaiseInvalidBlockInRemap();
[[noreturn]] void RaiseFreeBlockInRemap();
[[noreturn]] void RaiseRemapIncorrect();
[[noreturn]] void RaiseBitmapCorrupted();
[[noreturn]] void RaiseNodeCorrupted();

// "Internal error: fitting is impossible": no useful window exists; the window calculation
// raises and catches it.
class FittingImpossible : public Error {
public:
    FittingImpossible() noexcept;
};

}  // namespace resizer::reiserfs
