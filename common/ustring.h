// UString: the string of 16-bit code units that the disk, file and operation layers use for
// names and paths.
#pragma once

#include <string>

using UString = std::u16string;
