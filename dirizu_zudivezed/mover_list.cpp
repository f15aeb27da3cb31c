/*
 * Collects the entries chosen for a move into a catalogue, then moves them one at a time and
 * records how each ended. MoverListImpl::prepare walks the source and enters a directory after its
 * contents, through SimpleMoverList::add_object, which reads sizes and flags. MoverListImpl::step
 * then takes the current move object from next_move_object, runs one step of it and calls
 * finish_move_object, which keeps the object until its state is final. The list's state code is
 * copied back after each step and decides whether the next one may run. The hard-link variants of
 * the list differ in how they add up sizes and in what they create for further names of a file.
 */
#include "dirizu_zudivezed/mover_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/file/file_errors.h"
#include "common/file/file_type.h"
#include "dirizu_zudivezed/control_requests.h"

namespace dirizu_zudivezed {
namespace {

// read_entry copies these bits straight from the file system's attributes into the flags, so the
// kFlag constants must keep the same values as the attribute bits.
constexpr uint32_t kKeptAttributeBits = kFlagSparse | kFlagCompressed | kFlagEncrypted;
// Set on every entry whose data was read while collecting.
constexpr uint32_t kFlagCollected = 0x20;

// The sparse flag of a file whose file system keeps no attributes, from its allocation map: one
// range from 0 covering the whole file is not sparse, any other map is; no map tells nothing.
uint32_t SparseFlagFromMap(file_object& file, uint64_t size) {
    AllocationMapRequest request;
    request.offset = 0;
    request.length = size;
    file.control(&request);
    // The error is only noted here, because a failed request may still have left a result that has
    // to be freed.
    const bool failed = file.take_error().GetCode() != 0;
    if (request.result == nullptr) {
        return 0;
    }
    uint32_t count = 0;
    uint64_t first[2] = {0, 0};
    // The result starts with a 32-bit count, followed directly by pairs of 64-bit offset and
    // length. The first pair lies at byte 4, which is not aligned for uint64_t, hence the copies.
    std::memcpy(&count, request.result, sizeof count);
    if (count != 0) {
        std::memcpy(first, static_cast<const uint8_t*>(request.result) + sizeof count,
                    sizeof first);
    }
    std::free(request.result);
    // With a count of 0 the array first was never filled, so it must not be judged.
    if (failed || count == 0) {
        return 0;
    }
    // For a file of 10000 bytes a single range (0, 12288) gives 0, while (0, 4096) gives
    // kFlagSparse; a single range starting at 4096 falls through to the sparse result below.
    if (count == 1 && first[0] == 0) {
        return first[1] < size ? kFlagSparse : 0;
    }
    return kFlagSparse;
}

}  // namespace

// The catalogue side.

SimpleMoverList::SimpleMoverList(Mounter* source, Mounter* destination)
    : source_(source),
      destination_(destination),
      source_driver_volume_(source->is_driver_volume()) {}

// The mover is destroyed while the catalogue still exists. Its destructor may write to the
// destination, so both mounters, held here as plain pointers, must outlive the list.
SimpleMoverList::~SimpleMoverList() {
    current_.reset();
    current_move_.reset();
}

uint32_t SimpleMoverList::sparse_file_count() {
    return catalogue_.sparse_count();
}

uint32_t SimpleMoverList::symbolic_link_count() {
    return catalogue_.link_kind_count();
}

uint32_t SimpleMoverList::encrypted_file_count() {
    return catalogue_.encrypted_count();
}

uint32_t SimpleMoverList::compressed_file_count() {
    return catalogue_.compressed_count();
}

uint32_t SimpleMoverList::unopenable_count() {
    return catalogue_.unopenable_count();
}

MoverContainerObjectsList* SimpleMoverList::objects_view() {
    return catalogue_.objects_view();
}

uint32_t SimpleMoverList::settled_count() {
    return catalogue_.settled_count();
}

uint32_t SimpleMoverList::result_count() {
    return catalogue_.result_count();
}

uint32_t SimpleMoverList::entry_count() {
    return catalogue_.entry_count();
}

uint64_t SimpleMoverList::total_bytes() {
    return total_bytes_;
}

// finish_move_object moves the current count into the finished one and zeroes it, so an object is
// never counted twice. An object that ended in failure still contributes what it had done.
uint64_t SimpleMoverList::done_bytes() {
    return finished_bytes_ + current_bytes_;
}

// Default for a list without option bytes; SimpleMoverListCheckFlags answers from its options
// instead.
bool SimpleMoverList::copy_security_flag() {
    return false;
}

bool SimpleMoverList::count_allocation_flag() {
    return true;
}

// Fills info from the entry and from trial opens. It returns false, with info untouched, only when
// the name is not found; data that cannot be opened is reported through kFlagUnopenable instead.
bool SimpleMoverList::read_entry(rio_dir& folder, const UString& name, ObjectInfo& info) {
    std::unique_ptr<i_dir::iterator> entry(folder.find(name.c_str()));
    if (!opened(entry.get())) {
        return false;
    }
    const uint32_t type = entry->type();
    // A property the file system does not keep reads as its "none" value; the entry is cleared for
    // the next read
    (void)entry->take_error();
    info.link_count = entry->link_count();
    // A property the file system does not keep reads as its "none" value; the entry is cleared for
    // the next read
    (void)entry->take_error();
    info.identity = entry->query_u64();
    // A property the file system does not keep reads as its "none" value; the entry is cleared for
    // the next read
    (void)entry->take_error();
    const uint32_t attributes = entry->attributes();
    // A property the file system does not keep reads as its "none" value; the entry is cleared for
    // the next read
    (void)entry->take_error();
    const int64_t size = entry->size();
    // A property the file system does not keep reads as its "none" value; the entry is cleared for
    // the next read
    (void)entry->take_error();
    const int64_t allocated = entry->allocated_size();
    // A property the file system does not keep reads as its "none" value; the entry is cleared for
    // the next read
    (void)entry->take_error();
    const uint64_t dataSize = size > 0 ? static_cast<uint64_t>(size) : 0;
    // kNoAttributes is a marker, not a set of bits, so it has to be ruled out before a single
    // attribute bit is tested.
    const bool known = attributes != kNoAttributes;
    const bool reparse = known && (attributes & kAttributeReparsePoint) != 0;

    if (known) {
        info.flags = attributes & kKeptAttributeBits;
    } else if (type == file_type_regular) {
        // Without attributes the sparse flag has to come from the allocation map, which needs the
        // file open.
        std::unique_ptr<i_file> file(folder.open_file(name.c_str()));
        if (!opened(file.get())) {
            info.flags = kFlagUnopenable;
        } else {
            info.flags = SparseFlagFromMap(*file, dataSize);
        }
    }

    // A directory that is a reparse point is taken as a link below, so its target is not walked
    // here. The comparison relies on no type above file_type_directory meaning anything but a
    // directory.
    if (type >= file_type_directory && !reparse) {
        info.kind = kKindDirectory;
        // A directory's link count counts the ".." of its subdirectories, not further names:
        // it is never a hard-link group.
        info.link_count = 1;
        // The trial opens of directories and files are left out for a driver volume.
        if (!source_driver_volume_) {
            std::unique_ptr<i_dir> directory(folder.open_dir(name.c_str()));
            bool failed = !opened(directory.get());
            if (!failed) {
                // The listing is walked to its end because a refusal may turn up on the directory
                // or on the iterator after a successful open. Only access_denied counts at this
                // point, whereas a directory that does not open is flagged whatever the reason.
                std::unique_ptr<i_dir::iterator> walk(directory->list());
                while (opened(walk.get())) {
                    walk->next();
                }
                failed =
                    directory->take_error().GetCode() == file_error::access_denied ||
                    (walk != nullptr && walk->take_error().GetCode() == file_error::access_denied);
            }
            info.flags |= failed ? kFlagUnopenable : 0;
        }
    } else if (type == file_type_symlink || reparse) {
        info.kind = kKindLink;
    } else if (type == file_type_char_device) {
        info.kind = kKindCharDevice;
    } else if (type == file_type_block_device) {
        info.kind = kKindBlockDevice;
    } else if (type == file_type_regular || type == 6) {
        info.kind = kKindRegular;
        if (!source_driver_volume_) {
            // The read-only bit would make the trial open for writing fail although the file can
            // be moved, so it is taken off for the trial and put back afterwards.
            const bool readOnly = known && (attributes & kAttributeReadOnly) != 0;
            if (readOnly) {
                folder.set_entry_value(name.c_str(), attributes & ~kAttributeReadOnly);
                // A file system that keeps no read-only bit has none to clear; the open below says
                // whether the file can be written
                (void)folder.take_error();
            }
            std::unique_ptr<rio_file> file(folder.open_read_write(name.c_str()));
            // The flag is added with |=, so what the attributes or the allocation map gave stays
            // in place.
            info.flags |= opened(file.get()) ? 0 : kFlagUnopenable;
            // The trial handle is closed before the read-only bit returns.
            file.reset();
            if (readOnly) {
                folder.set_entry_value(name.c_str(), attributes);
                // A file system that keeps no read-only bit has none to put back
                (void)folder.take_error();
            }
        }
    } else {
        info.kind = kKindSpecial;
    }

    info.allocated = allocated > 0 ? static_cast<uint64_t>(allocated) : 0;
    info.estimate = info.allocated;
    // With 4096 bytes allocated and 1000000 bytes of data, a sparse file is estimated at 1000000,
    // since its holes may need real room at the destination. A file that is not sparse gets the
    // same only when count_allocation_flag is true; otherwise the estimate stays at 4096.
    if (count_allocation_flag() || (info.flags & kFlagSparse) != 0) {
        info.estimate = std::max(info.allocated, dataSize);
    }
    return true;
}

void SimpleMoverList::add_object(const UString& sourceFolder, const UString& sourceName,
                                 const UString& destinationFolder, const UString& destinationName) {
    ObjectInfo info;
    // This kind stands when the folder or the entry cannot be opened, since read_entry then leaves
    // info alone.
    info.kind = kKindRegular;
    int32_t status = kEntryCollected;
    std::unique_ptr<rio_dir> folder(source_->open_directory(sourceFolder));
    if (!opened(folder.get()) || !read_entry(*folder, sourceName, info)) {
        // An unreadable entry is still catalogued, so that it counts among the entries and shows
        // up as not moved; it adds nothing to total_bytes_.
        status = kEntryUnreadable;
    } else {
        total_bytes_ += info.allocated;
        info.flags |= kFlagCollected;
    }
    catalogue_.add_entry(sourceFolder, sourceName, destinationFolder, destinationName, info,
                         status);
}

// Returns the object under way, or makes one for the next catalogue item that yields one. The same
// object comes back on each call until finish_move_object drops it. The list keeps ownership, so a
// caller must not delete the pointer or use it after that.
MoverObjectBase* SimpleMoverList::next_move_object() {
    for (;;) {
        if (current_move_ != nullptr) {
            current_move_state_ = current_move_->state();
            return current_move_.get();
        }
        current_ = catalogue_.next_item();
        if (current_ == nullptr) {
            more_ = false;
            // All moved needs both conditions: no entry counted as settled, and as many results as
            // entries.
            state_code_ = settled_count() == 0 && result_count() == entry_count() ? kListAllMoved
                                                                                  : kListSomeLeft;
            return nullptr;
        }
        CatalogueItem& item = *current_->item;
        current_move_.reset(make_move_object(item));
        if (current_move_ == nullptr) {
            // The state is set before release_current, which writes it back to the catalogue; the
            // loop then tries the next item.
            item.set_state(kEntryNoMoveObject);
            release_current();
            continue;
        }
        // Set before the object is handed out, because the caller's first step may already read
        // the source's security data.
        current_move_->set_copy_security(copy_security_flag());
        // The loop goes round once more and returns the new object through the branch at its top,
        // which also records its state.
        item.set_state(kEntryHandedOut);
    }
}

// Runs after each step, not just the last. A final state is translated into the item's state and
// the object is released; otherwise the object stays for the next call. When next_move_object
// found nothing left, this returns early and leaves its end-of-list result untouched.
void SimpleMoverList::finish_move_object() {
    if (current_move_ == nullptr || current_ == nullptr) {
        return;
    }
    // Stays true even when the last item has just ended; the end of the list is noticed by the
    // following next_move_object.
    more_ = true;
    state_code_ = kListReady;
    current_bytes_ = current_move_->done_size();
    CatalogueItem& item = *current_->item;
    const int32_t state = current_move_->state();
    bool ended = true;
    switch (state) {
        case kMoveDone:
            (void)item.mark_done();
            break;
        case kMoveOutOfSpace:
            // Lack of room concerns the entries still to come as well, so the list's own state
            // changes along with the item's.
            state_code_ = kListOutOfSpace;
            item.set_state(kEntryOutOfSpace);
            break;
        case kMoveNoDestinationEntry:
            (void)item.mark_finish_failed();
            break;
        case kMoveSourceFailed:
        case kMoveNoSourceDirectory:
            item.set_state(kEntryUnreadable);
            break;
        case kMoveDestinationFailed:
        case kMoveNoDestinationDirectory:
            item.set_state(kEntryUnwritable);
            break;
        case 26:
        case 27:
        case 28:
        case 29:
            item.set_state(kEntryNotSupported);
            break;
        // Reordering starts only once the source has been emptied, so the data is at the
        // destination but not in order. The item therefore gets a state of its own rather than the
        // unwritable one.
        case kMoveReorderFailed:
            item.set_state(kEntryNotFinished);
            break;
        default:
            // The object is kept although the destination is full: the next step tries again, and
            // a MoverFile may then switch to the chunked move or give up.
            if (state == kMoveDestinationFull) {
                state_code_ = kListDestinationFull;
            }
            ended = false;
            catalogue_.write_back_state();
            current_bytes_ = current_move_->done_size();
            break;
    }
    // Here the bytes of the ended object pass to the finished total, before release_current
    // destroys the object.
    if (ended) {
        finished_bytes_ += current_bytes_;
        current_bytes_ = 0;
        release_current();
    }
}

void SimpleMoverList::release_current() {
    if (current_ != nullptr) {
        // The item's state must be final by now, since current_ is the access to the item and is
        // dropped next. current_ can be set without a mover, when none could be made.
        catalogue_.write_back_state();
    }
    current_.reset();
    current_move_.reset();
}

// The lists over the option bytes.

SimpleMoverListCheckFlags::SimpleMoverListCheckFlags(Mounter* source, Mounter* destination,
                                                     const uint8_t* options)
    : SimpleMoverList(source, destination), options_(options) {}

// The byte is read at each call through a borrowed pointer, so a change applies from the next
// object handed out, and the option array must outlive the list.
bool SimpleMoverListCheckFlags::copy_security_flag() {
    return options_[kOptionCopySecurity] != 0;
}

bool SimpleMoverListCheckFlags::count_allocation_flag() {
    return options_[kOptionCountAllocation] != 0;
}

// update_link_totals has to run before the sums that depend on link groups are read, as entries
// may have been added since the last call; the functions below keep the same order.
uint64_t SimpleMoverListWithHardLink::allocated_bytes() {
    catalogue().update_link_totals();
    return catalogue().allocated_sum(kSumNotLinked) + catalogue().allocated_sum(kSumLinkGroups);
}

uint64_t SimpleMoverListWithHardLink::estimate_bytes() {
    catalogue().update_link_totals();
    return catalogue().estimate_sum(kSumNotLinked) + catalogue().estimate_sum(kSumLinkGroups);
}

// Covers what allocated_bytes leaves out: linked files without an identity and groups that are not
// complete.
uint64_t SimpleMoverListWithHardLink::shared_allocated_bytes() {
    catalogue().update_link_totals();
    return catalogue().allocated_sum(kSumLinksWithoutId) +
           catalogue().allocated_sum(kSumIncompleteGroups);
}

uint64_t SimpleMoverListWithHardLink::shared_estimate_bytes() {
    catalogue().update_link_totals();
    return catalogue().estimate_sum(kSumLinksWithoutId) +
           catalogue().estimate_sum(kSumIncompleteGroups);
}

// The first name of a file is moved as data and its destination path remembered under the file's
// identity; each later name becomes a hard link to that path. If "big" and "big2" share identity
// 12 with a link count of 2, "big" gets a normal move object and "big2" one that links to "big".
MoverObjectBase* SimpleMoverListWithHardLink::make_move_object(const CatalogueItem& item) {
    const auto first = first_names_.find(item.info.identity);
    // Identity 0 means that none is known; without this test unrelated files could be linked
    // together.
    if (item.info.identity != 0 && first != first_names_.end()) {
        return create_hard_link_move_object(source_, destination_, item.source_directory,
                                            item.source_name, item.destination_directory,
                                            item.destination_name, first->second);
    }
    MoverObjectBase* mover =
        create_move_object(source_, destination_, item.source_directory, item.source_name,
                           item.destination_directory, item.destination_name);
    // Only the low 16 bits hold the count, as in MoverFile::start. Directories never get in here,
    // because read_entry sets their count to 1. When no object could be made nothing is
    // remembered, so the next name is treated as the first.
    if (mover != nullptr && (item.info.link_count & 0xFFFF) != 1 && item.info.identity != 0) {
        first_names_.emplace(item.info.identity,
                             item.destination_directory + item.destination_name);
    }
    return mover;
}

// Every name counts in full, as each one gets its own copy; this sum is read without updating the
// link totals.
uint64_t SimpleMoverListWithoutHardLink::allocated_bytes() {
    return catalogue().allocated_sum(kSumAll);
}

uint64_t SimpleMoverListWithoutHardLink::estimate_bytes() {
    return catalogue().estimate_sum(kSumAll);
}

// What remains after unlinked files and link groups are taken off: with 100 in all, 60 not linked
// and 10 in groups, the answer is 30. All three sums must come from the same state of the
// catalogue, or the unsigned subtraction could wrap.
uint64_t SimpleMoverListWithoutHardLink::shared_allocated_bytes() {
    catalogue().update_link_totals();
    return catalogue().allocated_sum(kSumAll) - catalogue().allocated_sum(kSumNotLinked) -
           catalogue().allocated_sum(kSumLinkGroups);
}

uint64_t SimpleMoverListWithoutHardLink::shared_estimate_bytes() {
    catalogue().update_link_totals();
    return catalogue().estimate_sum(kSumAll) - catalogue().estimate_sum(kSumNotLinked) -
           catalogue().estimate_sum(kSumLinkGroups);
}

// Identity and link count are not looked at: a second name of a file becomes an independent copy.
MoverObjectBase* SimpleMoverListWithoutHardLink::make_move_object(const CatalogueItem& item) {
    return create_move_object(source_, destination_, item.source_directory, item.source_name,
                              item.destination_directory, item.destination_name);
}

// The operation side.

MoverListImpl::MoverListImpl(Mounter* source, Mounter* destination)
    : source_(source), destination_(destination) {}

MoverListImpl::~MoverListImpl() = default;

// An object list that already exists keeps the mounters it was built with; the new ones take
// effect when prepare builds the next list.
void MoverListImpl::set_roots(Mounter* source, Mounter* destination) {
    source_ = source;
    destination_ = destination;
}

void MoverListImpl::create_object_list() {
    // The old list goes first, so that a mover it still holds has finished its clean-up before the
    // new list is created.
    object_list_.reset();
    if (options_[kOptionKeepHardLinks] != 0) {
        object_list_ =
            std::make_unique<SimpleMoverListWithHardLink>(source_, destination_, options_);
    } else {
        object_list_ =
            std::make_unique<SimpleMoverListWithoutHardLink>(source_, destination_, options_);
    }
}

// Checks the target folder component by component and rebuilds it with the destination's separator
// after each one, so "a/b" becomes "a\b\" where both characters separate and the backslash is the
// one added. An empty target is valid and means the root. After a false return the folder may hold
// a partial path and must not be used.
bool MoverListImpl::checked_target_folder(UString& folder) {
    folder.clear();
    if (target_folder_.empty()) {
        return true;
    }
    rio_dir* root = destination_->open_root();
    if (root == nullptr) {
        return false;
    }
    const auto separates = [root](char16_t c) { return root->is_separator(c); };
    // A leading separator is refused; the target is given relative to the root.
    if (separates(target_folder_.front())) {
        return false;
    }
    size_t at = 0;
    while (at < target_folder_.size()) {
        const auto end = std::find_if(target_folder_.begin() + static_cast<ptrdiff_t>(at),
                                      target_folder_.end(), separates);
        const size_t stop = static_cast<size_t>(end - target_folder_.begin());
        const UString component = target_folder_.substr(at, stop - at);
        if (!destination_->is_plain_name(component)) {
            return false;
        }
        folder += component;
        destination_->add_separator(folder);
        // Steps over the separator. After the last component this lands at or past the end, so the
        // loop stops with or without a trailing separator.
        at = stop + 1;
    }
    return true;
}

// Rewrites a source folder for the destination: from a source using "/" to a destination using
// "\", "x/y/" becomes "x\y\". Without a source root only the mounter's main separator is replaced.
UString MoverListImpl::destination_form(const UString& sourceFolder) {
    rio_dir* root = source_->open_root();
    const char16_t separator = destination_->separator();
    UString out = sourceFolder;
    for (char16_t& c : out) {
        if (c == source_->separator() || (root != nullptr && root->is_separator(c))) {
            c = separator;
        }
    }
    return out;
}

// Builds a fresh object list from the chosen paths. The target is checked before anything is
// collected, so a bad target leaves the new list empty.
bool MoverListImpl::prepare() {
    switch (state_) {
        case kListNew:
        case kListValidationFailed:
        case 10:
        case 11:
        case 12:
        case 13:
            break;
        default:
            // The state set here is itself one that prepare accepts, so a later call can succeed.
            state_ = kListValidationFailed;
            return false;
    }
    create_object_list();
    UString target;
    if (!checked_target_folder(target)) {
        state_ = kListValidationFailed;
        return false;
    }
    // The checked form ends in a separator unless it is empty, so names can be appended to it
    // directly.
    target_folder_ = target;
    exclusions_.push_back(u"_RESTORE");
    exclusions_.push_back(u"System Volume Information");
    // Collected paths carry a trailing separator and is_excluded compares whole strings, so the
    // exclusions need one too. Sorting must come after this, because the added character can
    // change the order.
    for (UString& exclusion : exclusions_) {
        source_->add_separator(exclusion);
    }
    std::sort(exclusions_.begin(), exclusions_.end());

    if (moves_whole_volume()) {
        collect_volume_root();
    } else {
        // Taken by value, since a separator is appended to the path below while paths_ is being
        // walked.
        for (UString path : paths_) {
            if (path.empty() || path == u"\\" || path == u"/") {
                collect_volume_root();
                continue;
            }
            // A chosen path that no longer exists is passed over; it leaves no entry in the list
            // and does not fail the preparation.
            if (!source_->exists(path)) {
                continue;
            }
            source_->add_separator(path);
            UString folder;
            UString name;
            source_->split_path(path, folder, name);
            // The path's parent folders are recreated below the target: with target "a\" and
            // source folder "x/", the entry goes to "a\x\".
            collect_path(path, target_folder_ + destination_form(folder));
        }
    }
    // The lists serve one preparation only, so paths and extra exclusions must be given again
    // before the next one. Keeping the exclusions would also add the two fixed names a second
    // time.
    paths_.clear();
    exclusions_.clear();
    return true;
}

void MoverListImpl::collect_volume_root() {
    std::unique_ptr<rio_dir> root(source_->open_directory(UString()));
    if (!opened(root.get())) {
        return;
    }
    // The names are gathered first, so no iterator is open on the root while collect_path opens
    // files and may change attributes there.
    std::vector<UString> names;
    for (std::unique_ptr<i_dir::iterator> entry(root->list()); opened(entry.get()); entry->next()) {
        names.emplace_back(entry->name());
    }
    for (UString& name : names) {
        source_->add_separator(name);
        // Each top-level name passes through collect_path and so meets the exclusions; the root
        // itself gets no entry.
        collect_path(name, target_folder_);
    }
}

// The binary search needs the sorted list that prepare makes, and only an exact match counts. What
// lies inside an excluded directory is left out because collect_path never enters it.
bool MoverListImpl::is_excluded(const UString& path) const {
    const auto found = std::lower_bound(exclusions_.begin(), exclusions_.end(), path);
    return found != exclusions_.end() && *found == path;
}

// Adds one path and, for a directory, everything below it. Both arguments are expected to end in a
// separator, except that the destination folder is empty for the root.
void MoverListImpl::collect_path(const UString& path, const UString& destinationFolder) {
    if (is_excluded(path) || !source_->exists(path)) {
        return;
    }
    std::unique_ptr<i_dir::iterator> entry(source_->entry(path));
    if (!opened(entry.get())) {
        return;
    }
    const uint32_t type = entry->type();
    // A property the file system does not keep reads as its "none" value; the entry is cleared for
    // the next read
    (void)entry->take_error();
    const uint32_t attributes = entry->attributes();
    // A property the file system does not keep reads as its "none" value; the entry is cleared for
    // the next read
    (void)entry->take_error();
    entry.reset();
    UString folder;
    UString name;
    source_->split_path(path, folder, name);
    const bool reparse = attributes != kNoAttributes && (attributes & kAttributeReparsePoint) != 0;
    // The same split as in read_entry: a reparse point is entered as a single object and not
    // descended into, so a link back to a parent cannot make the walk endless.
    if (type < file_type_directory || reparse) {
        add_object(folder, name, destinationFolder, name);
        return;
    }
    UString childDestination = destinationFolder + name;
    destination_->add_separator(childDestination);
    std::unique_ptr<rio_dir> directory(source_->open_directory(path));
    if (!opened(directory.get())) {
        return;
    }
    std::vector<UString> names;
    for (std::unique_ptr<i_dir::iterator> child(directory->list()); opened(child.get());
         child->next()) {
        names.emplace_back(child->name());
    }
    // Closed before the recursion, so a deep tree does not keep a directory open for each level.
    directory.reset();
    for (const UString& child : names) {
        UString childPath = path + child;
        source_->add_separator(childPath);
        collect_path(childPath, childDestination);
    }
    // The directory comes after its contents, as a source directory can be removed only once it is
    // empty.
    add_object(folder, name, destinationFolder, name);
}

void MoverListImpl::add_object(const UString& sourceFolder, const UString& sourceName,
                               const UString& destinationFolder, const UString& destinationName) {
    object_list_->add_object(sourceFolder, sourceName, destinationFolder, destinationName);
}

// Does one step of one object and returns whether to call again. An object may need many calls,
// and the call that finds the list exhausted returns false.
bool MoverListImpl::step() {
    switch (state_) {
        case kListReady:
        case kListDestinationFull:
        case 10:
        case 11:
            break;
        default:
            return false;
    }
    if (object_list_ == nullptr) {
        return false;
    }
    SimpleMoverList& list = *object_list_;
    MoverObjectBase* mover = list.next_move_object();
    // An object whose state is already kMoveDone or beyond is not stepped again;
    // finish_move_object below just records its result.
    if (mover != nullptr && mover->state() < kMoveDone) {
        try {
            (void)mover->step();
        } catch (...) {
            // The object's state is recorded before the exception goes on, so the list and state_
            // stay in agreement and the caller can still read how far the move got.
            list.finish_move_object();
            state_ = list.state_code();
            throw;
        }
    }
    // Also called without a mover, where it returns at once and leaves the code that
    // next_move_object set for the end of the list.
    list.finish_move_object();
    state_ = list.state_code();
    return list.more();
}

// In units of 512 bytes, rounded down, so 1000 bytes give 1; without a list it is 0. The figure
// comes from the list variant's allocated_bytes and so depends on how that variant counts hard
// links.
uint64_t MoverListImpl::total_size() {
    return object_list_ == nullptr ? 0 : object_list_->allocated_bytes() / 512;
}

// Uses the same unit as total_size, and must keep doing so for the two to be compared as progress.
uint64_t MoverListImpl::done_size() {
    return object_list_ == nullptr ? 0 : object_list_->done_bytes() / 512;
}

}  // namespace dirizu_zudivezed
