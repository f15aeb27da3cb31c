#include "widgetlib/app/testing/fake_share_dir.h"

#include <utility>

#include "common/file/file_identifier.h"

namespace WidgetlibTesting {

namespace {

constexpr uint64_t kTag = 0x46414B4553484152;  // "FAKESHAR"

// The directory's own entry: its name, counted while it lives.
class Entry : public i_dir::iterator {
public:
    Entry(std::shared_ptr<ShareRecord> record, std::u16string name)
        : record_(std::move(record)), name_(std::move(name)), id_(name_.c_str()) {
        ++record_->live;
    }
    ~Entry() override { --record_->live; }
    void next() override { set_error(kTag, file_error::end_of_file); }
    [[nodiscard]] file_identifier* identifier() override { return &id_; }
    [[nodiscard]] const char16_t* name() override { return name_.c_str(); }
    [[nodiscard]] int64_t size() override { return 0; }
    [[nodiscard]] uint32_t type() override { return file_type_default_dir; }

private:
    std::shared_ptr<ShareRecord> record_;
    std::u16string name_;
    the_identifier id_;
};

}  // namespace

FakeShareDir::FakeShareDir(std::shared_ptr<ShareRecord> record, ShareSpec spec, bool isParent)
    : record_(std::move(record)), spec_(std::move(spec)), isParent_(isParent) {
    if (isParent_) {
        ++record_->live;
    }
}

FakeShareDir::~FakeShareDir() {
    if (isParent_) {
        --record_->live;
    }
}

i_dir::iterator* FakeShareDir::self_entry() {
    if (!(isParent_ ? spec_.parentHasEntry : spec_.hasEntry)) {
        set_error(kTag, file_error::open);
        return nullptr;
    }
    return new Entry(record_, isParent_ ? spec_.computer : spec_.share);
}

rio_dir* FakeShareDir::open_dir(const char16_t* name) {
    if (isParent_ || !spec_.hasParent || name == nullptr || std::u16string(name) != u"..") {
        set_error(kTag, file_error::open);
        return nullptr;
    }
    return new FakeShareDir(record_, spec_, true);
}

void FakeShareDir::control(void* request) {
    const auto* words = static_cast<const uint32_t*>(request);
    ShareRecord::Control seen;
    seen.tag = words != nullptr ? words[0] : 0;
    if (seen.tag == control_tag("SPWD")) {
        const auto* credentials = static_cast<const spwd_request*>(request);
        if (credentials->user != nullptr) {
            seen.user = credentials->user;
        }
        if (credentials->password != nullptr) {
            seen.password = credentials->password;
            seen.passwordAt = credentials->password;
            seen.passwordLength = seen.password.size();
        }
        record_->controls.push_back(seen);
        clear_error();
        return;
    }
    record_->controls.push_back(seen);
    rio_dir::control(request);
}

}  // namespace WidgetlibTesting
