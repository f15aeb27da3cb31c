// The rule that brings two variants of different types to one type before they are compared or
// computed with.
#pragma once

#include "processor/variant/variant.h"

namespace Processor {

// True when the right operand is the one converted (to the left operand's type): the right is
// TEmpty, the left is TBool, or the right is text and the left is not. Otherwise the left
// operand is converted to the right operand's type.
bool ConvertsRight(const Variant& left, const Variant& right);

}  // namespace Processor
