/*
 * Keeps the metadata of an NTFS file or directory: its times, attributes, security descriptor and
 * names. An object holds its base record for its whole life, and the methods look up the attribute
 * they need in that record. Times, attributes and sizes are stored twice, in the record and in the
 * parent directory's index entries, so a FileInfoUpdate goes first through
 * UpdateStandardInformation and then through UpdateFileNames. A null pointer in that update leaves
 * the stored field as it is. Security descriptors come from the volume's store by id, or from the
 * record's own attribute.
 */
#include <cstring>

#include "common/file/process_paths.h"
#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/filesys/ntfs/ntfs_objects.h"
#include "file/filesys/ntfs/ntfs_security.h"

namespace ntfs {
namespace {

// The low half is zero so that each Raise can OR in its own number, which identifies the place
// that failed.
constexpr uint64_t kTag = 0x4E54460C00000000ull;

// Stores a changed u64 or u32 field; true when it differed.
template <typename T>
bool Apply(uint8_t* value, uint32_t offset, const T* wanted) {
    // A field that already holds the wanted value does not count as changed, which lets the
    // callers skip the write to disk.
    if (wanted == nullptr || Get<T>(value, offset) == *wanted) {
        return false;
    }
    Put<T>(value, offset, *wanted);
    return true;
}

bool ApplyAttributes(uint8_t* value, uint32_t offset, const uint32_t* wanted, bool masked) {
    if (wanted == nullptr) {
        return false;
    }
    const uint32_t stored = Get<uint32_t>(value, offset);
    if (stored == *wanted) {
        return false;
    }
    // Masked, only the kUserAttributes bits come from the caller. Stored 0x10000020 with wanted
    // 0x1 gives 0x10000001: 0x20 is a user bit and is cleared, while the directory bit 0x10000000
    // survives.
    const uint32_t result =
        masked ? (stored & ~kUserAttributes) | (*wanted & kUserAttributes) : *wanted;
    // The wanted value may differ only in bits the mask shuts out: stored 0x10000020 with wanted
    // 0x20 ends up unchanged.
    if (result == stored) {
        return false;
    }
    Put<uint32_t>(value, offset, result);
    return true;
}

// The three times at their offsets; the modification time also becomes the change time.
bool ApplyTimes(uint8_t* value, uint32_t creation, uint32_t modification, uint32_t change,
                uint32_t access, const FileInfoUpdate& update) {
    bool changed = Apply(value, creation, update.creation);
    if (update.modification != nullptr &&
        Get<uint64_t>(value, modification) != *update.modification) {
        Put<uint64_t>(value, modification, *update.modification);
        Put<uint64_t>(value, change, *update.modification);
        changed = true;
    }
    // Apply stands before the ||, here and in the callers; the other way round, an earlier change
    // would short-circuit it and the field would not be stored.
    changed = Apply(value, access, update.access) || changed;
    return changed;
}

}  // namespace

uint64_t CurrentNtfsTime() {
    return NtfsTimeFromMilliseconds(current_time_ms());
}

// NTFS counts in units of 100 nanoseconds, 10000 to the millisecond; kNtfsEpochOffset is the NTFS
// time of millisecond 0.
uint64_t NtfsTimeFromMilliseconds(int64_t milliseconds) noexcept {
    // Modulo 2^64: a time outside the format's range must not be undefined arithmetic.
    return static_cast<uint64_t>(milliseconds) * 10000 + kNtfsEpochOffset;
}

int64_t MillisecondsFromNtfsTime(uint64_t time) noexcept {
    // The unsigned difference wraps for earlier times and the cast turns it negative. Ticks of -1
    // and -10000 both give -1, and -10001 gives -2.
    const int64_t ticks = static_cast<int64_t>(time - kNtfsEpochOffset);
    // Toward minus infinity, so that a time just before 1970 is -1 and not 0.
    return ticks >= 0 ? ticks / 10000 : -((-ticks + 9999) / 10000);
}

// Directory ids count from the root: record 5 becomes id 0 and record 16 becomes 11. The other
// records below 16 are refused, so the subtraction cannot wrap.
uint32_t DirectoryIdOfReference(const MftReference& reference) {
    const uint32_t number = reference.low;
    if (number < 16 && number != kRootRecord) {
        Raise(kTag | 1, file_error::open);
    }
    return number - static_cast<uint32_t>(kRootRecord);
}

void CheckNewName(const UString& name) {
    // The explicit length 2 makes the zero unit part of the search set; without it the literal
    // would end after the slash. The upper limit of 255 units lets the name length fit its single
    // byte in the $FILE_NAME value.
    if (name.empty() || name.size() > filename::kMaxName ||
        name.find_first_of(UString(u"/\0", 2)) != UString::npos) {
        Raise(kTag | 2, file_error::create);
    }
}

const std::vector<uint8_t>& DefaultSecurityDescriptor() {
    // The offsets in the header follow from the part sizes: 20 for the header, 16 for the owner
    // and 12 for the group put the ACL at 48. Its 52 bytes are 8 of header plus entries of 20 and
    // 24, 100 bytes in all. A change to one part must carry through to these numbers.
    static const std::vector<uint8_t> descriptor = {
        // header: revision 1, control 0x8004, owner 20, group 36, no SACL, DACL 48
        0x01, 0x00, 0x04, 0x80, 0x14, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x30, 0x00, 0x00, 0x00,
        // owner S-1-5-32-544
        0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x20, 0x00, 0x00, 0x00, 0x20, 0x02, 0x00,
        0x00,
        // group S-1-5-18
        0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x12, 0x00, 0x00, 0x00,
        // ACL: revision 2, size 52, two entries
        0x02, 0x00, 0x34, 0x00, 0x02, 0x00, 0x00, 0x00,
        // allow 0x001F01FF to S-1-5-18
        0x00, 0x00, 0x14, 0x00, 0xFF, 0x01, 0x1F, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x05, 0x12, 0x00, 0x00, 0x00,
        // allow 0x001F01FF to S-1-5-32-544
        0x00, 0x00, 0x18, 0x00, 0xFF, 0x01, 0x1F, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x05, 0x20, 0x00, 0x00, 0x00, 0x20, 0x02, 0x00, 0x00};
    return descriptor;
}

// Construction.

NTFSFileObject::NTFSFileObject(NTFSDriver& driver, BaseFileRecord& record) : driver_(&driver) {
    HoldRecord(record.GetReference().number());
}

// The copy takes its own use of the record, so either object can go first.
NTFSFileObject::NTFSFileObject(const NTFSFileObject& other) : driver_(other.driver_) {
    HoldRecord(other.GetReference().number());
}

NTFSFileObject::NTFSFileObject(NTFSDriver& driver, NTFSDirectory& parent, const UString& name,
                               bool directory)
    : driver_(&driver) {
    // The name is checked before a record is created, so a refused name leaves nothing behind.
    CheckNewName(name);
    MftReference reference;
    BaseFileRecordImpl& created = driver.records().CreateRecord(reference);
    record_.Set(driver, &created, true);

    const uint64_t now = CurrentNtfsTime();
    const uint32_t attributes = directory ? kAttrIndexed : 0;
    {
        AttributeHandle info(created.CreateAttribute(kStandardInformation, {}, true), true,
                             &created);
        // The long form starts with security id 0, which GetSecurityDescriptor takes as "no id"
        // and answers from the record's own attribute or the default.
        const uint32_t size = driver.version() < 0x0300 ? stdinfo::kShortSize : stdinfo::kLongSize;
        std::vector<uint8_t> value(size, 0);
        for (const uint32_t at :
             {stdinfo::kCreation, stdinfo::kModification, stdinfo::kChange, stdinfo::kAccess}) {
            Put<uint64_t>(value.data(), at, now);
        }
        Put<uint32_t>(value.data(), stdinfo::kAttributes, attributes);
        if (info->Write(0, size, value.data()) != size) {
            Raise(kTag | 3, file_error::write);
        }
    }

    // A name of 5 units gives 66 + 10 = 76 bytes. Both sizes and the reparse tag start at 0.
    std::vector<uint8_t> value(filename::kName + 2 * name.size(), 0);
    parent.GetReference().Store(value.data() + filename::kParent);
    for (const uint32_t at :
         {filename::kCreation, filename::kModification, filename::kChange, filename::kAccess}) {
        Put<uint64_t>(value.data(), at, now);
    }
    Put<uint32_t>(value.data(), filename::kAttributes, attributes);
    value[filename::kNameLength] = static_cast<uint8_t>(name.size());
    value[filename::kNamespace] = filename::kPosix;
    std::memcpy(value.data() + filename::kName, name.data(), 2 * name.size());

    const uint32_t length = static_cast<uint32_t>(value.size());
    // The same bytes serve as the key of the parent's index entry and as the record's $FILE_NAME
    // value, so the two agree from the start. The entry goes in first and has to come out again if
    // the record cannot take the name.
    parent.InsertEntry(GetReference(), value.data(), length);
    try {
        created.AddFileName(value.data(), length);
    } catch (const Common::Error&) {
        try {
            parent.RemoveEntryOf(value.data(), length);
        } catch (const Common::Error&) {
            // The first error is the one to report.
        }
        // The inner handler has ended by now, so this rethrows the error from AddFileName even
        // when the removal failed too.
        throw;
    }
}

NTFSFileObject::~NTFSFileObject() = default;

// Needs driver_ to be set, which the constructors do in their initializer lists.
void NTFSFileObject::HoldRecord(uint64_t number) {
    record_.Set(*driver_, &driver_->GetFileRecord(number), true);
}

// Reads.

uint32_t NTFSFileObject::GetFileAttributes() {
    AttributeHandle info(record_->FindAttribute(kStandardInformation, 0, {}), true, record_.get());
    if (!info) {
        Raise(kTag | 4, file_error::corrupted);
    }
    // The attributes lie within the first 48 bytes, which both forms of the value have, so the
    // version does not matter here.
    uint8_t value[stdinfo::kShortSize];
    if (info->Read(0, sizeof value, value) != sizeof value) {
        Raise(kTag | 5, file_error::corrupted);
    }
    return Get<uint32_t>(value, stdinfo::kAttributes);
}

uint32_t NTFSFileObject::GetSecurityId() {
    AttributeHandle info(record_->FindAttribute(kStandardInformation, 0, {}), true, record_.get());
    if (!info) {
        Raise(kTag | 6, file_error::corrupted);
    }
    // The id sits at byte 52, beyond the 48-byte short form; a value that short has none and
    // answers 0.
    if (info->GetDataSize() < stdinfo::kLongSize) {
        return 0;
    }
    uint8_t value[stdinfo::kLongSize] = {};
    // The size was tested above: the read is whole, failures throw.
    (void)info->Read(0, sizeof value, value);
    return Get<uint32_t>(value, stdinfo::kSecurityId);
}

// An id takes precedence over a descriptor in the record, and the default applies when the file
// has neither. An id on a volume without a store counts as corruption, not as a reason to fall
// back.
std::vector<uint8_t> NTFSFileObject::GetSecurityDescriptor() {
    const uint32_t id = GetSecurityId();
    if (id != 0) {
        SecurityStore* store = driver_->GetSecurityStore();
        if (store == nullptr) {
            Raise(kTag | 7, file_error::corrupted);
        }
        return store->GetDescriptor(id);
    }
    AttributeHandle stored(record_->FindAttribute(kSecurityDescriptor, 0, {}), true, record_.get());
    if (stored) {
        // A stored descriptor is small; a larger size is a damaged record.
        const uint64_t size = stored->GetDataSize();
        if (size > SecurityStore::kBlock) {
            Raise(kTag | 8, file_error::corrupted);
        }
        std::vector<uint8_t> bytes(size);
        if (stored->Read(0, static_cast<uint32_t>(size), bytes.data()) != size) {
            Raise(kTag | 9, file_error::read);
        }
        return bytes;
    }
    return DefaultSecurityDescriptor();
}

bool NTFSFileObject::IsEncrypted() {
    // The attribute's presence alone decides; its content is not read.
    AttributeHandle efs(record_->FindAttribute(0x100, 0, u"$EFS"), true, record_.get());
    return static_cast<bool>(efs);
}

// Changes.

void NTFSFileObject::SetSecurityDescriptor(const uint8_t* descriptor, uint32_t length) {
    AttributeHandle stored(record_->FindAttribute(kSecurityDescriptor, 0, {}), true, record_.get());
    // Version 1.2 volumes keep the descriptor in the file's record, so a missing attribute is
    // created there. On other versions an existing attribute is still reused, and a file without
    // one goes on to the shared store.
    if (!stored && driver_->version() == 0x0102) {
        stored.Set(record_->CreateAttribute(kSecurityDescriptor, {}, true), true, record_.get());
    }
    if (stored) {
        if (stored->Write(0, length, descriptor) != length) {
            Raise(kTag | 10, file_error::write);
        }
        // Cuts off what is left of a longer predecessor: after 120 bytes are written over 200, the
        // old last 80 would otherwise remain.
        if (stored->SetSize(length, true) != length) {
            Raise(kTag | 11, file_error::disk_full);
        }
        return;
    }
    AttributeHandle info(record_->FindAttribute(kStandardInformation, 0, {}), true, record_.get());
    if (!info) {
        Raise(kTag | 12, file_error::corrupted);
    }
    SecurityStore* store = driver_->GetSecurityStore();
    if (store == nullptr) {
        Raise(kTag | 13, file_error::corrupted);
    }
    uint8_t value[stdinfo::kLongSize] = {};
    // The size from before any growth decides how much is read back. From a short form, 48 bytes
    // are read and the other 24 stay zero in the buffer, so the write below fills the added part
    // with zeros and the new id.
    const uint64_t size = info->GetDataSize();
    // Growing comes before the store is touched, so a full volume is noticed before a descriptor
    // has been added.
    if (size < stdinfo::kLongSize) {
        // Before 3.0 there is no security id; a 3.x file with the short form gets the long one.
        if (info->SetSize(stdinfo::kLongSize, true) != stdinfo::kLongSize) {
            Raise(kTag | 14, file_error::disk_full);
        }
    }
    const uint32_t had =
        info->Read(0, static_cast<uint32_t>(std::min<uint64_t>(size, sizeof value)), value);
    if (had != std::min<uint64_t>(size, sizeof value)) {
        Raise(kTag | 15, file_error::read);
    }
    // The store checks its own sizes and counts before its index entries go in.
    const uint32_t id = store->AddDescriptor(descriptor, length);
    // The id enters the record only once the store has returned it; if AddDescriptor throws, the
    // old id stays.
    Put<uint32_t>(value, stdinfo::kSecurityId, id);
    if (info->Write(0, sizeof value, value) != sizeof value) {
        Raise(kTag | 16, file_error::write);
    }
}

void NTFSFileObject::UpdateStandardInformation(const FileInfoUpdate& update, bool masked) {
    AttributeHandle info(record_->FindAttribute(kStandardInformation, 0, {}), true, record_.get());
    if (!info) {
        Raise(kTag | 17, file_error::corrupted);
    }
    // Reading and writing just the 48 bytes common to both forms leaves the security id of a long
    // form untouched.
    uint8_t value[stdinfo::kShortSize];
    if (info->Read(0, sizeof value, value) != sizeof value) {
        Raise(kTag | 18, file_error::read);
    }
    bool changed = ApplyTimes(value, stdinfo::kCreation, stdinfo::kModification, stdinfo::kChange,
                              stdinfo::kAccess, update);
    changed = ApplyAttributes(value, stdinfo::kAttributes, update.attributes, masked) || changed;
    if (changed && info->Write(0, sizeof value, value) != sizeof value) {
        Raise(kTag | 19, file_error::write);
    }
}

void NTFSFileObject::UpdateFileNames(const FileInfoUpdate& update, bool masked) {
    AttributeHandle current(record_->FindAttribute(kFileName, 0, {}), true, record_.get());
    if (!current) {
        Raise(kTag | 20, file_error::corrupted);
    }
    // The walk ends at the first attribute of another type, so it relies on NextAttribute
    // returning a file's names one after another. A file with several names has each of them
    // updated in its own parent directory.
    while (current && current->GetType() == kFileName) {
        try {
            UpdateFileName(*current.get(), update, masked);
        } catch (const Common::Error&) {
            // One name that cannot be brought in line does not keep the others from it.
        }
        // NextAttribute runs before Set replaces the handle's content, so it still starts from a
        // held attribute.
        current.Set(record_->NextAttribute(current.get()), true, record_.get());
    }
}

void NTFSFileObject::UpdateFileName(Attribute& name, const FileInfoUpdate& update, bool masked) {
    const uint64_t size = name.GetDataSize();
    // Between 66 and 576 bytes: the lower bound keeps the fixed fields inside the buffer, the
    // upper one limits the allocation to a name of 255 units.
    if (size < filename::kName || size > filename::kName + 2 * filename::kMaxName) {
        Raise(kTag | 21, file_error::read);
    }
    std::vector<uint8_t> value(size);
    const uint32_t length = static_cast<uint32_t>(size);
    if (name.Read(0, length, value.data()) != length) {
        Raise(kTag | 22, file_error::read);
    }
    const uint32_t parentId =
        DirectoryIdOfReference(MftReference::Load(value.data() + filename::kParent));
    // The parent is found through the name's own reference, since names of one file may lie in
    // different directories. The pointer cast gives null, not an exception, for an object of
    // another type.
    auto* parent = dynamic_cast<NTFSDirectory*>(&driver_->GetDirectory(parentId));
    if (parent == nullptr) {
        Raise(kTag | 23, file_error::corrupted);
    }
    DirectoryHold hold(*parent);
    uint8_t* v = value.data();
    bool changed = ApplyTimes(v, filename::kCreation, filename::kModification, filename::kChange,
                              filename::kAccess, update);
    changed = ApplyAttributes(v, filename::kAttributes, update.attributes, masked) || changed;
    changed = Apply(v, filename::kDataSize, update.dataSize) || changed;
    changed = Apply(v, filename::kAllocatedSize, update.allocatedSize) || changed;
    changed = Apply(v, filename::kReparse, update.reparse) || changed;
    if (changed && name.Write(0, length, v) != length) {
        Raise(kTag | 24, file_error::write);
    }
    // The index entry is updated even when the attribute needed no change, so an entry that had
    // fallen behind is brought into line as well.
    parent->UpdateEntry(v, length);
}

// Both updates are masked, so a caller's value changes the user bits alone and cannot turn a file
// into a directory or back. The modification time also moves the change time.
void NTFSFileObject::SetAttributesAndTouch(uint32_t attributes) {
    const uint64_t now = CurrentNtfsTime();
    FileInfoUpdate update;
    update.modification = &now;
    update.access = &now;
    update.attributes = &attributes;
    UpdateStandardInformation(update, true);
    UpdateFileNames(update, true);
}

}  // namespace ntfs
