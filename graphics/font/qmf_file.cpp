/*
 * Reads a container file into one buffer that lives only until container.load returns.
 */
#include "graphics/font/qmf_file.h"

#include <cstring>
#include <memory>
#include <new>

#include "graphics/font/qmf_container.h"
#include "graphics/font/qmf_format.h"

using namespace qmf_format;

bool LoadQmfFile(QMF_Container& container, si_file& file) {
    tagQMF_HEADER header;
    if (!i_file::read_all(file, &header, kHeaderSize)) {
        return false;
    }
    const uint32_t size = GetLe32(header.fileSize);
    const int64_t length = file.size();
    // size is widened to 64 bits for the last test, so a negative length fails too.
    if (size < kHeaderSize || size > kMaxFileSize || !file.ok() || size > length) {
        return false;
    }
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (buffer == nullptr) {
        return false;
    }
    // The file position is already past the header, so its bytes are put in front again for load,
    // which expects the whole file.
    std::memcpy(buffer.get(), &header, kHeaderSize);
    if (!i_file::read_all(file, buffer.get() + kHeaderSize, size - kHeaderSize)) {
        return false;
    }
    return container.load(buffer.get(), size);
}
