#include "toolkit/util/fx_file_ops.h"

#include "toolkit/util/fx_native_string.h"

namespace FXFileOps {

FILE* fopen(const FXString& name, const FXString& mode) {
    FXNativeString nativeName(name);
    FXNativeString nativeMode(mode);
    return std::fopen(nativeName.text(), nativeMode.text());
}

}  // namespace FXFileOps
