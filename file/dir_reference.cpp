/*
 * Carries out the directory calls of the public interface on the driver's internal directory
 * objects. A call that takes a name usually goes through PlaceName, which resolves the parent and
 * leaves the last name for the parent's object to act on; renaming and removing a directory pass
 * whole paths to RenameEntry and RemoveDirectoryAt instead. The work runs in lambdas given to
 * Guarded and refuses by raising Common::Error, whose tag tells the place and whose code tells the
 * kind of operation. Operations that need a directory across further lookups take a DirectoryHold
 * on it.
 */
#include "file/dir_reference.h"

#include <cstring>
#include <memory>

#include "file/dir_operations.h"
#include "file/driver_backup.h"
#include "file/driver_objects.h"
#include "file/driver_path.h"
#include "file/driver_requests.h"
#include "file/file_reference.h"
#include "file/iterator_reference.h"

namespace {

// The open calls share three helpers, so each passes its own tag: an empty name gives kOpenNameTag
// from open_file but kOpenForWriteTag from open_for_write.
constexpr uint64_t kOpenNameTag = 0x4653440B00000001ull;
constexpr uint64_t kOpenLeafTag = 0x4653440B00000002ull;
constexpr uint64_t kOpenAtTag = 0x4653440B00000003ull;
constexpr uint64_t kOpenByIdTag = 0x4653440B00000004ull;
constexpr uint64_t kCreateNameTag = 0x4653440B00000005ull;
constexpr uint64_t kCreateMissingTag = 0x4653440B00000006ull;
constexpr uint64_t kOpenDirAtTag = 0x4653440B00000007ull;
constexpr uint64_t kFindByIdTag = 0x4653440B00000008ull;
constexpr uint64_t kLabelTag = 0x4653440B00000009ull;
constexpr uint64_t kRemoveFileTag = 0x4653440B0000000Aull;
constexpr uint64_t kRenameTag = 0x4653440B0000000Bull;
constexpr uint64_t kLinkTag = 0x4653440B0000000Cull;
constexpr uint64_t kSymlinkTag = 0x4653440B0000000Dull;
constexpr uint64_t kMakeDirTag = 0x4653440B0000000Eull;
constexpr uint64_t kMakeDirMissingTag = 0x4653440B0000000Full;
constexpr uint64_t kRemoveDirTag = 0x4653440B00000010ull;
constexpr uint64_t kSrsqTag = 0x4653440B00000011ull;
constexpr uint64_t kRootNextTag = 0x4653440B00000012ull;
constexpr uint64_t kOpenForWriteTag = 0x4653440B00000013ull;
constexpr uint64_t kOpenReadWriteTag = 0x4653440B00000014ull;
constexpr uint64_t kOpenForWriteAtTag = 0x4653440B00000015ull;
constexpr uint64_t kOpenReadWriteAtTag = 0x4653440B00000016ull;
constexpr uint64_t kOpenForWriteByIdTag = 0x4653440B00000017ull;
constexpr uint64_t kOpenReadWriteByIdTag = 0x4653440B00000018ull;
constexpr uint64_t kCreateLeafTag = 0x4653440B00000019ull;
constexpr uint64_t kRemoveLeafTag = 0x4653440B0000001Aull;
constexpr uint64_t kLinkLeafTag = 0x4653440B0000001Bull;
constexpr uint64_t kMakeDirLeafTag = 0x4653440B0000001Cull;
constexpr uint64_t kSymlinkLeafTag = 0x4653440B0000001Dull;

using DirectoryObject = FileSystemDriver::DirectoryObject;
using IteratorObject = FileSystemDriver::IteratorObject;

// A not-found failure of a create operation (a missing parent) is reported as a refused create.
[[noreturn]] void RethrowAsCreate(const Common::Error& failure, uint64_t tag) {
    // Other codes go on unchanged. For not_found the original error becomes the cause, so the
    // reason for the refused create is kept.
    if (failure.GetCode() != file_error::not_found) {
        throw failure;
    }
    Common::Error refused(tag, file_error::create);
    refused.SetCause(failure);
    throw refused;
}

}  // namespace

// Only the parent is resolved, so the last name need not exist yet and the same helper serves
// creating, opening and removing. The tag and code are used for a name that cannot be converted
// and for a path without a last name. The parent in the result is a plain pointer to the driver's
// object: a caller that resolves another path before using it takes a DirectoryHold first.
template <class Interface>
typename DriverDirReference<Interface>::Placed DriverDirReference<Interface>::PlaceName(
    const char16_t* name, uint64_t tag, uint32_t badCode) {
    SplitPath split = split_internal_path(InternalPathOf(name, tag, badCode));
    if (split.leaf.empty()) {
        throw Common::Error(tag, badCode);
    }
    return {&driver().ResolvePath(split.parent), std::move(split.leaf)};
}

// Files.

template <class Interface>
FileSystemDriver::FileReference* DriverDirReference<Interface>::OpenNamed(const char16_t* name,
                                                                          bool write, bool share,
                                                                          uint64_t tag) {
    return Guarded<FileSystemDriver::FileReference*>(nullptr, [&] {
        // An empty name carries the caller's tag, while a name that PlaceName refuses carries
        // kOpenLeafTag.
        if (is_empty_name(name)) {
            throw Common::Error(tag, file_error::open);
        }
        const Placed place = PlaceName(name, kOpenLeafTag, file_error::open);
        return FileSystemDriver::MakeFileReference(driver(), place.parent->OpenFile(place.leaf),
                                                   write, share);
    });
}

// Opens the file at a position of a listing, using the entry the iterator already has instead of
// looking its name up again.
template <class Interface>
FileSystemDriver::FileReference* DriverDirReference<Interface>::OpenAt(i_dir::iterator* at,
                                                                       bool write, bool share,
                                                                       uint64_t tag) {
    return Guarded<FileSystemDriver::FileReference*>(nullptr, [&] {
        auto* entry = dynamic_cast<FileSystemDriver::IteratorReference*>(at);
        // The cast gives null for a null iterator and for one of another kind, so it has to be
        // tested first. An entry of another driver belongs to a different volume and is refused.
        // The entry itself can be null, since list() also makes a reference for an empty
        // directory.
        if (entry == nullptr || &entry->driver() != &driver() || entry->entry() == nullptr) {
            throw Common::Error(tag, file_error::open);
        }
        return FileSystemDriver::MakeFileReference(
            driver(), ThisDirectory().OpenFileAt(*entry->entry()), write, share);
    });
}

// Only a null identifier is refused here; one that matches no file is left to
// OpenFileByIdentifier.
template <class Interface>
FileSystemDriver::FileReference* DriverDirReference<Interface>::OpenById(const file_identifier* id,
                                                                         bool write, bool share,
                                                                         uint64_t tag) {
    return Guarded<FileSystemDriver::FileReference*>(nullptr, [&] {
        if (id == nullptr) {
            throw Common::Error(tag, file_error::open);
        }
        return FileSystemDriver::MakeFileReference(
            driver(), ThisDirectory().OpenFileByIdentifier(*id), write, share);
    });
}

// The three read-only opens pass false for write. They get the same FileReference type as the
// writing ones, returned through the narrower ri_file interface.
template <class Interface>
ri_file* DriverDirReference<Interface>::open_file(const char16_t* name, bool share) {
    return OpenNamed(name, false, share, kOpenNameTag);
}

template <class Interface>
ri_file* DriverDirReference<Interface>::open_file_at(i_dir::iterator* at, bool share) {
    return OpenAt(at, false, share, kOpenAtTag);
}

template <class Interface>
ri_file* DriverDirReference<Interface>::open_file_by_id(const file_identifier* id, bool share) {
    return OpenById(id, false, share, kOpenByIdTag);
}

template <class Interface>
ro_file* DriverDirReference<Interface>::open_for_write(const char16_t* name, bool share) {
    return OpenNamed(name, true, share, kOpenForWriteTag);
}

template <class Interface>
ro_file* DriverDirReference<Interface>::open_for_write_at(i_dir::iterator* at, bool share) {
    return OpenAt(at, true, share, kOpenForWriteAtTag);
}

template <class Interface>
ro_file* DriverDirReference<Interface>::open_for_write_by_id(const file_identifier* id,
                                                             bool share) {
    return OpenById(id, true, share, kOpenForWriteByIdTag);
}

// Asks for the same access as open_for_write and differs in the tag and in the interface returned,
// which is what lets the caller read as well.
template <class Interface>
rio_file* DriverDirReference<Interface>::open_read_write(const char16_t* name, bool share) {
    return OpenNamed(name, true, share, kOpenReadWriteTag);
}

template <class Interface>
rio_file* DriverDirReference<Interface>::open_read_write_at(i_dir::iterator* at, bool share) {
    return OpenAt(at, true, share, kOpenReadWriteAtTag);
}

template <class Interface>
rio_file* DriverDirReference<Interface>::open_read_write_by_id(const file_identifier* id,
                                                               bool share) {
    return OpenById(id, true, share, kOpenReadWriteByIdTag);
}

template <class Interface>
rio_file* DriverDirReference<Interface>::create_read_write(
    const char16_t* name, uint32_t flags, const file_create_attributes* attributes) {
    return Guarded<FileSystemDriver::FileReference*>(nullptr, [&] {
        if (is_empty_name(name)) {
            throw Common::Error(kCreateNameTag, file_error::create);
        }
        // Nested inside the guarded lambda, so that a missing parent raised by PlaceName is turned
        // into a refused create before Guarded sees it.
        try {
            const Placed place = PlaceName(name, kCreateLeafTag, file_error::create);
            // A non-zero flags value becomes the share argument of the reference; 0 opens the new
            // file unshared.
            return FileSystemDriver::MakeFileReference(
                driver(), place.parent->CreateFile(place.leaf), true, flags != 0);
        } catch (const Common::Error& failure) {
            // RethrowAsCreate does not return, so the lambda needs no return value after it.
            RethrowAsCreate(failure, kCreateMissingTag);
        }
    });
}

// Directories and listings.

template <class Interface>
rio_dir* DriverDirReference<Interface>::open_dir_at(i_dir::iterator* at) {
    // The null test has to come first, as the other two use the iterator. Unlike OpenAt this
    // accepts iterators of other kinds, because it needs nothing but the name.
    if (at == nullptr || at->failed() || is_empty_name(at->name())) {
        this->set_error(kOpenDirAtTag, file_error::open);
        return nullptr;
    }
    // A copy of its own, so that the name does not depend on the iterator's storage while the
    // directory is opened.
    const UString name(at->name());
    return this->open_dir(name.c_str());
}

template <class Interface>
i_dir::iterator* DriverDirReference<Interface>::list() {
    return Guarded<i_dir::iterator*>(nullptr, [&] {
        IteratorObject* first = nullptr;
        // An empty directory is not a failed listing: end_of_file leaves first null, and the
        // reference is made without an entry. Other failures are passed on.
        try {
            first = ThisDirectory().CreateIterator();
        } catch (const Common::Error& failure) {
            if (failure.GetCode() != file_error::end_of_file) {
                throw;
            }
        }
        return FileSystemDriver::MakeIteratorReference(driver(), first);
    });
}

template <class Interface>
i_dir::iterator* DriverDirReference<Interface>::find_by_id(const file_identifier* id) {
    // Starts the listing reference at the entry with this identifier. Unlike in list(), a failure
    // to find one is not caught here.
    return Guarded<i_dir::iterator*>(nullptr, [&] {
        if (id == nullptr) {
            throw Common::Error(kFindByIdTag, file_error::open);
        }
        return FileSystemDriver::MakeIteratorReference(driver(),
                                                       ThisDirectory().FindEntryByIdentifier(*id));
    });
}

template <class Interface>
int DriverDirReference<Interface>::compare_ids(const file_identifier* a, const file_identifier* b) {
    // The fallback is 1 and not 0, so that a comparison that failed does not look like a result of
    // 0.
    return Guarded<int>(1, [&] { return driver().CompareIdentifiers(a, b); });
}

template <class Interface>
void DriverDirReference<Interface>::space(uint64_t& total, uint64_t& free, uint64_t& available) {
    // Cleared first, so that a failure before GetSpace fills them leaves zeros and not the
    // caller's old values.
    total = free = available = 0;
    Guarded([&] { driver().GetSpace(total, free, available); });
}

template <class Interface>
void DriverDirReference<Interface>::volume_label(char16_t* buffer, uint32_t capacity) {
    Guarded([&] {
        // The label belongs to the volume, so only the root gives it. Below the root the buffer is
        // made an empty string before the refusal, so a caller that ignores the error does not
        // read old text.
        if (!IsRoot()) {
            if (capacity != 0 && buffer != nullptr) {
                buffer[0] = 0;
            }
            throw Common::Error(kLabelTag, file_error::not_supported);
        }
        // On the root a null buffer or a capacity of 0 asks for nothing and is no error.
        if (capacity != 0 && buffer != nullptr) {
            driver().GetLabel(buffer, capacity);
        }
    });
}

// Changes.

template <class Interface>
void DriverDirReference<Interface>::remove_file(const char16_t* name) {
    Guarded([&] {
        if (is_empty_name(name)) {
            throw Common::Error(kRemoveFileTag, file_error::remove);
        }
        // A missing parent keeps its own code here, since only create_read_write and make_dir pass
        // failures through RethrowAsCreate.
        const Placed place = PlaceName(name, kRemoveLeafTag, file_error::remove);
        place.parent->RemoveFile(place.leaf);
    });
}

template <class Interface>
void DriverDirReference<Interface>::rename(const char16_t* oldName, const char16_t* newName) {
    Guarded([&] {
        if (is_empty_name(oldName) || is_empty_name(newName)) {
            throw Common::Error(kRenameTag, file_error::rename);
        }
        // RenameEntry gets whole paths and not a parent and a leaf, because it compares the two
        // parents and walks the target's path to refuse a move into itself.
        RenameEntry(driver(), InternalPathOf(oldName, kRenameTag, file_error::rename),
                    InternalPathOf(newName, kRenameTag, file_error::rename));
    });
}

template <class Interface>
void DriverDirReference<Interface>::make_hard_link(const char16_t* newName,
                                                   const char16_t* existingName) {
    Guarded([&] {
        if (is_empty_name(newName) || is_empty_name(existingName)) {
            throw Common::Error(kLinkTag, file_error::create);
        }
        const Placed existing = PlaceName(existingName, kLinkLeafTag, file_error::create);
        // The first parent is held before the second name is resolved, and both stay held until
        // the link is made. When both names are in one directory, it is simply held twice.
        DirectoryHold holdExisting(*existing.parent);
        const Placed made = PlaceName(newName, kLinkLeafTag, file_error::create);
        DirectoryHold holdMade(*made.parent);
        // The call goes to the existing file's directory and names the new place second, the
        // reverse of this method's parameter order.
        existing.parent->MakeLink(existing.leaf, *made.parent, made.leaf);
    });
}

template <class Interface>
void DriverDirReference<Interface>::make_symlink(const char16_t* newName, const char16_t* target) {
    Guarded([&] {
        // Only a null target is refused. The text is handed on as given and not looked up, so a
        // link to something that does not exist is not stopped here.
        if (is_empty_name(newName) || target == nullptr) {
            throw Common::Error(kSymlinkTag, file_error::create);
        }
        const Placed place = PlaceName(newName, kSymlinkLeafTag, file_error::create);
        DirectoryHold hold(*place.parent);
        place.parent->MakeSymlink(place.leaf, UString(target));
    });
}

template <class Interface>
void DriverDirReference<Interface>::make_dir(const char16_t* name, uint32_t permissions) {
    Guarded([&] {
        if (is_empty_name(name)) {
            throw Common::Error(kMakeDirTag, file_error::create);
        }
        // A missing parent is reported as a refused create, in the same way as in
        // create_read_write.
        try {
            const Placed place = PlaceName(name, kMakeDirLeafTag, file_error::create);
            place.parent->MakeDirectory(place.leaf);
        } catch (const Common::Error& failure) {
            RethrowAsCreate(failure, kMakeDirMissingTag);
        }
    });
}

template <class Interface>
void DriverDirReference<Interface>::remove_dir(const char16_t* name) {
    Guarded([&] {
        if (is_empty_name(name)) {
            throw Common::Error(kRemoveDirTag, file_error::remove);
        }
        // The whole path is passed on, since the removal needs both the directory itself, to see
        // that it is empty and not held, and its parent.
        RemoveDirectoryAt(driver(), InternalPathOf(name, kRemoveDirTag, file_error::remove));
    });
}

// Control requests.

template <class Interface>
void DriverDirReference<Interface>::control(void* request) {
    // The tag decides which structure the request is cast to below, so a request must start out
    // with the tag of its own type.
    const uint32_t tag = request_tag(request);
    Guarded([&] {
        // KindControl is asked first, and a request it takes goes no further. Tags that match none
        // of the cases below end at the driver's own Control.
        if (KindControl(tag, request)) {
            return;
        }
        if (tag == control_tag("SRSQ")) {
            const auto* query = static_cast<const srsq_request*>(request);
            if (is_empty_name(query->name)) {
                throw Common::Error(kSrsqTag, file_error::open);
            }
            const Placed place = PlaceName(query->name, kSrsqTag, file_error::open);
            place.parent->SrsqRequest(place.leaf, query->data, query->length);
            return;
        }
        if (tag == control_tag("RSTR")) {
            const auto* restore = static_cast<const rstr_request*>(request);
            const UString name = RestoreName(restore->name);
            // Restores below this directory, under the name that RestoreName makes of the
            // request's.
            FileSystemDriver::RestoreEntry(driver(), ThisDirectory(), name, restore->source);
            return;
        }
        if (tag == control_tag("BKUP")) {
            const auto* backup = static_cast<const bkup_request*>(request);
            // With an identifier, the entry backed up is one inside this directory; without one,
            // it is this directory itself.
            if (backup->id != nullptr) {
                DirectoryObject& directory = ThisDirectory();
                DirectoryHold hold(directory);
                // Owned here and declared after the hold, so the iterator is deleted before the
                // directory is let go.
                std::unique_ptr<IteratorObject> entry(directory.FindEntryByIdentifier(*backup->id));
                FileSystemDriver::BackupEntry(driver(), directory, entry.get(), backup->sink);
                return;
            }
            // The root has no parent to hold an entry for it, so it is passed as its own directory
            // with a null entry.
            if (IsRoot()) {
                FileSystemDriver::BackupEntry(driver(), ThisDirectory(), nullptr, backup->sink);
                return;
            }
            // Another directory is backed up through its entry in the parent: for "/a/b" the entry
            // "b" is looked up in "/a".
            const SplitPath own = split_internal_path(InternalPath());
            DirectoryObject& parent = driver().ResolvePath(own.parent);
            DirectoryHold hold(parent);
            std::unique_ptr<IteratorObject> entry(parent.FindEntry(own.leaf));
            FileSystemDriver::BackupEntry(driver(), parent, entry.get(), backup->sink);
            return;
        }
        driver().Control(request);
    });
}

// The root's own entry.

void DriverRootSelfIterator::next() {
    // The root's entry stands alone, so there is nothing to step to. The error is set only while
    // the iterator is ok, so an earlier one is not replaced.
    if (ok()) {
        set_error(kRootNextTag, file_error::not_supported);
    }
}

file_identifier* DriverRootSelfIterator::identifier() {
    // A new object at each call, to which the iterator keeps no pointer, so releasing it falls to
    // the caller.
    return new the_identifier(u"");
}

// The member templates are defined in this source file, so other sources can link only to the
// interfaces instantiated here. A further interface type needs its own line.
template class DriverDirReference<rio_dir>;
template class DriverDirReference<windows_dir>;
