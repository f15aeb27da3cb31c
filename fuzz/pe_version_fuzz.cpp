// Fuzz target: the input as an executable file, its version read both from memory and through a
// directory. A damaged image is refused, never read out of bounds, and both readers agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "products/oss/helpers/pe_version.h"
#include "products/oss/testing/memory_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t major = 0;
    uint32_t minor = 0;
    bool fromBytes = oss::pe_bytes_version(data, size, major, minor);

    oss_testing::memory_dir dir;
    dir.put(u"ntoskrnl.exe", std::string(reinterpret_cast<const char*>(data), size));
    uint32_t fileMajor = 0;
    uint32_t fileMinor = 0;
    bool fromFile = oss::pe_file_version(&dir, u"ntoskrnl.exe", fileMajor, fileMinor);
    if (fromBytes != fromFile || (fromBytes && (major != fileMajor || minor != fileMinor)))
        std::abort();
    return 0;
}
