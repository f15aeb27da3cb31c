/*
 * Serves the content of a single NTFS file: size, sector lookup, reads, writes and resizing all go
 * through the data attribute that Data() hands out. That attribute is kept in data_, either from
 * creation or from the first call that needs it. A change of content or size ends in
 * TouchAfterChange, which carries the new times and sizes into the record and the file's names.
 * The driver learns of the object at construction and is told again when it is destroyed.
 */
#include <cstdlib>
#include <cstring>
#include <map>

#include "file/driver_requests.h"
#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/filesys/ntfs/ntfs_objects.h"

namespace ntfs {
namespace {

constexpr uint64_t kTag = 0x4E54460E00000000ull;

}  // namespace

// The base constructor has already taken its own use when the body runs, so the record stays held
// throughout.
NTFSFile::NTFSFile(NTFSDriver& driver, uint64_t number)
    : NTFSFileObject(driver, driver.GetFileRecord(number)) {
    // The temporary use GetFileRecord took goes back; the object holds its own.
    driver.ReleaseFileRecord(record());
    driver.RegisterOpenFile(number, this);
}

NTFSFile::NTFSFile(NTFSDriver& driver, NTFSDirectory& directory, const UString& name)
    : NTFSFileObject(driver, directory, name, false) {
    data_.Set(record().CreateAttribute(kData, {}, false), true, &record());
    driver.RegisterOpenFile(GetReference().number(), this);
}

NTFSFile::~NTFSFile() {
    ntfs().UnregisterOpenFile(GetReference().number(), this);
    // The base class lets go of the record only after this body, so the attribute goes back while
    // its record is still held.
    data_.Reset();
}

Attribute& NTFSFile::Data() {
    if (!data_) {
        data_.Set(record().FindAttribute(kData, 0, {}), true, &record());
        if (!data_) {
            Raise(kTag | 1, file_error::corrupted);
        }
    }
    return *data_.get();
}

uint64_t NTFSFile::GetSize() {
    return Data().GetDataSize();
}

uint64_t NTFSFile::GetSector(uint64_t position) {
    Attribute& data = Data();
    // The end itself is refused here, unlike in ReadAt: no byte lies at position == size, and an
    // empty file refuses every position.
    if (position >= data.GetDataSize()) {
        Raise(kTag | 2, file_error::end_of_file);
    }
    return data.SectorOfOffset(position);
}

void NTFSFile::ReadAt(void* buffer, uint64_t position, uint32_t length, uint32_t& done) {
    Attribute& data = Data();
    const uint64_t size = data.GetDataSize();
    if (position > size) {
        Raise(kTag | 3, file_error::end_of_file);
    }
    // With size 1000, position 900 and length 200, the remaining 100 bytes become the length. The
    // test above keeps the subtraction from wrapping, and the cast loses nothing because the rest
    // is smaller than a 32-bit length.
    if (size - position < length) {
        length = static_cast<uint32_t>(size - position);
    }
    if (length == 0) {
        return;
    }
    done = data.Read(position, length, buffer);
}

void NTFSFile::TouchAfterChange() {
    Attribute& data = Data();
    const uint64_t now = CurrentNtfsTime();
    const uint64_t size = data.GetDataSize();
    const uint64_t allocated = data.GetAllocatedSize();
    // The update holds pointers to these locals, so they must live until both calls return. The
    // sizes matter to the file names alone; the standard information has no use for them.
    FileInfoUpdate update;
    update.modification = &now;
    update.access = &now;
    update.dataSize = &size;
    update.allocatedSize = &allocated;
    UpdateStandardInformation(update, true);
    UpdateFileNames(update, true);
}

void NTFSFile::WriteAt(const void* buffer, uint64_t position, uint32_t length, uint32_t& done) {
    // The count is stored before the times are updated, so it is already set if that update
    // throws.
    done = Data().Write(position, length, buffer);
    TouchAfterChange();
}

void NTFSFile::SetSize(uint64_t size) {
    Attribute& data = Data();
    const uint64_t before = data.GetDataSize();
    // An unchanged size leaves the times alone as well.
    if (size == before) {
        return;
    }
    if (data.SetSize(size, true) < size) {
        // The volume ran out of clusters on the way: the clusters added go back (a shrink
        // always reaches its size) and the file keeps the size it had.
        data.SetSize(before, true);
        Raise(kTag | 5, file_error::disk_full);
    }
    TouchAfterChange();
}

void NTFSFile::SetTimes(int64_t modification, int64_t creation, int64_t access) {
    // Requesters leave 0 in a time they do not know (a restore knows no access time): that
    // time stays as stored, the time the file was made or last touched.
    const uint64_t m = NtfsTimeFromMilliseconds(modification);
    const uint64_t c = NtfsTimeFromMilliseconds(creation);
    const uint64_t a = NtfsTimeFromMilliseconds(access);
    FileInfoUpdate update;
    update.modification = modification != 0 ? &m : nullptr;
    update.creation = creation != 0 ? &c : nullptr;
    update.access = access != 0 ? &a : nullptr;
    UpdateStandardInformation(update, true);
    UpdateFileNames(update, true);
}

void NTFSFile::Control(void* request) {
    if (request_tag(request) == control_tag("IBSI")) {
        record().ReadAllAttributes(request);
        return;
    }
    FileSystemDriver::FileObject::Control(request);
}

// Returns a u32 range count followed by 16 bytes per range, start then count, in ascending order
// of start because the map sorts them. Three ranges take 52 bytes, with entries at 4, 20 and 36;
// no ranges give 4 bytes holding 0. The block comes from malloc and passes to the caller.
void* NTFSFile::AllocationRequest(uint64_t offset, uint64_t length) {
    std::map<uint64_t, uint64_t> ranges;
    (void)Data().GetDataRanges(offset, length, ranges);
    const size_t bytes = 4 + 16 * ranges.size();
    auto* list = static_cast<uint8_t*>(std::malloc(bytes));
    if (list == nullptr) {
        Raise(kTag | 4, file_error::out_of_memory);
    }
    Put<uint32_t>(list, 0, static_cast<uint32_t>(ranges.size()));
    size_t at = 4;
    for (const auto& [start, count] : ranges) {
        Put<uint64_t>(list, static_cast<uint32_t>(at), start);
        Put<uint64_t>(list, static_cast<uint32_t>(at + 8), count);
        at += 16;
    }
    return list;
}

}  // namespace ntfs
