/*
 * Folds path parts into a list used as a stack and joins what is left with slashes.
 */
#include "toolkit/files/fx_path_parts.h"

namespace FXFileOps {

bool foldPathPart(std::vector<FXString>& parts, size_t& kept, bool absolute, const FXString& part) {
    if (part.empty()) {
        return false;
    }
    if (part == FXString(u".")) {
        return true;
    }
    if (part == FXString(u"..")) {
        // For the relative a/b/../../.. the first two ".." empty the list; the third finds size 0
        // equal to kept 0, so it is pushed and kept becomes 1.
        if (parts.size() > kept) {
            parts.pop_back();
            return true;
        }
        if (!absolute) {
            parts.push_back(part);
            ++kept;
        }
        return false;
    }
    parts.push_back(part);
    return false;
}

FXString joinPathParts(FXString prefix, const std::vector<FXString>& parts) {
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) {
            prefix += u'/';
        }
        prefix += parts[i];
    }
    return prefix;
}

}  // namespace FXFileOps
