/*
 * Keeps one constant record per broken rule and, for each, a small function that hands it to
 * Raise. NumberArray and RemapTable call these functions after a failed check and then go straight
 * on to use the index or value, so control must not come back. The records share one error code;
 * identifier and text tell the failures apart.
 */
#include "resizer/base/internal_errors.h"

#include "resizer/base/error.h"

namespace resizer {
namespace {

// The high half is shared by the records of the containers, the low half tells them apart.
constexpr uint64_t kContainers = 0x82DB9339B70C0000ull;

// constinit makes the compiler reject a record that would need code at start-up, so constructors
// of static objects can already raise it. The last four hex digits of kContainers are zero, so
// this identifier is 0x82DB9339B70C3B80; a new record needs an unused low part.
constinit ErrorRecord kInvalidBitmapIndex =
    MakeRecord(kInternalErrorCode, kContainers | 0x3B80, "Internal error: invalid bitmap index");
constinit ErrorRecord kBitmapShrink = MakeRecord(kInternalErrorCode, kContainers | 0x3B81,
                                                 "Internal error: Bitmap::Shrink only shrinks");
constinit ErrorRecord kGetFromEmpty =
    MakeRecord(kInternalErrorCode, kContainers | 0x3B82,
               "Internal error: attempt to get element from empty array");
constinit ErrorRecord kIndexToGet = MakeRecord(kInternalErrorCode, kContainers | 0x3B83,
                                               "Internal error: invalid array index to get");
constinit ErrorRecord kSetInEmpty =
    MakeRecord(kInternalErrorCode, kContainers | 0x3B84,
               "Internal error: attempt to set element in empty array");
constinit ErrorRecord kIndexToSet = MakeRecord(kInternalErrorCode, kContainers | 0x3B85,
                                               "Internal error: invalid array index to set");
constinit ErrorRecord kValueToSet = MakeRecord(kInternalErrorCode, kContainers | 0x3B86,
                                               "Internal error: invalid array value to set");
constinit ErrorRecord kArrayShrink = MakeRecord(kInternalErrorCode, kContainers | 0x3B87,
                                                "Internal error: NumberArray::Shrink only shrinks");
constinit ErrorRecord kRemapIndex = MakeRecord(kInternalErrorCode, kContainers | 0x3B88,
                                               "Internal error: invalid remap table index");

}  // namespace

// The header declares these functions [[noreturn]]: if Raise ever returned, the behaviour would be
// undefined.
void RaiseInvalidBitmapIndex() {
    Raise(kInvalidBitmapIndex);
}
void RaiseBitmapShrinkOnlyShrinks() {
    Raise(kBitmapShrink);
}
void RaiseGetFromEmptyArray() {
    Raise(kGetFromEmpty);
}
void RaiseInvalidIndexToGet() {
    Raise(kIndexToGet);
}
void RaiseSetInEmptyArray() {
    Raise(kSetInEmpty);
}
void RaiseInvalidIndexToSet() {
    Raise(kIndexToSet);
}
void RaiseInvalidValueToSet() {
    Raise(kValueToSet);
}
void RaiseArrayShrinkOnlyShrinks() {
    Raise(kArrayShrink);
}
// Shared by KeyAt and ValueAt of RemapTable.
void RaiseInvalidRemapIndex() {
    Raise(kRemapIndex);
}

}  // namespace resizer
