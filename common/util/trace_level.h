// One-letter names of the trace levels: 1 debug, 2 information, 3 warning, 4 and 5 error.
#pragma once

namespace Common {

// "D", "I", "W", "E" for levels 1 to 5 (4 and 5 are both errors), "?" for any other level.
constexpr const char* trace_level_letter(int level) {
    switch (level) {
        case 1:
            return "D";
        case 2:
            return "I";
        case 3:
            return "W";
        case 4:
        case 5:
            return "E";
        default:
            return "?";
    }
}

}  // namespace Common
