// The base forms of the driver objects' operations.
#include "file/driver_objects.h"

#include <cstring>

#include "common/file/file_object.h"
#include "file/driver_requests.h"

namespace {

// Each raising operation has its own value, so an error tells which base form refused although
// they all raise the same code. Keep the values distinct when adding one.
constexpr uint64_t kSrsqTag = 0x4653440500000001ull;
constexpr uint64_t kModeTag = 0x4653440500000002ull;
constexpr uint64_t kOwnerTag = 0x4653440500000003ull;
constexpr uint64_t kNodeTag = 0x4653440500000004ull;
constexpr uint64_t kShortNameTag = 0x4653440500000005ull;
constexpr uint64_t kDirBackupTag = 0x4653440500000006ull;
constexpr uint64_t kDirRestoreTag = 0x4653440500000007ull;
constexpr uint64_t kFileControlTag = 0x4653440500000008ull;
constexpr uint64_t kAllocationTag = 0x4653440500000009ull;
constexpr uint64_t kFileBackupTag = 0x465344050000000Aull;
constexpr uint64_t kFileRestoreTag = 0x465344050000000Bull;

}  // namespace

// The object keeps a bare pointer to the driver and its destructor uses it, so the driver must
// outlive every directory object made for it.
FileSystemDriver::DirectoryObject::DirectoryObject(FileSystemDriver& driver, uint32_t id)
    : driver_(&driver), id_(id) {
    driver.recentDirectories_.PushNewest(*this);
    ++driver.directoryCount_;
}

FileSystemDriver::DirectoryObject::~DirectoryObject() {
    // Undoes both steps of the constructor, so the driver's list and count keep describing the
    // same set of objects.
    LRUList<DirectoryObject>::Unlink();
    --driver_->directoryCount_;
}

// Raises before looking at any argument, so a driver that leaves this out changes nothing on its
// volume. The other refusing defaults below work the same way.
void FileSystemDriver::DirectoryObject::SrsqRequest(const UString& name, uintptr_t a, uint32_t b) {
    throw Common::Error(kSrsqTag, file_error::not_supported);
}

void FileSystemDriver::DirectoryObject::SetMode(const UString& name, uint32_t mode) {
    throw Common::Error(kModeTag, file_error::not_supported);
}

void FileSystemDriver::DirectoryObject::SetOwner(const UString& name, uint32_t owner,
                                                 uint32_t group) {
    throw Common::Error(kOwnerTag, file_error::not_supported);
}

void FileSystemDriver::DirectoryObject::MakeNode(const UString& name, uint32_t kind, uint32_t mode,
                                                 uint32_t major, uint32_t minor) {
    throw Common::Error(kNodeTag, file_error::not_supported);
}

void FileSystemDriver::DirectoryObject::SetShortName(const UString& name,
                                                     const UString& shortName) {
    throw Common::Error(kShortNameTag, file_error::not_supported);
}

FileSystemDriver::BackupObject* FileSystemDriver::DirectoryObject::CreateBackupObject(
    IteratorObject* entry, uint32_t option) {
    throw Common::Error(kDirBackupTag, file_error::not_supported);
}

FileSystemDriver::RestoreObject* FileSystemDriver::DirectoryObject::CreateRestoreObject(
    uint32_t option) {
    throw Common::Error(kDirRestoreTag, file_error::not_supported);
}

FileSystemDriver::FileObject::~FileObject() = default;

// Dispatches on the record's first word, and the matching tag is what makes each cast valid. A
// null request reads as tag 0 and ends in the error at the bottom without being cast. An override
// that adds tags has to pass the remaining ones on to this form, or it loses the two requests
// served here.
void FileSystemDriver::FileObject::Control(void* request) {
    const uint32_t tag = request_tag(request);
    if (tag == control_tag("SFTM")) {
        const auto* times = static_cast<const sftm_request*>(request);
        SetTimes(times->time_a, times->time_b, times->time_c);
        return;
    }
    if (tag == control_tag("ALCM")) {
        auto* ranges = static_cast<alcm_request*>(request);
        // The result is stored only after the call returns, so it keeps its former value when the
        // call raises. A driver without its own AllocationRequest therefore refuses with
        // kAllocationTag, not kFileControlTag.
        ranges->result = AllocationRequest(ranges->offset, ranges->length);
        return;
    }
    throw Common::Error(kFileControlTag, file_error::not_supported);
}

void* FileSystemDriver::FileObject::AllocationRequest(uint64_t offset, uint64_t length) {
    throw Common::Error(kAllocationTag, file_error::not_supported);
}

FileSystemDriver::BackupObject* FileSystemDriver::FileObject::CreateBackupObject(uint32_t option) {
    throw Common::Error(kFileBackupTag, file_error::not_supported);
}

FileSystemDriver::RestoreObject* FileSystemDriver::FileObject::CreateRestoreObject(
    uint32_t option) {
    throw Common::Error(kFileRestoreTag, file_error::not_supported);
}

FileSystemDriver::IteratorObject::~IteratorObject() = default;

// Having no data is a valid answer here, so this default returns 0 instead of raising like the
// directory's SrsqRequest. The out word may be null; otherwise it is cleared so that the caller
// finds no block to free.
uint32_t FileSystemDriver::IteratorObject::GrsqRequest(uintptr_t* word) {
    if (word != nullptr) {
        *word = 0;
    }
    return 0;
}
