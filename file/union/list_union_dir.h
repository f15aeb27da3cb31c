// list_union_dir: a directory whose content is the union of an ordered list of member
// directories. Reading asks the members in order and takes the first answer; a listing shows the
// entries of every member, one member after the other; new files and directories go to the first
// member; a file is removed from every member. A change that any member reports reaches the
// union's sink as a change of the union.
//
// One union, iterator or identifier is used by one thread at a time; only the sink is guarded,
// since members report changes from other threads.
#pragma once

#include <cstdint>

#include "common/file/dir.h"
#include "common/mutex.h"
#include "file/union/union_dir_list.h"

class list_union_dir;

// The sink a union installs in its members. Members may hold it longer than the union lives:
// once the union is gone (owner null), their reports are dropped.
class union_dir_notification : public i_dir::notification {
public:
    explicit union_dir_notification(list_union_dir* owner) noexcept : owner_(owner) {}

    void changed(i_dir& dir) override;
    // The owner's destructor: no more reports reach it.
    void detach() noexcept;

private:
    ~union_dir_notification() override = default;

    Common::Mutex lock_;
    list_union_dir* owner_;
};

class list_union_dir : public rio_dir {
public:
    // Takes a count on the list. `fileDefaults` serves create_file calls without attributes; it
    // is not copied and must outlive the union.
    list_union_dir(union_dir_list* members, const file_create_attributes* fileDefaults) noexcept;
    ~list_union_dir() override;
    list_union_dir(const list_union_dir&) = delete;
    list_union_dir& operator=(const list_union_dir&) = delete;

    [[nodiscard]] union_dir_list* members() const noexcept { return members_; }

    // The first member's answer, in list order.
    [[nodiscard]] ri_file* open_file(const char16_t* name, bool option = false) override;
    [[nodiscard]] ri_file* open_file_at(i_dir::iterator* at, bool option = false) override;
    [[nodiscard]] ri_file* open_file_by_id(const file_identifier* id, bool option = false) override;
    [[nodiscard]] ro_file* open_for_write(const char16_t* name, bool option = false) override;
    [[nodiscard]] ro_file* open_for_write_at(i_dir::iterator* at, bool option = false) override;
    [[nodiscard]] ro_file* open_for_write_by_id(const file_identifier* id,
                                                bool option = false) override;
    [[nodiscard]] rio_file* open_read_write(const char16_t* name, bool option = false) override;
    [[nodiscard]] rio_file* open_read_write_at(i_dir::iterator* at, bool option = false) override;
    [[nodiscard]] rio_file* open_read_write_by_id(const file_identifier* id,
                                                  bool option = false) override;
    // Only a sub-directory that can be listed counts. A result that is one of the members
    // themselves (".", a path back to this level) gives the union again.
    [[nodiscard]] rio_dir* open_dir(const char16_t* name) override;
    [[nodiscard]] rio_dir* open_dir_at(i_dir::iterator* at) override;
    [[nodiscard]] rio_dir* open_dir_by_id(const file_identifier* id) override;
    [[nodiscard]] rio_dir* open_path_dir(const char16_t** path) override;
    [[nodiscard]] i_dir* open_special_dir(uint32_t kind) override;
    [[nodiscard]] i_dir::iterator* find(const char16_t* name) override;
    [[nodiscard]] i_dir::iterator* find_by_id(const file_identifier* id) override;
    // The link's member resolves it: the answer is the directory that holds the target there.
    [[nodiscard]] entry_ref_result resolve_link(const file_identifier* id, bool again) override;
    [[nodiscard]] i_dir::iterator* self_entry() override;
    [[nodiscard]] const char16_t* path() override;

    // The entries of every member (list_union_dir_iter).
    [[nodiscard]] i_dir::iterator* list() override;
    // A new union over the same members, without sink or default attributes.
    [[nodiscard]] rio_dir* reopen() override;
    // 0 for a union over the same members, 1 when a member holds the other directory, else 2.
    [[nodiscard]] int relation(i_dir* other) override;
    // Identifiers of this union compare by member first, then by the member's own comparison.
    [[nodiscard]] int compare_ids(const file_identifier* a, const file_identifier* b) override;

    // The first member's; without members the interface's defaults.
    [[nodiscard]] uint32_t dir_type() override;
    [[nodiscard]] bool is_separator(char16_t c) override;
    [[nodiscard]] char16_t separator() override;
    [[nodiscard]] bool case_sensitive() override;
    void space(uint64_t& total, uint64_t& free, uint64_t& available) override;
    void volume_label(char16_t* buffer, uint32_t capacity) override;
    [[nodiscard]] bool location(dir_location* out) override;
    void control(void* request) override;
    void make_dir(const char16_t* name, uint32_t permissions) override;
    // Made in the first member; once it is there, the copies of the name in the other members
    // are removed, so that the new file is the one the union shows first and alone.
    [[nodiscard]] rio_file* create_read_write(const char16_t* name, uint32_t flags,
                                              const file_create_attributes* attributes) override;

    // Done in every member. remove_file succeeds when any member removed the name.
    void remove_file(const char16_t* name) override;
    void set_notification(notification* sink) override;
    void clear_notification() override;

    // The members in order until one succeeds.
    void rename(const char16_t* oldName, const char16_t* newName) override;
    void make_hard_link(const char16_t* newName, const char16_t* existingName) override;
    void make_symlink(const char16_t* newName, const char16_t* target) override;
    void remove_dir(const char16_t* name) override;
    void set_member_option(uint32_t a, uint32_t b) override;
    void set_entry_value(const char16_t* name, uint32_t value) override;

private:
    friend class union_dir_notification;

    // The sink's changed() with this union, under the lock.
    void notify_sink();
    void detach_sink();

    // Asks the members in order until `ask` gives a non-null result, each member's error
    // becoming the union's.
    template <class Result, class Ask>
    Result first_answer(uint64_t tag, Ask&& ask);
    // An iterator or identifier of a union goes straight to its member with the member's own
    // iterator or identifier; any other is offered to every member (first_answer).
    template <class Result, class Ask>
    Result at_iterator(uint64_t tag, i_dir::iterator* at, Ask&& ask);
    template <class Result, class Ask>
    Result by_identifier(uint64_t tag, const file_identifier* id, Ask&& ask);
    // The members in order until one leaves no error; the last one's error stays otherwise.
    template <class Do>
    void first_success(uint64_t tag, Do&& action);
    // The first member, or null with not_found recorded.
    [[nodiscard]] rio_dir* first_member(uint64_t tag);
    // Whether `dir` stands for this union's own level: it is one of the members, or a union
    // over the same members.
    [[nodiscard]] bool is_own_level(i_dir* dir);
    // Whether both unions have the same directories, pair by pair, in the same order.
    [[nodiscard]] bool same_members(list_union_dir& other);
    // A directory result that is this union's own level gives way to a new union.
    template <class Dir>
    [[nodiscard]] Dir* fold_back(Dir* result);
    // The name that every member is asked to remove: a path whose directory part leads back to
    // this level is cut to its last component. False when the directory part does not open
    // (the error is recorded).
    [[nodiscard]] bool removal_name(const char16_t* name, const char16_t*& out, UString& storage);
    // Every member but those that are the same directory as `keep` (may be null) removes the
    // name, each member's error dropped; true when one of them removed it.
    bool remove_from_members(const char16_t* name, rio_dir* keep);

    union_dir_list* members_;
    const file_create_attributes* defaultFileAttributes_;
    Common::Mutex lock_;  // guards sink_
    notification* sink_ = nullptr;
    union_dir_notification* relay_;
};
