// The move objects of directories, symbolic links, further hard-link names and sparse files,
// and the factories that choose a move object for an entry.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/file/file_errors.h"
#include "dirizu_zudivezed/control_requests.h"
#include "dirizu_zudivezed/mover.h"
#include "dirizu_zudivezed/mover_file.h"

namespace dirizu_zudivezed {

// Directories.

bool MoverDirectory::start() {
    // The base start looks at the source entry first; the attributes it captures are what
    // apply_attributes gives the new directory below.
    if (!MoverObjectBase::start()) {
        return false;
    }
    // The directory path ends in a separator, so "d/" and "sub" join to "d/sub". A directory that
    // already exists is kept, which lets a move merge into it.
    std::unique_ptr<rio_dir> made(
        destination_->create_directories(destination_directory_path() + destination_name_));
    if (!opened(made.get())) {
        set_state(kMoveNoDestinationDirectory);
        return false;
    }
    // The directory was made just above, so its entry is found; a failure would set the state that
    // ends the move
    (void)apply_attributes(true);
    return true;
}

// No contents are moved here. The destination directory was made in start, so what remains is to
// try to remove the source.
bool MoverDirectory::step() {
    if (!begin_step()) {
        return false;
    }
    std::unique_ptr<rio_dir> directory(source_->open_directory(source_directory_path()));
    if (!opened(directory.get())) {
        set_state(kMoveNoSourceDirectory);
        return false;
    }
    // A directory that still holds entries stays; its entries are moved on their own.
    directory->remove_dir(source_name_.c_str());
    // A failed removal does not fail the move: the state becomes kMoveDataMoved either way. Only a
    // real removal is recorded, so that a later failure can still give a remaining source its
    // attributes back.
    if (directory->take_error().GetCode() == 0) {
        source_removed();
    }
    set_state(kMoveDataMoved);
    return true;
}

// Symbolic links.

bool MoverSymbolicLink::step() {
    if (!begin_step()) {
        return false;
    }
    std::unique_ptr<rio_dir> from;
    std::unique_ptr<rio_dir> to;
    if (!open_both_directories(from, to)) {
        return false;
    }
    std::unique_ptr<i_dir::iterator> entry(from->find(source_name_.c_str()));
    const char16_t* target = opened(entry.get()) ? entry->link_target() : nullptr;
    // A null entry gives a null target, so the first test also keeps failed() from being called on
    // a null pointer.
    if (target == nullptr || entry->failed()) {
        set_state(kMoveSourceFailed);
        return false;
    }
    // The target text is copied before the iterator it came from is dropped.
    const UString linkTarget(target);
    entry.reset();
    // The link text is written as it was read, without being resolved, so a relative target such
    // as "../x" stays relative to the link's new place.
    to->make_symlink(destination_name_.c_str(), linkTarget.c_str());
    const uint32_t code = to->take_error().GetCode();
    if (code == file_error::not_supported) {
        // The destination keeps no links: the link stays where it is, as a refused hard link
        // does, instead of being lost.
        set_state(kMoveLinksRefused);
        return false;
    }
    if (code != 0) {
        set_state(kMoveDestinationFailed);
        return false;
    }
    // Directories that are reparse points come through here too and need remove_dir. The source
    // goes only after the new link was made, so every failure above leaves it in place.
    if (source_->type(source_directory_path(), source_name_) < file_type_directory) {
        from->remove_file(source_name_.c_str());
    } else {
        from->remove_dir(source_name_.c_str());
    }
    if (from->take_error().GetCode() == 0) {
        source_removed();
    }
    set_state(kMoveDataMoved);
    return true;
}

// Further names of hard-linked files.

MoverHardLink::MoverHardLink(Mounter* source, Mounter* destination, UString sourceDirectory,
                             UString sourceName, UString destinationDirectory,
                             UString destinationName, UString target)
    : MoverObjectBase(source, destination, std::move(sourceDirectory), std::move(sourceName),
                      std::move(destinationDirectory), std::move(destinationName)),
      target_(std::move(target)) {}

// No data is copied: the new name is linked to a file already on the destination, so the first
// name must have been moved before this step runs.
bool MoverHardLink::step() {
    if (!begin_step()) {
        return false;
    }
    std::unique_ptr<rio_dir> from;
    std::unique_ptr<rio_dir> to;
    if (!open_both_directories(from, to)) {
        return false;
    }
    // The stored target is relative to the destination's root, while the link call gets the full
    // path: "a/file" becomes "/a/file" on a volume whose separator is '/'.
    const UString existing = destination_->full_path(target_);
    to->make_hard_link(destination_name_.c_str(), existing.c_str());
    const uint32_t code = to->take_error().GetCode();
    if (code != 0) {
        // Both outcomes return before the source name is removed, so a refused or failed link
        // loses nothing.
        set_state(code == file_error::not_supported ? kMoveLinksRefused : kMoveDestinationFailed);
        return false;
    }
    from->remove_file(source_name_.c_str());
    if (from->take_error().GetCode() == 0) {
        source_removed();
    }
    set_state(kMoveDataMoved);
    return true;
}

// Sparse files.

MoverFileSparse::~MoverFileSparse() {
    // The map is the buffer the control request answered, which is released with free throughout
    // this class; free accepts null when no map was kept.
    std::free(map_);
}

// Succeeds only when the source's allocation map shows something other than one range over the
// whole file. That map is then kept in map_ and the state becomes kMoveReady; an empty file or one
// without a map ends in kMoveSparseNotMoved.
bool MoverFileSparse::prepare() {
    std::unique_ptr<rio_file> file(source_->open_file(source_directory_path(), source_name_));
    if (!opened(file.get())) {
        set_state(kMoveSourceFailed);
        return false;
    }
    const int64_t size = file->size();
    if (size <= 0) {
        set_state(kMoveSparseNotMoved);
        return false;
    }
    AllocationMapRequest request;
    request.offset = 0;
    request.length = static_cast<uint64_t>(size);
    file->control(&request);
    // A file system without a map of the file answers no ranges, which the count below shows
    (void)file->take_error();
    uint32_t count = 0;
    uint64_t first[2] = {0, 0};
    // The answer is a 32-bit count followed by pairs of 64-bit numbers. The first pair starts at
    // byte 4, which is not aligned for uint64_t, hence memcpy; with a count of 0 no pair is read.
    if (request.result != nullptr) {
        std::memcpy(&count, request.result, sizeof count);
        if (count != 0) {
            std::memcpy(first, static_cast<const uint8_t*>(request.result) + sizeof count,
                        sizeof first);
        }
    }
    // For a size of 10000, a single range {0, 12288} covers the file even though it runs past its
    // end, so the file has no holes. A single {0, 4096} does not cover it, and two or more ranges
    // never count as whole.
    const bool wholeFile = count == 1 && first[0] == 0 && first[1] >= static_cast<uint64_t>(size);
    if (count == 0 || wholeFile) {
        std::free(request.result);
        set_state(kMoveSparseNotMoved);
        return false;
    }
    // A second prepare replaces the map, so the earlier one is freed first. From here the object
    // owns the buffer, which the rejecting path above frees itself.
    std::free(map_);
    map_ = request.result;
    set_state(kMoveReady);
    return true;
}

// Whatever state the base start leaves is overwritten, so this always ends in kMoveSparseNotMoved.
bool MoverFileSparse::start() {
    (void)MoverObjectBase::start();
    set_state(kMoveSparseNotMoved);
    return false;
}

bool MoverFileSparse::step() {
    // The flag is cleared first so that afterwards it tells whether the base step set a state. If
    // it did, that state stands; if not, the move ends in kMoveSparseNotMoved instead of staying
    // where it was.
    state_changed_ = false;
    (void)MoverObjectBase::step();
    if (!state_changed_) {
        set_state(kMoveSparseNotMoved);
    }
    return false;
}

// Factories.

MoverObjectBase* create_move_object(Mounter* source, Mounter* destination,
                                    const UString& sourceDirectory, const UString& sourceName,
                                    const UString& destinationDirectory,
                                    const UString& destinationName) {
    if (!source->exists(sourceDirectory, sourceName)) {
        return nullptr;
    }
    std::unique_ptr<i_dir::iterator> entry(source->entry(sourceDirectory, sourceName));
    if (!opened(entry.get())) {
        return nullptr;
    }
    const uint32_t kind = entry->type();
    const uint32_t attributes = entry->attributes();
    // A property the file system does not keep reads as its "none" value; the entry is cleared for
    // the next read
    (void)entry->take_error();
    // kNoAttributes has every bit set, so 0xFFFFFFFF & 0x400 would read as a reparse point; the
    // first comparison rules that out for file systems that keep no attributes.
    const bool reparse = attributes != kNoAttributes && (attributes & kAttributeReparsePoint) != 0;
    // This test must come before the plain directory case, or a reparse-point directory would be
    // recreated as an ordinary directory instead of a link.
    if (kind == file_type_symlink || (kind >= file_type_directory && reparse)) {
        return new MoverSymbolicLink(source, destination, sourceDirectory, sourceName,
                                     destinationDirectory, destinationName);
    }
    if (kind >= file_type_directory) {
        return new MoverDirectory(source, destination, sourceDirectory, sourceName,
                                  destinationDirectory, destinationName);
    }
    return new MoverFile(source, destination, sourceDirectory, sourceName, destinationDirectory,
                         destinationName);
}

MoverObjectBase* create_hard_link_move_object(Mounter* source, Mounter* destination,
                                              const UString& sourceDirectory,
                                              const UString& sourceName,
                                              const UString& destinationDirectory,
                                              const UString& destinationName,
                                              const UString& target) {
    // Nothing is looked up here, so unlike create_move_object this never returns null.
    return new MoverHardLink(source, destination, sourceDirectory, sourceName, destinationDirectory,
                             destinationName, target);
}

}  // namespace dirizu_zudivezed
