/*
 * Presents ext2 inodes to the generic file system layer in two roles: an open file that reads,
 * writes and changes its inode, and a directory iterator that reports the entry it stands on.
 * Changes to an open file go to the inode object first or last, and MarkModified then records them
 * in the superblock object and in a local flag that Flush consumes. The iterator keeps a name and
 * an inode reference that move together, and its getters read the inode's record at the time of
 * the call.
 */
#include <cstring>

#include "file/filesys/ext2/ext2_backup_obj.h"
#include "file/filesys/ext2/ext2_errors.h"
#include "file/filesys/ext2/ext2_objects.h"
#include "file/filesys/ext2/ext2_super.h"

namespace roziri_ext2 {
namespace {

// Widened before the multiplication, since a 32-bit product would wrap above 4,294,967 seconds:
// 1,700,000,000 becomes 1,700,000,000,000.
uint64_t Milliseconds(uint32_t seconds) {
    return uint64_t{seconds} * 1000;
}

// The fraction of a second is cut off, not rounded: 1999 becomes 1, and reads back as 1000.
uint32_t Seconds(int64_t milliseconds) {
    return static_cast<uint32_t>(milliseconds / 1000);
}

}  // namespace

ext2FileObj::ext2FileObj(ext2Driver& driver, InodeRef inode)
    : driver_(&driver), inode_(std::move(inode)), file_(&CheckedFileInode(inode_)) {
    // The table is keyed by inode number and holds a plain pointer, so the entry must not outlive
    // this object; the destructor erases it.
    driver_->openFiles()[file_->number()] = this;
}

ext2FileObj::~ext2FileObj() {
    driver_->openFiles().erase(file_->number());
    try {
        // An exception that left a destructor would end the program, so a failed Flush stops here.
        Flush();
    } catch (const Common::Error&) {
        // The superblock object was marked dirty by the change itself; nothing is lost.
    }
}

uint64_t ext2FileObj::GetSize() {
    return file_->GetSize();
}

uint64_t ext2FileObj::GetSector(uint64_t position) {
    return file_->SectorOfOffset(position);
}

void ext2FileObj::ReadAt(void* buffer, uint64_t position, uint32_t length, uint32_t& done) {
    // Cleared before the read, so a caller that catches an exception from Read sees 0 and not an
    // old count.
    done = 0;
    done = file_->Read(buffer, position, length);
}

void ext2FileObj::WriteAt(const void* buffer, uint64_t position, uint32_t length, uint32_t& done) {
    done = 0;
    // Marked ahead of the write, so a write that throws halfway still leaves its change recorded.
    MarkModified();
    done = file_->Write(buffer, position, length);
}

void ext2FileObj::SetSize(uint64_t size) {
    file_->SetSize(size);
    MarkModified();
}

void ext2FileObj::SetTimes(int64_t modification, int64_t creation, int64_t access) {
    file_->MarkDirty();
    InodeRecord& image = file_->image();
    // Requesters leave 0 in a time they do not know (a restore knows no access time): that
    // time stays as stored, the time the inode was made or last touched.
    if (modification != 0) {
        image.set_mtime(Seconds(modification));
    }
    if (creation != 0) {
        image.set_ctime(Seconds(creation));
    }
    if (access != 0) {
        image.set_atime(Seconds(access));
    }
    MarkModified();
}

// Passes the change on by marking the superblock object dirty. A second call with no change in
// between returns at once.
void ext2FileObj::Flush() {
    if (!modified_) {
        return;
    }
    modified_ = false;
    file_->super().MarkDirty();
}

void* ext2FileObj::AllocationRequest(uint64_t offset, uint64_t length) {
    return file_->AllocatedRanges(offset, length);
}

FileSystemDriver::BackupObject* ext2FileObj::CreateBackupObject(uint32_t option) {
    return CreateFileBackupObject(inode_, option);
}

void ext2FileObj::SetExtendedAttributes(const void* data, uint32_t length) {
    file_->super().xattrCache().SetXattr(*file_, static_cast<const uint8_t*>(data), length);
    MarkModified();
}

void ext2FileObj::SetPermissions(uint32_t mode) {
    SetFileModeBits(*file_, mode);
    MarkModified();
}

void ext2FileObj::SetOwner(uint32_t owner, uint32_t group) {
    SetFileOwner(*file_, owner, group);
    MarkModified();
}

void ext2FileObj::MarkModified() {
    file_->super().MarkDirty();
    modified_ = true;
}

ext2IteratorObj::ext2IteratorObj(InodeRef dir)
    : dirRef_(std::move(dir)), dir_(&CheckedDirectoryInode(dirRef_)) {
    entry_ = dir_->FirstEntry(name_);
}

ext2IteratorObj::ext2IteratorObj(InodeRef dir, const UString& name)
    : dirRef_(std::move(dir)), dir_(&CheckedDirectoryInode(dirRef_)), name_(name) {
    entry_ = dir_->Lookup(name);
}

// The position is the entry's name, not an offset. The next name goes to a local, and both members
// are replaced only after the lookup returns, so an exception leaves the iterator where it was.
void ext2IteratorObj::Advance() {
    UString next;
    InodeRef entry = dir_->EntryAfter(name_, next);
    name_ = std::move(next);
    entry_ = std::move(entry);
}

file_identifier* ext2IteratorObj::GetIdentifier() {
    return new the_identifier(name_.c_str());
}

uint64_t ext2IteratorObj::GetSize() {
    return entry_->GetSize();
}

uint64_t ext2IteratorObj::GetAllocatedSize() {
    // The inode counts 512-byte units whatever the volume's block size: 8 means 4096 bytes.
    return uint64_t{entry_->image().blocks()} * 512;
}

uint32_t ext2IteratorObj::GetType() {
    return EntryTypeOfMode(entry_->image().mode());
}

uint64_t ext2IteratorObj::GetModificationTime() {
    return Milliseconds(entry_->image().mtime());
}

uint64_t ext2IteratorObj::GetCreationTime() {
    return Milliseconds(entry_->image().ctime());
}

uint64_t ext2IteratorObj::GetAccessTime() {
    return Milliseconds(entry_->image().atime());
}

bool ext2IteratorObj::IsHidden() {
    return !name_.empty() && name_[0] == u'.';
}

uint64_t ext2IteratorObj::GetEntryId() {
    return entry_->number();
}

uint32_t ext2IteratorObj::GetMode() {
    return entry_->image().mode();
}

uint32_t ext2IteratorObj::GetLinkCount() {
    return entry_->image().links_count();
}

uint32_t ext2IteratorObj::GetOwner() {
    const InodeRecord& image = entry_->image();
    // The id is split into two 16-bit halves in the record: low 0x86A0 and high 0x0001 give
    // 0x000186A0, that is 100000.
    return image.uid() | uint32_t{image.U16(InodeRecord::kUidHigh)} << 16;
}

uint32_t ext2IteratorObj::GetGroup() {
    const InodeRecord& image = entry_->image();
    return image.gid() | uint32_t{image.U16(InodeRecord::kGidHigh)} << 16;
}

uint32_t ext2IteratorObj::GetDeviceMajor() {
    ext2InodeDeviceImpl* device = AsDeviceInode(entry_);
    return device != nullptr ? device->GetMajor() : 0;
}

uint32_t ext2IteratorObj::GetDeviceMinor() {
    ext2InodeDeviceImpl* device = AsDeviceInode(entry_);
    return device != nullptr ? device->GetMinor() : 0;
}

uint32_t ext2IteratorObj::GrsqRequest(uintptr_t* word) {
    if (word != nullptr) {
        *word = 0;
    }
    const uint32_t block = entry_->image().file_acl();
    if (block == 0 || word == nullptr) {
        return 0;
    }
    const uint32_t blockSize = entry_->super().blockSize();
    const FileSystemDriver::BlockRef ref = entry_->driver().GetBlocks(block, 1);
    // Allocated after the block is read, so a failed read leaks nothing. The receiver gets the
    // array as an integer and has to release it as a uint8_t array.
    auto* copy = new uint8_t[blockSize];
    std::memcpy(copy, ref.Data(), blockSize);
    *word = reinterpret_cast<uintptr_t>(copy);
    return blockSize;
}

const char16_t* ext2IteratorObj::GetLinkTarget() {
    ext2InodeSymlinkImpl* link = AsSymlinkInode(entry_);
    if (link == nullptr) {
        return nullptr;
    }
    const std::string& target = link->GetTarget();
    UString converted;
    if (entry_->driver().nameConverter().ConvertToUnicode(
            target.data(), static_cast<uint32_t>(target.size()), converted)) {
        linkTarget_ = std::move(converted);
    }
    // The text belongs to linkTarget_, so the pointer is good only until a later call replaces it
    // or the iterator goes away.
    return linkTarget_.c_str();
}

}  // namespace roziri_ext2
