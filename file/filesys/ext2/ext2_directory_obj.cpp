/*
 * Carries out requests made by name on an open directory: looking up, opening, creating, removing,
 * renaming and linking entries, and changing their mode, owner or attributes. A request resolves
 * its name through the directory's inode, takes a typed view of the inode it finds, and then
 * changes directory entries or the inode record. Creation checks the name, allocates an inode and
 * then adds the name, so a refused name costs no inode. The directory object keeps a reference to
 * its inode, which keeps the plain pointer it works through valid. Refusals carry a tag and a
 * file_error code, and the handlers here decide by the code.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include "file/filesys/ext2/ext2_backup_obj.h"
#include "file/filesys/ext2/ext2_errors.h"
#include "file/filesys/ext2/ext2_objects.h"
#include "file/filesys/ext2/ext2_super.h"

namespace roziri_ext2 {
namespace {

// The tag tells apart refusals that share a file_error code: a reserved name, a busy directory and
// a non-empty one can all arrive as file_error::remove.
constexpr uint64_t kViewTag = 0x4558320900000001ull;
constexpr uint64_t kReservedTag = 0x4558320900000002ull;
constexpr uint64_t kNotDirectoryTag = 0x4558320900000003ull;
constexpr uint64_t kNullTag = 0x4558320900000004ull;
constexpr uint64_t kRemoveTag = 0x4558320900000005ull;
constexpr uint64_t kExistsTag = 0x4558320900000006ull;
constexpr uint64_t kRenameTag = 0x4558320900000007ull;
constexpr uint64_t kLinkTag = 0x4558320900000008ull;
constexpr uint64_t kKindTag = 0x4558320900000009ull;
constexpr uint64_t kAttributesTag = 0x455832090000000Aull;
constexpr uint64_t kTargetTag = 0x455832090000000Bull;
constexpr uint64_t kOtherDriverTag = 0x455832090000000Cull;
constexpr uint64_t kNotEmptyTag = 0x455832090000000Dull;
constexpr uint64_t kLoopTag = 0x455832090000000Eull;
constexpr uint64_t kDeleteTag = 0x455832090000000Full;
constexpr uint64_t kBusyTag = 0x4558320900000010ull;

// Deeper trees than this are taken for a damaged volume: no path through them would fit the
// system's path length, and the deletion recurses once per level.
constexpr size_t kDeepestTree = 2048;

// Exact comparison, so a name such as "..." is an ordinary one.
bool IsReserved(const UString& name) {
    return name == u"." || name == u"..";
}

// A caller that passes no code gets file_error::remove; rename and the create calls pass their own
// where the code matters to them.
void RefuseReserved(const UString& name, uint32_t code = file_error::remove) {
    if (IsReserved(name)) {
        Raise(kReservedTag, code);
    }
}

// Two things must agree before a view is given out: the type bits in the inode's mode and the C++
// class of the object. A null reference or a mismatch gives null. The pointer is borrowed from the
// reference and must not outlive it.
template <typename T>
T* ViewOf(const InodeRef& inode, bool (*match)(uint16_t)) noexcept {
    if (!inode || !match(inode->image().type())) {
        return nullptr;
    }
    return dynamic_cast<T*>(inode.get());
}

// Replaces the low twelve bits and keeps the type bits of the image, so a mode change cannot turn
// one kind of inode into another. A regular file at 0100644 given 040755 ends up as 0100755.
void SetModeBits(ext2InodeImpl& inode, uint32_t mode) {
    // Marked before the image is touched: should this raise, the record still has its old
    // contents.
    inode.MarkDirty();
    inode.image().set_mode(
        static_cast<uint16_t>((inode.image().mode() & kTypeMask) | (mode & 0x0FFF)));
}

// The record keeps each id in two 16-bit halves. Owner 70000 (0x11170) is stored as 4464 in the
// low half and 1 in the high half; writing one half alone would name a different owner.
void SetOwnerOf(ext2InodeImpl& inode, uint32_t owner, uint32_t group) {
    inode.MarkDirty();
    InodeRecord& image = inode.image();
    image.set_uid(static_cast<uint16_t>(owner));
    image.SetU16(InodeRecord::kUidHigh, static_cast<uint16_t>(owner >> 16));
    image.set_gid(static_cast<uint16_t>(group));
    image.SetU16(InodeRecord::kGidHigh, static_cast<uint16_t>(group >> 16));
}

// The name is checked (and refused with 0x4000a) before anything is allocated.
void CheckNewName(ext2InodeDirImpl& dir, const UString& name) {
    // The encoded entry is thrown away; the call is made for the error it raises on a name that
    // cannot be stored.
    ext2InodeDirImpl::Entry probe;
    ext2InodeDirImpl::EncodeName(dir.driver().nameConverter(), name, probe);
    // Loading the index here brings out a damaged directory while there is still no new inode to
    // give back.
    dir.LoadIndex();
}

}  // namespace

// The As... functions answer null for a wrong type, for callers that go on to choose another path;
// the Checked... functions below raise instead.
ext2InodeDirImpl* AsDirectoryInode(const InodeRef& inode) noexcept {
    return ViewOf<ext2InodeDirImpl>(inode, [](uint16_t t) { return t == kTypeDirectory; });
}

ext2InodeFileImpl* AsFileInode(const InodeRef& inode) noexcept {
    return ViewOf<ext2InodeFileImpl>(inode, [](uint16_t t) { return t == kTypeRegular; });
}

ext2InodeSymlinkImpl* AsSymlinkInode(const InodeRef& inode) noexcept {
    return ViewOf<ext2InodeSymlinkImpl>(inode, [](uint16_t t) { return t == kTypeSymlink; });
}

// Character and block devices share one view, so a caller that must tell them apart looks at the
// mode.
ext2InodeDeviceImpl* AsDeviceInode(const InodeRef& inode) noexcept {
    return ViewOf<ext2InodeDeviceImpl>(
        inode, [](uint16_t t) { return t == kTypeCharDevice || t == kTypeBlockDevice; });
}

// Raises file_error::corrupted for a null reference as well as for a wrong type. The result refers
// into the inode, so the caller keeps its InodeRef alive while using it.
ext2InodeDirImpl& CheckedDirectoryInode(const InodeRef& inode) {
    ext2InodeDirImpl* view = AsDirectoryInode(inode);
    if (view == nullptr) {
        Raise(kViewTag, file_error::corrupted);
    }
    return *view;
}

// OpenFile relies on this, so opening a directory or a device by name as a file ends in
// file_error::corrupted.
ext2InodeFileImpl& CheckedFileInode(const InodeRef& inode) {
    ext2InodeFileImpl* view = AsFileInode(inode);
    if (view == nullptr) {
        Raise(kViewTag, file_error::corrupted);
    }
    return *view;
}

ext2InodeSymlinkImpl& CheckedSymlinkInode(const InodeRef& inode) {
    ext2InodeSymlinkImpl* view = AsSymlinkInode(inode);
    if (view == nullptr) {
        Raise(kViewTag, file_error::corrupted);
    }
    return *view;
}

// Maps the type bits of a mode to the driver's entry types; the permission bits are masked off
// first. A type outside the seven listed falls to file_type_default_dir instead of raising, since
// the function is noexcept.
uint32_t EntryTypeOfMode(uint16_t mode) noexcept {
    switch (mode & kTypeMask) {
        case kTypeRegular:
            return file_type_regular;
        case kTypeCharDevice:
            return file_type_char_device;
        case kTypeBlockDevice:
            return file_type_block_device;
        case kTypeFifo:
            return file_type_fifo;
        case kTypeSocket:
            return file_type_socket;
        case kTypeSymlink:
            return file_type_symlink;
        case kTypeDirectory:
            return file_type_directory;
        default:
            return file_type_default_dir;
    }
}

// Converts a link target to the volume's code page and refuses one that would not read back the
// same. A target of 3 code units gets a buffer of 10 bytes, which is cut to the converted length
// at the end.
std::string EncodeTarget(const ext2NameConverter& names, const UString& target) {
    // Up to three bytes per code unit in a multi-byte code page.
    std::string bytes(target.size() * 3 + 1, '\0');
    const uint32_t length =
        names.ConvertFromUnicode(target, bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Converting back catches characters the code page lacks: a substitute would make the link
    // point somewhere else without an error.
    UString back;
    if (target.empty() || length == 0 || !names.ConvertToUnicode(bytes.data(), length, back) ||
        back != target) {
        Raise(kTargetTag, file_error::create);
    }
    bytes.resize(length);
    return bytes;
}

// The inode exists before it has a name. If AddEntry raises, the local reference goes with the
// exception and the caller gets no inode.
InodeRef CreateFileEntry(ext2InodeDirImpl& dir, const UString& name) {
    CheckNewName(dir, name);
    InodeRef inode = dir.super().inodeAllocator().NewInode(dir, 0);
    dir.AddEntry(*inode, name);
    return inode;
}

// Same order as for files. The new directory ends with two links, its own "." and this entry, and
// the parent gains one for the new "..".
InodeRef CreateDirectoryEntry(ext2InodeDirImpl& dir, const UString& name) {
    CheckNewName(dir, name);
    InodeRef inode = dir.super().inodeAllocator().NewInode(dir, 0x80);
    dir.AddEntry(*inode, name);
    return inode;
}

// The target is stored before the name is added, so a failure in SetTarget leaves no entry that
// leads to a link without a target.
InodeRef CreateSymlinkEntry(ext2InodeDirImpl& dir, const UString& name, const std::string& target) {
    CheckNewName(dir, name);
    InodeRef inode = dir.super().inodeAllocator().NewInode(dir, 5);
    CheckedSymlinkInode(inode).SetTarget(target);
    dir.AddEntry(*inode, name);
    return inode;
}

// The kind is checked first, so a wrong one is refused before the name is examined or an inode
// allocated.
InodeRef CreateDeviceEntry(ext2InodeDirImpl& dir, const UString& name, uint32_t kind,
                           uint32_t major, uint32_t minor) {
    if (kind != node_char_device && kind != node_block_device) {
        Raise(kKindTag, file_error::create);
    }
    CheckNewName(dir, name);
    InodeRef inode = dir.super().inodeAllocator().NewInode(dir, kind);
    inode->MarkDirty();
    // Major is cut to 12 bits and minor to 20, the widths the encoding takes: major 0x1003 is
    // stored as 3.
    inode->EncodeDeviceNumber(major & 0xFFF, minor & 0xFFFFF);
    dir.AddEntry(*inode, name);
    return inode;
}

// FIFOs and sockets carry no device number, so apart from the kind check this is the plain create
// path.
InodeRef CreateFifoEntry(ext2InodeDirImpl& dir, const UString& name, uint32_t kind) {
    if (kind != node_fifo && kind != node_socket) {
        Raise(kKindTag, file_error::create);
    }
    CheckNewName(dir, name);
    InodeRef inode = dir.super().inodeAllocator().NewInode(dir, kind);
    dir.AddEntry(*inode, name);
    return inode;
}

// An inode whose count is already 0 has lost its last name and must not get a new one. A directory
// is refused because a second name could make the tree loop and would upset the count of 2 that
// removal checks for.
void CreateHardLinkEntry(ext2InodeDirImpl& dir, const UString& name, ext2InodeImpl& existing) {
    if (existing.image().links_count() == 0 || existing.image().type() == kTypeDirectory) {
        Raise(kLinkTag, file_error::create);
    }
    dir.LinkName(existing, name);
}

// The base class is built before the members, so the inode number is read before the reference is
// moved into inode_. The root is passed on as 0, other directories under their inode number.
// CheckedDirectoryInode raises for a non-directory, so no object comes into being for one.
ext2DirectoryObj::ext2DirectoryObj(ext2Driver& driver, InodeRef inode)
    : DirectoryObject(driver, inode && inode->number() == kRootInode ? 0 : inode->number()),
      ext2_(&driver),
      inode_(std::move(inode)),
      dirInode_(&CheckedDirectoryInode(inode_)) {}

ext2DirectoryObj::~ext2DirectoryObj() = default;

// The iterator is a new object that the caller owns; DeleteTree, for instance, puts it into a
// unique_ptr.
FileSystemDriver::IteratorObject* ext2DirectoryObj::CreateIterator() {
    return new ext2IteratorObj(inode_);
}

FileSystemDriver::IteratorObject* ext2DirectoryObj::FindEntry(const UString& name) {
    return new ext2IteratorObj(inode_, name);
}

// The identifier is useful here for the name it carries, so one of another class is refused before
// any lookup.
FileSystemDriver::IteratorObject* ext2DirectoryObj::FindEntryByIdentifier(
    const file_identifier& id) {
    const auto* named = dynamic_cast<const the_identifier*>(&id);
    if (named == nullptr) {
        Raise(kNullTag, file_error::corrupted);
    }
    return FindEntry(named->name());
}

// Hands back the inode number, not an object. A name that exists but is no directory gives
// file_error::open, while a failed lookup keeps its own code.
uint32_t ext2DirectoryObj::LookupDirectory(const UString& name) {
    InodeRef inode = dirInode_->Lookup(name);
    if (AsDirectoryInode(inode) == nullptr) {
        Raise(kNotDirectoryTag, file_error::open);
    }
    return inode->number();
}

// Open files are found by inode number, not by name, so opening two hard links of one file while
// it is open gives the same object twice.
FileSystemDriver::FileObject* ext2DirectoryObj::FileObjectOf(const InodeRef& inode) {
    const auto found = ext2_->openFiles().find(inode->number());
    if (found != ext2_->openFiles().end()) {
        return found->second;
    }
    return new ext2FileObj(*ext2_, inode);
}

FileSystemDriver::FileObject* ext2DirectoryObj::OpenFile(const UString& name) {
    InodeRef inode = dirInode_->Lookup(name);
    (void)CheckedFileInode(inode);
    return FileObjectOf(inode);
}

FileSystemDriver::FileObject* ext2DirectoryObj::OpenFileAt(IteratorObject& entry) {
    return OpenFile(entry.GetName());
}

FileSystemDriver::FileObject* ext2DirectoryObj::OpenFileByIdentifier(const file_identifier& id) {
    const auto* named = dynamic_cast<const the_identifier*>(&id);
    if (named == nullptr) {
        Raise(kNullTag, file_error::corrupted);
    }
    return OpenFile(named->name());
}

// An existing regular file is cut to length 0 and returned; a missing name is created. An existing
// directory raises file_error::corrupted in OpenFile, which is passed on, so it is not replaced.
FileSystemDriver::FileObject* ext2DirectoryObj::CreateFile(const UString& name) {
    RefuseReserved(name);
    try {
        FileObject* file = OpenFile(name);
        file->SetSize(0);
        return file;
    } catch (const Common::Error& error) {
        // not_found alone means the name is free. Creating after another failure could add a
        // second entry for a name that is there.
        if (error.GetCode() != file_error::not_found) {
            throw;
        }
    }
    return FileObjectOf(CreateFileEntry(*dirInode_, name));
}

// The common way from a name to its inode for callers that go on to change or remove it. Because
// "." and ".." are refused, those calls cannot reach the directory itself or its parent.
InodeRef ext2DirectoryObj::GetEntryInode(const UString& name) {
    RefuseReserved(name);
    return dirInode_->Lookup(name);
}

void ext2DirectoryObj::RemoveFile(const UString& name) {
    RefuseReserved(name);
    bool directory = false;
    try {
        // The looked-up reference is a temporary that ends with this statement, so it does not
        // keep the inode in use when the entry is removed below.
        directory = AsDirectoryInode(dirInode_->Lookup(name)) != nullptr;
    } catch (const Common::Error&) {
        // A name that cannot be looked up fails below.
    }
    if (directory) {
        Raise(kRemoveTag, file_error::remove);
    }
    try {
        dirInode_->RemoveEntry(name);
    } catch (const Common::Error& error) {
        // A device refusing writes says so; every other failure is a failed removal.
        if (error.GetCode() == file_error::read_only) {
            throw;
        }
        // The original code is replaced here: a missing name, for example, comes out as
        // file_error::remove and not as not_found.
        throw Common::Error(kRemoveTag, file_error::remove);
    }
}

// The count of 2 is the directory's own "." and its entry here. A subdirectory would add a third
// through its "..".
void ext2DirectoryObj::RemoveDirectory(const UString& name) {
    RefuseReserved(name);
    InodeRef inode = GetEntryInode(name);
    ext2InodeDirImpl& sub = CheckedDirectoryInode(inode);
    // Only an empty directory with no other name goes.
    if (!sub.IsEmpty() || sub.image().links_count() != 2) {
        Raise(kNotEmptyTag, file_error::remove);
    }
    // sub points into the inode whose reference is given away here, so it must not be used after
    // this line.
    RemoveDirectoryName(name, std::move(inode));
}

// Takes the reference by value so that it can drop it itself. If the driver cannot forget its
// cached object, the name stays and the caller gets file_error::remove.
void ext2DirectoryObj::RemoveDirectoryName(const UString& name, InodeRef inode) {
    // A cached object of the directory would otherwise outlive its name and keep answering for
    // it through the cached paths.
    if (!ext2_->ForgetDirectoryId(inode->number())) {
        Raise(kBusyTag, file_error::remove);
    }
    // The last reference goes before the name, so that the inode is freed with it.
    inode.Reset();
    dirInode_->RemoveEntry(name);
}

void ext2DirectoryObj::DeleteDirectory(const UString& name) {
    RefuseReserved(name);
    // The list starts with this directory, so an entry leading straight back to it is caught at
    // the first level.
    std::vector<uint32_t> ancestors{dirInode_->number()};
    DeleteTree(name, ancestors);
}

// Empties the named directory depth first and then removes its name. Nothing is restored on
// failure: entries already removed stay removed. A removal error passes up unchanged, and another
// error is wrapped once as file_error::remove with its cause.
void ext2DirectoryObj::DeleteTree(const UString& name, std::vector<uint32_t>& ancestors) {
    try {
        InodeRef inode = GetEntryInode(name);
        // On a damaged volume an entry may lead back to a directory above it. With inodes 2, 12
        // and 13 on the path, an entry naming 12 again is refused instead of recursing forever.
        if (ancestors.size() >= kDeepestTree ||
            std::find(ancestors.begin(), ancestors.end(), inode->number()) != ancestors.end()) {
            Raise(kLoopTag, file_error::corrupted);
        }
        {
            // This object holds its own reference to the inode. The inner block ends it, and the
            // hold, before the name is removed below; otherwise the inode would still be in use.
            ext2DirectoryObj sub(*ext2_, inode);
            // Kept out of the cache's trims while it works.
            DirectoryHold hold(sub);
            // Names are gathered before the first removal, so the iterator is finished by the time
            // the directory changes.
            std::vector<UString> others;
            std::vector<UString> directories;
            try {
                std::unique_ptr<IteratorObject> entry(sub.CreateIterator());
                // The loop has no exit of its own: the iterator raises end_of_file when the
                // entries run out, and an empty directory ends the same way.
                for (;;) {
                    (entry->GetType() == file_type_directory ? directories : others)
                        .emplace_back(entry->GetName());
                    entry->Advance();
                }
            } catch (const Common::Error& end) {
                if (end.GetCode() != file_error::end_of_file) {
                    throw;
                }
            }
            for (auto other = others.rbegin(); other != others.rend(); ++other) {
                sub.RemoveFile(*other);
            }
            // Stays on the list while the subdirectories are worked on. After an exception it is
            // not popped, which does no harm: the error leaves through every level, and the list
            // ends with DeleteDirectory.
            ancestors.push_back(inode->number());
            for (auto directory = directories.rbegin(); directory != directories.rend();
                 ++directory) {
                sub.DeleteTree(*directory, ancestors);
            }
            ancestors.pop_back();
        }
        // Its own "." and this directory's entry: any other link keeps it.
        if (CheckedDirectoryInode(inode).image().links_count() != 2) {
            Raise(kNotEmptyTag, file_error::remove);
        }
        RemoveDirectoryName(name, std::move(inode));
    } catch (const Common::Error& failure) {
        // A deeper level's refusal already carries its reason.
        if (failure.GetCode() == file_error::remove) {
            throw;
        }
        // The caller sees a failed removal, and the cause keeps the first error, such as a damaged
        // record further down.
        Common::Error refused(kDeleteTag, file_error::remove);
        refused.SetCause(failure);
        throw refused;
    }
}

void ext2DirectoryObj::MakeDirectory(const UString& name) {
    RefuseReserved(name, file_error::create);
    // The index is loaded before Contains is asked, the same order as in the other create calls.
    dirInode_->LoadIndex();
    if (dirInode_->Contains(name)) {
        Raise(kExistsTag, file_error::exists);
    }
    (void)CreateDirectoryEntry(*dirInode_, name);
}

// Moves a name by linking the inode under the new name and then unlinking the old one. A file with
// one link goes from 1 to 2 and back to 1, so its count does not pass through 0 on the way.
void ext2DirectoryObj::Rename(const UString& oldName, DirectoryObject& target,
                              const UString& newName) {
    RefuseReserved(oldName, file_error::rename);
    RefuseReserved(newName, file_error::rename);
    auto* destination = dynamic_cast<ext2DirectoryObj*>(&target);
    // An inode number means something on its own volume alone, so a directory of another driver is
    // refused.
    if (destination == nullptr || destination->ext2_ != ext2_) {
        Raise(kOtherDriverTag, file_error::rename);
    }
    ext2InodeDirImpl& to = destination->dir();
    // A name the volume cannot hold is refused before anything changes.
    ext2InodeDirImpl::Entry probe;
    ext2InodeDirImpl::EncodeName(ext2_->nameConverter(), newName, probe);
    InodeRef inode;
    try {
        inode = GetEntryInode(oldName);
        to.LoadIndex();
    } catch (const Common::Error& error) {
        if (error.GetCode() == file_error::read_only) {
            throw;
        }
        throw Common::Error(kRenameTag, file_error::rename);
    }
    // Without this, the check below would find the name itself and refuse. It comes after the
    // lookup, so a missing old name fails even when both names are equal.
    if (&to == dirInode_ && oldName == newName) {
        return;
    }
    // An existing target is refused, not replaced.
    if (to.Contains(newName)) {
        Raise(kRenameTag, file_error::rename);
    }
    // The new name first: when linking fails, the old one is still there.
    to.LinkName(*inode, newName);
    try {
        dirInode_->UnlinkName(oldName);
    } catch (const Common::Error&) {
        // Takes the new name away again, so the inode is back under its old name with its old
        // count; the caller then gets the error that stopped the unlink.
        to.UnlinkName(newName);
        throw;
    }
    ext2InodeDirImpl* moved = AsDirectoryInode(inode);
    // Within one directory the ".." entry and the parent's count are already right, so this
    // applies to directories that change their parent.
    if (moved != nullptr && &to != dirInode_) {
        // The moved directory's ".." now names its new parent, which gains the link the old
        // parent loses.
        moved->SetParent(to.number());
        to.IncrementLinks();
        dirInode_->DecrementLinks();
    }
}

// Both directories must belong to one driver, as for a rename. A new name already present gives
// file_error::exists, and CreateHardLinkEntry turns down directories.
void ext2DirectoryObj::MakeLink(const UString& existingName, DirectoryObject& target,
                                const UString& newName) {
    RefuseReserved(existingName, file_error::create);
    RefuseReserved(newName, file_error::create);
    auto* destination = dynamic_cast<ext2DirectoryObj*>(&target);
    if (destination == nullptr || destination->ext2_ != ext2_) {
        Raise(kOtherDriverTag, file_error::create);
    }
    InodeRef inode = GetEntryInode(existingName);
    ext2InodeDirImpl& to = destination->dir();
    to.LoadIndex();
    if (to.Contains(newName)) {
        Raise(kExistsTag, file_error::exists);
    }
    CreateHardLinkEntry(to, newName, *inode);
}

void ext2DirectoryObj::MakeSymlink(const UString& name, const UString& target) {
    RefuseReserved(name, file_error::create);
    // Encoded first, so a target that cannot be stored leaves both the directory and an existing
    // link as they were.
    const std::string bytes = EncodeTarget(ext2_->nameConverter(), target);
    dirInode_->LoadIndex();
    if (!dirInode_->Contains(name)) {
        (void)CreateSymlinkEntry(*dirInode_, name, bytes);
        return;
    }
    // A name already present must be a symlink, which gets the new target in place; another type
    // raises file_error::corrupted.
    InodeRef inode = GetEntryInode(name);
    CheckedSymlinkInode(inode).SetTarget(bytes);
}

void ext2DirectoryObj::SetAttributes(const UString&, uint32_t) {
    Raise(kAttributesTag, file_error::not_supported);
}

void ext2DirectoryObj::SetMode(const UString& name, uint32_t mode) {
    // The temporary reference lives to the end of the statement, long enough for the helper to
    // work on the inode.
    SetModeBits(*GetEntryInode(name), mode);
}

void ext2DirectoryObj::SetOwner(const UString& name, uint32_t owner, uint32_t group) {
    SetOwnerOf(*GetEntryInode(name), owner, group);
}

void ext2DirectoryObj::MakeNode(const UString& name, uint32_t kind, uint32_t mode, uint32_t major,
                                uint32_t minor) {
    RefuseReserved(name, file_error::create);
    dirInode_->LoadIndex();
    if (dirInode_->Contains(name)) {
        Raise(kExistsTag, file_error::create);
    }
    InodeRef inode;
    if (kind == node_char_device || kind == node_block_device) {
        inode = CreateDeviceEntry(*dirInode_, name, kind, major, minor);
    } else if (kind == node_fifo || kind == node_socket) {
        inode = CreateFifoEntry(*dirInode_, name, kind);
    } else {
        // Raise has to leave the function here, because inode is still null and the next statement
        // uses it.
        Raise(kKindTag, file_error::create);
    }
    // Type bits in mode are dropped by SetModeBits, so the kind alone decides what the node is.
    SetModeBits(*inode, mode);
}

// data is the address of length bytes, passed as an integer. The name is resolved before the
// address is checked, so a missing name is the error reported when both are wrong.
void ext2DirectoryObj::SrsqRequest(const UString& name, uintptr_t data, uint32_t length) {
    InodeRef inode = GetEntryInode(name);
    if (data == 0) {
        Raise(kNullTag, file_error::corrupted);
    }
    dirInode_->super().xattrCache().SetXattr(*inode, reinterpret_cast<const uint8_t*>(data),
                                             length);
}

// Without an entry the directory itself is backed up. With one, the name is looked up again:
// regular files get a file backup object, other types an inode one.
FileSystemDriver::BackupObject* ext2DirectoryObj::CreateBackupObject(IteratorObject* entry,
                                                                     uint32_t option) {
    if (entry == nullptr) {
        return CreateInodeBackupObject(inode_, option);
    }
    InodeRef inode = GetEntryInode(entry->GetName());
    if (AsFileInode(inode) != nullptr) {
        return CreateFileBackupObject(inode, option);
    }
    return CreateInodeBackupObject(inode, option);
}

// Makes the file-local helper callable from other sources, for callers that already hold the
// inode.
void SetFileModeBits(ext2InodeImpl& inode, uint32_t mode) {
    SetModeBits(inode, mode);
}

void SetFileOwner(ext2InodeImpl& inode, uint32_t owner, uint32_t group) {
    SetOwnerOf(inode, owner, group);
}

}  // namespace roziri_ext2
