#include "processor/storage/file_identifier.h"

#include <utility>

#include "common/file/file_errors.h"
#include "processor/trace/catalog_messages.h"
#include "processor/trace/trace.h"

namespace Processor {

// The implementation behind a handle: the kind, an owned directory object and the name or the
// identifier. The read-write form keeps its directory as a rio_dir.
class FileIdentifierI {
public:
    FileIdentifierI(i_dir* dir, rio_dir* rwDir, const String& name)
        : dir_(dir), rwDir_(rwDir), byName_(true), name_(name) {}
    FileIdentifierI(i_dir* dir, rio_dir* rwDir, file_identifier* id)
        : dir_(dir), rwDir_(rwDir), byName_(false), id_(id) {}
    FileIdentifierI(const FileIdentifierI&) = delete;
    FileIdentifierI& operator=(const FileIdentifierI&) = delete;
    ~FileIdentifierI() {
        delete id_;
        delete dir_;
    }

    // Builds the implementation from one of the handle's constructors. The directory is opened
    // again with "." so the handle does not depend on the caller's object.
    static std::unique_ptr<FileIdentifierI> ByName(ri_dir& dir, rio_dir* rw, const String& name) {
        auto [own, ownRw] = Reopen(dir, rw);
        return std::make_unique<FileIdentifierI>(own, ownRw, name);
    }
    static std::unique_ptr<FileIdentifierI> ById(ri_dir& dir, rio_dir* rw,
                                                 const file_identifier& id) {
        auto [own, ownRw] = Reopen(dir, rw);
        return std::make_unique<FileIdentifierI>(own, ownRw, id.clone());
    }
    static std::unique_ptr<FileIdentifierI> FromIterator(ri_dir& dir, rio_dir* rw,
                                                         i_dir::iterator& at) {
        auto [own, ownRw] = Reopen(dir, rw);
        if (file_identifier* id = at.identifier(); id != nullptr) {
            return std::make_unique<FileIdentifierI>(own, ownRw, id);
        }
        return std::make_unique<FileIdentifierI>(own, ownRw, String(at.name()));
    }

    i_dir* directory() const { return dir_; }
    rio_dir* rw_directory() const { return rwDir_; }

    i_dir::iterator* find() const {
        if (dir_ == nullptr) {
            return nullptr;
        }
        if (byName_) {
            String name(name_);
            return dir_->find(name.GetTerminatedBuffer());
        }
        return dir_->find_by_id(id_);
    }

    String name() const {
        if (byName_) {
            return name_;
        }
        std::unique_ptr<i_dir::iterator> at(find());
        if (at == nullptr) {
            return String();
        }
        return String(at->name());
    }

    i_file* open_read() const {
        if (dir_ == nullptr) {
            return nullptr;
        }
        if (byName_) {
            String name(name_);
            return dir_->open_file(name.GetTerminatedBuffer(), false);
        }
        return dir_->open_file_by_id(id_, false);
    }

    o_file* open_write() const {
        if (rwDir_ == nullptr) {
            return nullptr;
        }
        if (byName_) {
            String name(name_);
            return rwDir_->open_for_write(name.GetTerminatedBuffer(), false);
        }
        return rwDir_->open_for_write_by_id(id_, false);
    }

    o_file* create() const {
        if (rwDir_ == nullptr || !byName_) {
            return nullptr;
        }
        String name(name_);
        return rwDir_->create_read_write(name.GetTerminatedBuffer(), 0, nullptr);
    }

    std::unique_ptr<FileIdentifierI> clone() const {
        if (dir_ == nullptr) {
            return byName_ ? std::make_unique<FileIdentifierI>(nullptr, nullptr, name_)
                           : std::make_unique<FileIdentifierI>(
                                 nullptr, nullptr, id_ != nullptr ? id_->clone() : nullptr);
        }
        ri_dir* base =
            rwDir_ != nullptr ? static_cast<ri_dir*>(rwDir_) : dynamic_cast<ri_dir*>(dir_);
        if (base == nullptr) {
            return nullptr;
        }
        if (byName_) {
            return ByName(*base, rwDir_, name_);
        }
        auto [own, ownRw] = Reopen(*base, rwDir_);
        return std::make_unique<FileIdentifierI>(own, ownRw,
                                                 id_ != nullptr ? id_->clone() : nullptr);
    }

private:
    // A new object for the directory: the read-write view when the handle is read-write.
    static std::pair<i_dir*, rio_dir*> Reopen(ri_dir& dir, rio_dir* rw) {
        if (rw != nullptr) {
            rio_dir* own = rw->open_dir(u".");
            return {own, own};
        }
        return {dir.open_dir(u"."), nullptr};
    }

    i_dir* dir_;
    rio_dir* rwDir_;  // the same object as dir_ for the read-write form, else null
    bool byName_;
    String name_;
    file_identifier* id_ = nullptr;
};

FileIdentifier::FileIdentifier() noexcept = default;

FileIdentifier::FileIdentifier(rio_dir& dir, const String& name)
    : impl_(FileIdentifierI::ByName(dir, &dir, name)) {}
FileIdentifier::FileIdentifier(rio_dir& dir, i_dir::iterator& at)
    : impl_(FileIdentifierI::FromIterator(dir, &dir, at)) {}
FileIdentifier::FileIdentifier(rio_dir& dir, const file_identifier& id)
    : impl_(FileIdentifierI::ById(dir, &dir, id)) {}
FileIdentifier::FileIdentifier(ri_dir& dir, const String& name)
    : impl_(FileIdentifierI::ByName(dir, nullptr, name)) {}
FileIdentifier::FileIdentifier(ri_dir& dir, i_dir::iterator& at)
    : impl_(FileIdentifierI::FromIterator(dir, nullptr, at)) {}
FileIdentifier::FileIdentifier(ri_dir& dir, const file_identifier& id)
    : impl_(FileIdentifierI::ById(dir, nullptr, id)) {}

FileIdentifier::FileIdentifier(const FileIdentifier& other)
    : impl_(other.impl_ != nullptr ? other.impl_->clone() : nullptr) {}

FileIdentifier& FileIdentifier::operator=(const FileIdentifier& other) {
    if (this != &other) {
        impl_ = other.impl_ != nullptr ? other.impl_->clone() : nullptr;
    }
    return *this;
}

FileIdentifier::FileIdentifier(FileIdentifier&& other) noexcept = default;
FileIdentifier& FileIdentifier::operator=(FileIdentifier&& other) noexcept = default;
FileIdentifier::~FileIdentifier() = default;

i_dir* FileIdentifier::directory() const {
    return impl_ ? impl_->directory() : nullptr;
}
rio_dir* FileIdentifier::rw_directory() const {
    return impl_ ? impl_->rw_directory() : nullptr;
}
i_dir::iterator* FileIdentifier::find() const {
    return impl_ ? impl_->find() : nullptr;
}
String FileIdentifier::name() const {
    return impl_ ? impl_->name() : String();
}
i_file* FileIdentifier::open_read() const {
    return impl_ ? impl_->open_read() : nullptr;
}
o_file* FileIdentifier::open_write() const {
    return impl_ ? impl_->open_write() : nullptr;
}
o_file* FileIdentifier::create() const {
    return impl_ ? impl_->create() : nullptr;
}

bool make_dir_traced(rio_dir& dir, const char16_t* name, uint32_t permissions) {
    dir.clear_error();
    dir.make_dir(name, permissions);
    const Common::Error error = dir.last_error();
    if (error.GetCode() == 0 || error.GetCode() == file_error::exists) {
        return true;
    }
    const Variant arguments[] = {Variant(name), Variant(dir.path()), Variant(error)};
    Trace(3, 1, 103, String(catalog_message(kMsgCreateDirFailed)), arguments, 3);
    return false;
}

}  // namespace Processor
