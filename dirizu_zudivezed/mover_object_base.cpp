// The part every move object shares: the start step, the attribute snapshot and its
// application to the destination entry.
#include <utility>

#include "dirizu_zudivezed/control_requests.h"
#include "dirizu_zudivezed/mover.h"

namespace dirizu_zudivezed {

namespace {

// States that end a move for good.
[[nodiscard]] bool is_final_failure(int32_t state) {
    return state == kMoveOutOfSpace || state >= kMoveNoDestinationEntry;
}

}  // namespace

MoverObjectBase::MoverObjectBase(Mounter* source, Mounter* destination, UString sourceDirectory,
                                 UString sourceName, UString destinationDirectory,
                                 UString destinationName)
    : source_(source),
      destination_(destination),
      source_directory_(std::move(sourceDirectory)),
      source_name_(std::move(sourceName)),
      destination_directory_(std::move(destinationDirectory)),
      destination_name_(std::move(destinationName)) {}

MoverObjectBase::~MoverObjectBase() = default;

bool MoverObjectBase::prepare() {
    set_state(kMoveReady);
    return true;
}

void MoverObjectBase::set_state(int32_t state) {
    state_ = state;
    state_changed_ = true;
    if (is_final_failure(state) && !source_removed_) {
        restore_source_attributes();
    }
}

const UString& MoverObjectBase::source_directory_path() {
    const char16_t sep = source_->separator();
    if (source_directory_.empty() || source_directory_.back() != sep) {
        source_directory_.push_back(sep);
    }
    return source_directory_;
}

const UString& MoverObjectBase::destination_directory_path() {
    const char16_t sep = destination_->separator();
    if (destination_directory_.empty() || destination_directory_.back() != sep) {
        destination_directory_.push_back(sep);
    }
    return destination_directory_;
}

bool MoverObjectBase::begin_step() {
    state_changed_ = false;
    const bool result = MoverObjectBase::step();
    return result && !state_changed_;
}

bool MoverObjectBase::step() {
    if (state_ == kMoveNew) {
        return start();
    }
    if (state_ == kMoveDataMoved) {
        return finish();
    }
    return true;
}

bool MoverObjectBase::open_both_directories(std::unique_ptr<rio_dir>& from,
                                            std::unique_ptr<rio_dir>& to) {
    from.reset(source_->open_directory(source_directory_path()));
    if (!opened(from.get())) {
        set_state(kMoveNoSourceDirectory);
        return false;
    }
    to.reset(destination_->open_directory(destination_directory_path()));
    if (!opened(to.get())) {
        set_state(kMoveNoDestinationDirectory);
        return false;
    }
    return true;
}

bool MoverObjectBase::start() {
    // A name is appended to a path as it is: one holding a separator, "." or ".." would name
    // another entry than the one listed, on either side.
    if (!source_->is_plain_name(source_name_) || !destination_->is_plain_name(destination_name_)) {
        set_state(kMoveDestinationFailed);
        return false;
    }
    std::unique_ptr<rio_dir> directory(source_->open_directory(source_directory_path()));
    if (!opened(directory.get())) {
        set_state(kMoveNoSourceDirectory);
        return false;
    }
    std::unique_ptr<i_dir::iterator> entry(directory->find(source_name_.c_str()));
    if (!opened(entry.get())) {
        set_state(kMoveSourceFailed);
        return false;
    }
    read_from_source(*directory, *entry);
    std::unique_ptr<rio_dir> target(destination_->create_directories(destination_directory_path()));
    if (!opened(target.get())) {
        set_state(kMoveNoDestinationDirectory);
        return false;
    }
    set_state(kMoveReady);
    return true;
}

bool MoverObjectBase::finish() {
    if (apply_attributes(false)) {
        set_state(kMoveDone);
    }
    return false;
}

void MoverObjectBase::read_from_source(rio_dir& sourceDirectory, i_dir::iterator& entry) {
    attributes_.last_write_time = static_cast<uint64_t>(entry.modification_time());
    attributes_.creation_time = static_cast<uint64_t>(entry.creation_time());
    attributes_.last_access_time = static_cast<uint64_t>(entry.access_time());
    attributes_.attributes = entry.attributes();
    attributes_.mode = entry.mode();
    // A property the file system does not keep reads as its "none" value; the entry is cleared for
    // the next read
    (void)entry.take_error();
    if (attributes_.copy_security) {
        GetSecurityRequest request;
        entry.control(&request);
        // An entry without security data answers no block, which the check below reads
        (void)entry.take_error();
        auto* block = reinterpret_cast<uint8_t*>(request.data);
        // Without a block, or with an empty one, the entry has no security data.
        if (block != nullptr && request.length != 0) {
            attributes_.security.reset(block);
            attributes_.security_length = request.length;
        } else {
            delete[] block;
        }
    }
    if (attributes_.attributes != kNoAttributes &&
        (attributes_.attributes & kAttributeReadOnly) != 0) {
        sourceDirectory.set_entry_value(source_name_.c_str(),
                                        attributes_.attributes & ~kAttributeReadOnly);
        source_attributes_changed_ = sourceDirectory.take_error().GetCode() == 0;
    }
}

void MoverObjectBase::restore_source_attributes() {
    if (!source_attributes_changed_) {
        return;
    }
    source_attributes_changed_ = false;
    std::unique_ptr<rio_dir> directory(source_->open_directory(source_directory_path()));
    if (opened(directory.get())) {
        directory->set_entry_value(source_name_.c_str(), attributes_.attributes);
        // Attributes go over where the destination keeps them; one it refuses stays as the
        // destination has it
        (void)directory->take_error();
    }
}

bool MoverObjectBase::apply_attributes(bool storageFlags) {
    std::unique_ptr<rio_dir> directory(destination_->open_directory(destination_directory_path()));
    std::unique_ptr<i_dir::iterator> entry;
    if (opened(directory.get())) {
        entry.reset(directory->find(destination_name_.c_str()));
    }
    if (!opened(entry.get())) {
        set_state(kMoveNoDestinationEntry);
        return false;
    }
    if (storageFlags) {
        apply_storage_flags(*directory, *entry);
    } else {
        apply_final(*directory, *entry);
    }
    return true;
}

void MoverObjectBase::apply_storage_flags(rio_dir& destinationDirectory, i_dir::iterator& entry) {
    const uint32_t bits = attributes_.attributes;
    if (bits == kNoAttributes || (bits & (kAttributeEncrypted | kAttributeCompressed)) == 0) {
        return;
    }
    const char16_t* name = destination_name_.c_str();
    if ((bits & kAttributeEncrypted) != 0) {
        SetEncryptionRequest request;
        request.name = name;
        destinationDirectory.control(&request);
        // Attributes go over where the destination keeps them; one it refuses stays as the
        // destination has it
        (void)destinationDirectory.take_error();
    }
    if ((bits & kAttributeCompressed) != 0) {
        SetCompressionRequest request;
        if (entry.type() < file_type_directory) {
            std::unique_ptr<rio_file> file(destinationDirectory.open_read_write_at(&entry));
            if (file != nullptr) {
                file->control(&request);
            }
        } else {
            std::unique_ptr<rio_dir> directory(destinationDirectory.open_dir_at(&entry));
            if (directory != nullptr) {
                directory->control(&request);
            }
        }
        // Attributes go over where the destination keeps them; one it refuses stays as the
        // destination has it
        (void)entry.take_error();
    }
    destinationDirectory.set_entry_value(name, bits);
    // Attributes go over where the destination keeps them; one it refuses stays as the destination
    // has it
    (void)destinationDirectory.take_error();
}

void MoverObjectBase::apply_final(rio_dir& destinationDirectory, i_dir::iterator& entry) {
    const char16_t* name = destination_name_.c_str();
    SetFileTimesRequest times;
    times.time_a = static_cast<int64_t>(attributes_.last_write_time);
    times.time_b = static_cast<int64_t>(attributes_.creation_time);
    times.time_c = static_cast<int64_t>(attributes_.last_access_time);
    // Directories get no times: moving their entries changes them again anyway.
    if (entry.type() < file_type_directory) {
        std::unique_ptr<rio_file> file(destinationDirectory.open_read_write_at(&entry));
        if (opened(file.get())) {
            file->control(&times);
        }
    }
    // Attributes go over where the destination keeps them; one it refuses stays as the destination
    // has it
    (void)entry.take_error();
    // Attributes go over where the destination keeps them; one it refuses stays as the destination
    // has it
    (void)destinationDirectory.take_error();
    if (attributes_.attributes != kNoAttributes) {
        destinationDirectory.set_entry_value(name, attributes_.attributes);
        // Attributes go over where the destination keeps them; one it refuses stays as the
        // destination has it
        (void)destinationDirectory.take_error();
    }
    if (attributes_.mode != kNoAttributes) {
        destinationDirectory.set_mode(name, attributes_.mode);
        // Attributes go over where the destination keeps them; one it refuses stays as the
        // destination has it
        (void)destinationDirectory.take_error();
    }
    if (attributes_.copy_security && attributes_.security != nullptr &&
        attributes_.security_length != 0) {
        SetSecurityRequest request;
        request.name = name;
        request.data = reinterpret_cast<uintptr_t>(attributes_.security.get());
        request.length = attributes_.security_length;
        destinationDirectory.control(&request);
        // Attributes go over where the destination keeps them; one it refuses stays as the
        // destination has it
        (void)destinationDirectory.take_error();
    }
}

}  // namespace dirizu_zudivezed
