/*
 * Finds the disk sector of a byte in a file by seeking there, asking the file system driver for
 * the sector and adding the partition's place. The variant by name opens the file, goes the same
 * way and closes it on return.
 */
#include "products/oss/helpers/file_sector.h"

#include <memory>

#include "common/file/dir.h"
#include "common/file/file_errors.h"
#include "common/file/file_object.h"
#include "file/driver_requests.h"
#include "products/oss/workspace/workspace_base.h"

namespace oss {

namespace {

constexpr uint64_t kSiteSeek = 0x6F73732D67736501ull;
constexpr uint64_t kSiteOpen = 0x6F73732D67736502ull;

}  // namespace

void file_offset_sector(Common::Error& error, partition_info& partition, ri_file& file,
                        uint64_t offset, uint64_t& sector) {
    error = Common::Error();
    // seek takes a signed offset, so a larger value would turn negative in the cast.
    if (offset > static_cast<uint64_t>(INT64_MAX) ||
        file.seek(static_cast<int64_t>(offset)) != static_cast<int64_t>(offset)) {
        // A seek that stops elsewhere without a reported failure still becomes an error.
        error = file.failed() ? file.take_error() : Common::Error(kSiteSeek, file_error::seek);
        return;
    }
    // The request carries no offset; the seek above chose the byte.
    gsec_request request;
    file.control(&request);
    if (file.failed()) {
        error = file.take_error();
        return;
    }
    // A FAT driver may count from the start of its data area; the flag says so.
    if (request.flag != 0) {
        // On other file systems the flag has no effect and the sector counts from the partition's
        // start.
        uint32_t type = partition.fs_type();
        if (type == kFsFat16 || type == kFsFat32) {
            sector = partition.data_start() + request.sector;
            return;
        }
    }
    sector = partition.start() + request.sector;
}

void file_offset_sector_in(Common::Error& error, partition_info& partition, rio_dir* dir,
                           const char16_t* name, uint64_t offset, uint64_t& sector) {
    std::unique_ptr<ri_file> file;
    if (dir != nullptr && name != nullptr) {
        file.reset(dir->open_file(name));
        // The null answer below says it; the directory is cleared for its next call
        (void)dir->take_error();
    }
    if (!file) {
        error = Common::Error(kSiteOpen, file_error::open);
        return;
    }
    file_offset_sector(error, partition, *file, offset, sector);
}

}  // namespace oss
