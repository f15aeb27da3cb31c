// A directory that stands for a network share in the password-request tests: its own entry names
// the share, ".." opens its computer (a directory whose entry names the computer), and every
// control request it gets is recorded. Each of the three pieces a password request takes can be
// left out, and the objects handed out are counted, so that a test sees that all came back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/file/dir.h"

namespace WidgetlibTesting {

struct ShareRecord {
    // What the requests handed over.
    struct Control {
        uint32_t tag = 0;
        std::u16string user;
        std::u16string password;
        // Where the password text lay during the call, and its length.
        const char16_t* passwordAt = nullptr;
        size_t passwordLength = 0;
    };
    std::vector<Control> controls;
    // Entries and directories handed out and not yet deleted.
    int live = 0;
};

struct ShareSpec {
    std::u16string share = u"My Docs";
    std::u16string computer = u"Server1";
    bool hasEntry = true;
    bool hasParent = true;
    bool parentHasEntry = true;
};

class FakeShareDir : public rio_dir {
public:
    FakeShareDir(std::shared_ptr<ShareRecord> record, ShareSpec spec, bool isParent = false);
    ~FakeShareDir() override;

    ShareRecord& record() { return *record_; }

    [[nodiscard]] iterator* self_entry() override;
    [[nodiscard]] rio_dir* open_dir(const char16_t* name) override;
    void control(void* request) override;

    [[nodiscard]] ri_file* open_file(const char16_t*, bool) override { return nullptr; }
    [[nodiscard]] ri_file* open_file_at(iterator*, bool) override { return nullptr; }
    [[nodiscard]] ri_file* open_file_by_id(const file_identifier*, bool) override {
        return nullptr;
    }
    [[nodiscard]] rio_dir* open_dir_at(iterator*) override { return nullptr; }
    [[nodiscard]] rio_dir* open_dir_by_id(const file_identifier*) override { return nullptr; }
    [[nodiscard]] rio_dir* open_path_dir(const char16_t**) override { return nullptr; }
    [[nodiscard]] iterator* list() override { return nullptr; }
    [[nodiscard]] iterator* find(const char16_t*) override { return nullptr; }
    [[nodiscard]] iterator* find_by_id(const file_identifier*) override { return nullptr; }
    [[nodiscard]] int relation(i_dir*) override { return 2; }
    [[nodiscard]] int compare_ids(const file_identifier*, const file_identifier*) override {
        return 0;
    }
    [[nodiscard]] ro_file* open_for_write(const char16_t*, bool) override { return nullptr; }
    [[nodiscard]] ro_file* open_for_write_at(iterator*, bool) override { return nullptr; }
    [[nodiscard]] ro_file* open_for_write_by_id(const file_identifier*, bool) override {
        return nullptr;
    }
    [[nodiscard]] rio_file* open_read_write(const char16_t*, bool) override { return nullptr; }
    [[nodiscard]] rio_file* open_read_write_at(iterator*, bool) override { return nullptr; }
    [[nodiscard]] rio_file* open_read_write_by_id(const file_identifier*, bool) override {
        return nullptr;
    }
    [[nodiscard]] rio_file* create_read_write(const char16_t*, uint32_t,
                                              const file_create_attributes*) override {
        return nullptr;
    }
    void remove_file(const char16_t*) override {}
    void rename(const char16_t*, const char16_t*) override {}
    void make_dir(const char16_t*, uint32_t) override {}
    void remove_dir(const char16_t*) override {}

private:
    std::shared_ptr<ShareRecord> record_;
    ShareSpec spec_;
    bool isParent_;
};

}  // namespace WidgetlibTesting
