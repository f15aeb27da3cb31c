#include "common/catalog/load_resource.h"

#include <new>

#include "common/zip/resource_archive.h"

std::unique_ptr<uint8_t[]> load_resource(const char* name, size_t* size) {
    if (size)
        *size = 0;
    std::unique_ptr<si_file> file(resource_file_opener(name));
    if (!file)
        return nullptr;
    const int64_t length = file->size();
    if (!file->ok() || length <= 0 || length > UINT32_MAX)
        return nullptr;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[length]);
    if (!buffer)
        return nullptr;
    // A short or failed read is not handed out as if it were the file.
    if (!i_file::read_all(*file, buffer.get(), static_cast<uint32_t>(length)))
        return nullptr;
    if (size)
        *size = static_cast<size_t>(length);
    return buffer;
}
