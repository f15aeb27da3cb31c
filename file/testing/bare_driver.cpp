#include "file/testing/bare_driver.h"

#include "common/file/file_object.h"

namespace FileTesting {

BareDriver::~BareDriver() {
    try {
        Flush();
    } catch (const Common::Error&) {
        // Traced by the framework with the runs it drops.
    }
}

FileSystemDriver::DirectoryObject* BareDriver::CreateDirectoryObject(uint32_t id) {
    throw Common::Error(0x4654455300000100ull, file_error::not_supported);
}

}  // namespace FileTesting
