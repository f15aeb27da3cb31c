// The internal errors (code 0x70001) that the containers of the resizer raise: broken invariants
// of their callers, never outside data.
#pragma once

namespace resizer {

[[noreturn]] void RaiseInvalidBitmapIndex();
[[noreturn]] void RaiseBitmapShrinkOnlyShrinks();
[[noreturn]] void RaiseGetFromEmptyArray();
[[noreturn]] void RaiseInvalidIndexToGet();
[[noreturn]] void RaiseSetInEmptyArray();
[[noreturn]] void RaiseInvalidIndexToSet();
[[noreturn]] void RaiseInvalidValueToSet();
[[noreturn]] void RaiseArrayShrinkOnlyShrinks();
[[noreturn]] void RaiseInvalidRemapIndex();

}  // namespace resizer
