/*
 * Presents an ordered list of directories as one. A name goes to the members in turn until one
 * answers, an id or iterator the union made goes straight to its member, creation and volume
 * queries go to the first member, and remove_file goes to them all. Most calls take the member's
 * error over as the union's own, so the caller asks only the union. A directory result that leads
 * back to the union's own level is swapped for a new union on the same members. Change reports
 * travel from a member through one shared relay to the union's sink.
 */
#include "file/union/list_union_dir.h"

#include <new>

#include "file/union/list_union_dir_iter.h"

namespace {

// An operation passes its tag to set_error together with a file_error code, so the tags must stay
// distinct for an error to tell which operation raised it. The tag remains only when no member was
// asked or no member's error replaced it.
constexpr uint64_t kOpenFileTag = 0x8D17556200000001ull;
constexpr uint64_t kOpenFileAtTag = 0x8D17556200000002ull;
constexpr uint64_t kOpenFileByIdTag = 0x8D17556200000003ull;
constexpr uint64_t kOpenWriteTag = 0x8D17556200000004ull;
constexpr uint64_t kOpenWriteAtTag = 0x8D17556200000005ull;
constexpr uint64_t kOpenWriteByIdTag = 0x8D17556200000006ull;
constexpr uint64_t kOpenReadWriteTag = 0x8D17556200000007ull;
constexpr uint64_t kOpenReadWriteAtTag = 0x8D17556200000008ull;
constexpr uint64_t kOpenReadWriteByIdTag = 0x8D17556200000009ull;
constexpr uint64_t kOpenDirTag = 0x8D1755620000000Aull;
constexpr uint64_t kOpenDirAtTag = 0x8D1755620000000Bull;
constexpr uint64_t kOpenDirByIdTag = 0x8D1755620000000Cull;
constexpr uint64_t kOpenPathDirTag = 0x8D1755620000000Dull;
constexpr uint64_t kOpenSpecialTag = 0x8D1755620000000Eull;
constexpr uint64_t kFindTag = 0x8D1755620000000Full;
constexpr uint64_t kFindByIdTag = 0x8D17556200000010ull;
constexpr uint64_t kSelfEntryTag = 0x8D17556200000011ull;
constexpr uint64_t kPathTag = 0x8D17556200000012ull;
constexpr uint64_t kListTag = 0x8D17556200000013ull;
constexpr uint64_t kReopenTag = 0x8D17556200000014ull;
constexpr uint64_t kRelationTag = 0x8D17556200000015ull;
constexpr uint64_t kCompareTag = 0x8D17556200000016ull;
constexpr uint64_t kSpaceTag = 0x8D17556200000017ull;
constexpr uint64_t kLabelTag = 0x8D17556200000018ull;
constexpr uint64_t kLocationTag = 0x8D17556200000019ull;
constexpr uint64_t kControlTag = 0x8D1755620000001Aull;
constexpr uint64_t kMakeDirTag = 0x8D1755620000001Bull;
constexpr uint64_t kCreateTag = 0x8D1755620000001Cull;
constexpr uint64_t kRemoveTag = 0x8D1755620000001Dull;
constexpr uint64_t kRemoveNameTag = 0x8D1755620000001Eull;
constexpr uint64_t kNotificationTag = 0x8D1755620000001Full;
constexpr uint64_t kRenameTag = 0x8D17556200000030ull;
constexpr uint64_t kHardLinkTag = 0x8D17556200000031ull;
constexpr uint64_t kSymlinkTag = 0x8D17556200000032ull;
constexpr uint64_t kRemoveDirTag = 0x8D17556200000033ull;
constexpr uint64_t kMemberOptionTag = 0x8D17556200000034ull;
constexpr uint64_t kEntryValueTag = 0x8D17556200000035ull;
constexpr uint64_t kResolveLinkTag = 0x8D17556200000036ull;

}  // namespace

// Relay.

void union_dir_notification::changed(i_dir& dir) {
    // The lock is held across notify_sink, so detach waits for a report in progress and the owner
    // cannot go away under it. The order is the relay's lock first, then the union's; code that
    // holds the union's lock must not call into the relay. The reporting member is dropped: the
    // sink hears of the union as a whole.
    Common::MutexLock lock(lock_);
    if (owner_ != nullptr) {
        owner_->notify_sink();
    }
}

void union_dir_notification::detach() noexcept {
    // Members may keep the relay after the union is gone; with the owner null, their later reports
    // do nothing.
    Common::MutexLock lock(lock_);
    owner_ = nullptr;
}

// Construction.

list_union_dir::list_union_dir(union_dir_list* members,
                               const file_create_attributes* fileDefaults) noexcept
    : members_(members),
      defaultFileAttributes_(fileDefaults),
      relay_(new (std::nothrow) union_dir_notification(this)) {
    // The list is shared with the unions that reopen makes, so each union takes its own hold. A
    // null list is allowed and acts as an empty union. The relay may be null too when memory ran
    // out; set_notification reports that, and the rest works without it.
    if (members_ != nullptr) {
        members_->hold();
    }
}

list_union_dir::~list_union_dir() {
    // Must come first, because it walks the members to unhook the relay and so needs the list that
    // is released next.
    detach_sink();
    if (members_ != nullptr) {
        members_->release();
    }
    if (relay_ != nullptr) {
        // Detaching before the release matters because the release drops only the union's own
        // reference, and another holder could still call the relay.
        relay_->detach();
        relay_->release();
    }
}

// Policies.

template <class Result, class Ask>
Result list_union_dir::first_answer(uint64_t tag, Ask&& ask) {
    // The error starts as not_found, which is what an empty union reports. After that the latest
    // member's error overwrites it: if three members fail, the caller sees the third one's error,
    // and if the second succeeds, the first one's failure is forgotten.
    set_error(tag, file_error::not_found);
    if (members_ == nullptr) {
        return Result{};
    }
    for (union_dir_list::node* n = members_->first(); n != nullptr; n = n->next) {
        Result result = ask(*n->directory);
        set_error(n->directory->take_error());
        if (result) {
            return result;
        }
    }
    return Result{};
}

// Like first_answer, but for actions that return nothing: success is read from the union's error
// after the member's has been copied into it. The members after the first success are not called,
// so at most one member reports having done the action.
template <class Do>
void list_union_dir::first_success(uint64_t tag, Do&& action) {
    set_error(tag, file_error::not_found);
    if (members_ == nullptr) {
        return;
    }
    for (union_dir_list::node* n = members_->first(); n != nullptr; n = n->next) {
        action(*n->directory);
        set_error(n->directory->take_error());
        if (ok()) {
            return;
        }
    }
}

// Sets an error only when there is no first member. On success the union's previous error stays,
// so callers copy the member's error after their call.
rio_dir* list_union_dir::first_member(uint64_t tag) {
    rio_dir* first = members_ != nullptr ? members_->first_member() : nullptr;
    if (first == nullptr) {
        set_error(tag, file_error::not_found);
    }
    return first;
}

// An iterator from the union's list() knows its member and that member's inner iterator, so only
// that member is asked, and its failure is final. Any other iterator, a null one included, is
// offered to the members in turn. A union iterator with no current entry gives not_found.
template <class Result, class Ask>
Result list_union_dir::at_iterator(uint64_t tag, i_dir::iterator* at, Ask&& ask) {
    auto* mine = dynamic_cast<list_union_dir_iter*>(at);
    if (mine == nullptr) {
        return first_answer<Result>(tag, [&](rio_dir& member) { return ask(member, at); });
    }
    set_error(tag, file_error::not_found);
    rio_dir* member = mine->member();
    if (member == nullptr || mine->current() == nullptr) {
        return Result{};
    }
    Result result = ask(*member, mine->current());
    set_error(member->take_error());
    return result;
}

// The same choice as at_iterator, for ids. A list_union_dir_id is unwrapped, and its member gets
// the inner id it can understand; a foreign id is passed to the members unchanged until one
// accepts it.
template <class Result, class Ask>
Result list_union_dir::by_identifier(uint64_t tag, const file_identifier* id, Ask&& ask) {
    auto* mine = dynamic_cast<const list_union_dir_id*>(id);
    if (mine == nullptr) {
        return first_answer<Result>(tag, [&](rio_dir& member) { return ask(member, id); });
    }
    set_error(tag, file_error::not_found);
    rio_dir* member = mine->member();
    if (member == nullptr) {
        return Result{};
    }
    Result result = ask(*member, mine->inner());
    set_error(member->take_error());
    return result;
}

// True for a union over the same members, or for a plain directory that is one of the members
// (relation 0). The errors of these comparisons are cleared in the members, and the union's own
// error is left alone, so callers can test a result without losing its error.
bool list_union_dir::is_own_level(i_dir* dir) {
    if (dir == nullptr || members_ == nullptr) {
        return false;
    }
    if (auto* other = dynamic_cast<list_union_dir*>(dir); other != nullptr) {
        return same_members(*other);
    }
    for (union_dir_list::node* n = members_->first(); n != nullptr; n = n->next) {
        const int relation = n->directory->relation(dir);
        n->directory->clear_error();
        if (relation == 0) {
            return true;
        }
    }
    return false;
}

// Compares pairwise and in order, since order decides which member answers first: members A, B
// against B, A are not the same union.
bool list_union_dir::same_members(list_union_dir& other) {
    if (members_ == nullptr || other.members_ == nullptr) {
        return false;
    }
    union_dir_list::node* mine = members_->first();
    union_dir_list::node* theirs = other.members_->first();
    for (; mine != nullptr && theirs != nullptr; mine = mine->next, theirs = theirs->next) {
        const int relation = mine->directory->relation(theirs->directory);
        mine->directory->clear_error();
        if (relation != 0) {
            return false;
        }
    }
    // Both lists must end together. For A against A, B the loop stops with B left over, so the
    // answer is false.
    return mine == nullptr && theirs == nullptr;
}

// A path can lead back to this level, and the member that resolved it returns only its own
// directory there. Handing that out would hide the other members, so it is deleted and a new union
// takes its place. Takes ownership of the result; returns null with out_of_memory if the new union
// cannot be made.
template <class Dir>
Dir* list_union_dir::fold_back(Dir* result) {
    if (result == nullptr || !is_own_level(result)) {
        return result;
    }
    delete result;
    return reopen();
}

// Files: the first member that opens the name.

ri_file* list_union_dir::open_file(const char16_t* name, bool option) {
    return first_answer<ri_file*>(kOpenFileTag,
                                  [&](rio_dir& m) { return m.open_file(name, option); });
}

ri_file* list_union_dir::open_file_at(i_dir::iterator* at, bool option) {
    return at_iterator<ri_file*>(kOpenFileAtTag, at, [&](rio_dir& m, i_dir::iterator* it) {
        return m.open_file_at(it, option);
    });
}

ri_file* list_union_dir::open_file_by_id(const file_identifier* id, bool option) {
    return by_identifier<ri_file*>(kOpenFileByIdTag, id, [&](rio_dir& m, const file_identifier* i) {
        return m.open_file_by_id(i, option);
    });
}

// The write goes to whichever member first opens the name, possibly a later one, unlike
// create_read_write, which asks the first member alone.
ro_file* list_union_dir::open_for_write(const char16_t* name, bool option) {
    return first_answer<ro_file*>(kOpenWriteTag,
                                  [&](rio_dir& m) { return m.open_for_write(name, option); });
}

ro_file* list_union_dir::open_for_write_at(i_dir::iterator* at, bool option) {
    return at_iterator<ro_file*>(kOpenWriteAtTag, at, [&](rio_dir& m, i_dir::iterator* it) {
        return m.open_for_write_at(it, option);
    });
}

ro_file* list_union_dir::open_for_write_by_id(const file_identifier* id, bool option) {
    return by_identifier<ro_file*>(
        kOpenWriteByIdTag, id,
        [&](rio_dir& m, const file_identifier* i) { return m.open_for_write_by_id(i, option); });
}

rio_file* list_union_dir::open_read_write(const char16_t* name, bool option) {
    return first_answer<rio_file*>(kOpenReadWriteTag,
                                   [&](rio_dir& m) { return m.open_read_write(name, option); });
}

rio_file* list_union_dir::open_read_write_at(i_dir::iterator* at, bool option) {
    return at_iterator<rio_file*>(kOpenReadWriteAtTag, at, [&](rio_dir& m, i_dir::iterator* it) {
        return m.open_read_write_at(it, option);
    });
}

rio_file* list_union_dir::open_read_write_by_id(const file_identifier* id, bool option) {
    return by_identifier<rio_file*>(
        kOpenReadWriteByIdTag, id,
        [&](rio_dir& m, const file_identifier* i) { return m.open_read_write_by_id(i, option); });
}

// Directories.

rio_dir* list_union_dir::open_dir(const char16_t* name) {
    // A member's sub-directory counts only when it can be listed: opening a directory object
    // need not consult the file system, and the name may exist in a later member only.
    rio_dir* result = first_answer<rio_dir*>(kOpenDirTag, [&](rio_dir& m) -> rio_dir* {
        // Example: if the first member returns an object for a name that it cannot list, the
        // object is deleted and the second member is asked. The probe iterator serves only this
        // test and is deleted before the directory is returned.
        rio_dir* opened = m.open_dir(name);
        if (opened == nullptr) {
            return nullptr;
        }
        i_dir::iterator* probe = opened->list();
        if (probe != nullptr) {
            delete probe;
            return opened;
        }
        // The failure lies in the opened object, which is about to be deleted. It is moved to the
        // member because first_answer takes the error from there; a failed listing that left no
        // error becomes not_found.
        m.set_error(opened->failed() ? opened->take_error()
                                     : Common::Error(kOpenDirTag, file_error::not_found));
        delete opened;
        return nullptr;
    });
    return fold_back(result);
}

rio_dir* list_union_dir::open_dir_at(i_dir::iterator* at) {
    return fold_back(at_iterator<rio_dir*>(
        kOpenDirAtTag, at, [&](rio_dir& m, i_dir::iterator* it) { return m.open_dir_at(it); }));
}

rio_dir* list_union_dir::open_dir_by_id(const file_identifier* id) {
    return fold_back(by_identifier<rio_dir*>(
        kOpenDirByIdTag, id,
        [&](rio_dir& m, const file_identifier* i) { return m.open_dir_by_id(i); }));
}

rio_dir* list_union_dir::open_path_dir(const char16_t** path) {
    if (path == nullptr || *path == nullptr) {
        set_error(kOpenPathDirTag, file_error::not_found);
        return nullptr;
    }
    // Each member gets its own cursor, so that one that fails cannot move the caller's.
    const char16_t* moved = *path;
    // The lambda records the cursor only on success, and first_answer stops there, so the position
    // handed back belongs to the member whose directory is returned.
    rio_dir* result = first_answer<rio_dir*>(kOpenPathDirTag, [&](rio_dir& m) {
        const char16_t* cursor = *path;
        rio_dir* opened = m.open_path_dir(&cursor);
        if (opened != nullptr) {
            moved = cursor;
        }
        return opened;
    });
    if (result != nullptr) {
        *path = moved;
    }
    return fold_back(result);
}

i_dir* list_union_dir::open_special_dir(uint32_t kind) {
    return fold_back(first_answer<i_dir*>(kOpenSpecialTag,
                                          [&](rio_dir& m) { return m.open_special_dir(kind); }));
}

// The new union shares the member list but gets no default file attributes, so creating through it
// with null attributes passes null on to the member.
rio_dir* list_union_dir::reopen() {
    auto* again = new (std::nothrow) list_union_dir(members_, nullptr);
    if (again == nullptr) {
        set_error(kReopenTag, file_error::out_of_memory);
        return nullptr;
    }
    clear_error();
    return again;
}

// Entries.

i_dir::iterator* list_union_dir::list() {
    auto* iterator = new (std::nothrow) list_union_dir_iter(members_);
    if (iterator == nullptr) {
        set_error(kListTag, file_error::out_of_memory);
        return nullptr;
    }
    // Advanced once so that the caller receives the iterator already moved to its first entry. An
    // empty union still returns an iterator, not null; the error is cleared, so having no entries
    // is no failure.
    iterator->next();
    clear_error();
    return iterator;
}

// The result is the member's own iterator, without the union's wrapper. Given back to one of the
// _at methods, it normally takes the fallback in at_iterator, which offers it to the members in
// turn.
i_dir::iterator* list_union_dir::find(const char16_t* name) {
    return first_answer<i_dir::iterator*>(kFindTag, [&](rio_dir& m) { return m.find(name); });
}

i_dir::iterator* list_union_dir::find_by_id(const file_identifier* id) {
    return by_identifier<i_dir::iterator*>(
        kFindByIdTag, id, [&](rio_dir& m, const file_identifier* i) { return m.find_by_id(i); });
}

i_dir::entry_ref_result list_union_dir::resolve_link(const file_identifier* id, bool again) {
    // A member's answer counts once it names a directory.
    struct answer {
        // by_identifier and first_answer need a result that tests as true or false and has an
        // empty default; this wrapper gives the returned struct both.
        entry_ref_result ref;
        explicit operator bool() const { return ref.dir != nullptr; }
    };
    return by_identifier<answer>(kResolveLinkTag, id,
                                 [&](rio_dir& m, const file_identifier* i) {
                                     return answer{m.resolve_link(i, again)};
                                 })
        .ref;
}

i_dir::iterator* list_union_dir::self_entry() {
    return first_answer<i_dir::iterator*>(kSelfEntryTag,
                                          [&](rio_dir& m) { return m.self_entry(); });
}

const char16_t* list_union_dir::path() {
    return first_answer<const char16_t*>(kPathTag, [&](rio_dir& m) { return m.path(); });
}

// Gives 0 only for another union over the same members, and 2 when nothing relates them. For a
// plain directory a member's 1 is passed on, but a member's 0 is not, since one member is not the
// whole union: answers 2, 0, 1 give 1, while 0, 2 give 2. is_own_level is the test that accepts a
// single member.
int list_union_dir::relation(i_dir* other) {
    set_error(kRelationTag, file_error::not_found);
    if (other == nullptr || members_ == nullptr || members_->first() == nullptr) {
        return 2;
    }
    if (auto* union_other = dynamic_cast<list_union_dir*>(other); union_other != nullptr) {
        return same_members(*union_other) ? 0 : 2;
    }
    int answer = 2;
    for (union_dir_list::node* n = members_->first(); n != nullptr; n = n->next) {
        const int relation = n->directory->relation(other);
        set_error(n->directory->take_error());
        if (relation == 1) {
            answer = 1;
            break;
        }
    }
    return answer;
}

int list_union_dir::compare_ids(const file_identifier* a, const file_identifier* b) {
    set_error(kCompareTag, file_error::not_found);
    // At each step, the side that has the thing and the other lacks orders first.
    auto* left = dynamic_cast<const list_union_dir_id*>(a);
    auto* right = dynamic_cast<const list_union_dir_id*>(b);
    // With a union id on the left only, the answer is 1; on the right only, -1; with none on
    // either side, 0. The next two steps repeat the pattern for the position and the member.
    if (left == nullptr || right == nullptr) {
        return left != nullptr ? 1 : (right != nullptr ? -1 : 0);
    }
    if (left->position() == nullptr || right->position() == nullptr) {
        return left->position() != nullptr ? 1 : (right->position() != nullptr ? -1 : 0);
    }
    rio_dir* leftMember = left->member();
    rio_dir* rightMember = right->member();
    if (leftMember == nullptr || rightMember == nullptr) {
        return leftMember != nullptr ? 1 : (rightMember != nullptr ? -1 : 0);
    }
    const int relation = leftMember->relation(rightMember);
    leftMember->clear_error();
    if (relation != 0) {
        return 1;
    }
    // Inner ids can be compared only by the directory they belong to, so this is reached only once
    // both members have proved to be the same directory.
    const int answer = leftMember->compare_ids(left->inner(), right->inner());
    set_error(leftMember->take_error());
    return answer;
}

// The first member's.

uint32_t list_union_dir::dir_type() {
    // This and the next three ask the first member without touching the union's error; an empty
    // union falls back to the base class's answer.
    rio_dir* first = members_ != nullptr ? members_->first_member() : nullptr;
    return first != nullptr ? first->dir_type() : rio_dir::dir_type();
}

bool list_union_dir::is_separator(char16_t c) {
    rio_dir* first = members_ != nullptr ? members_->first_member() : nullptr;
    return first != nullptr ? first->is_separator(c) : rio_dir::is_separator(c);
}

char16_t list_union_dir::separator() {
    rio_dir* first = members_ != nullptr ? members_->first_member() : nullptr;
    return first != nullptr ? first->separator() : rio_dir::separator();
}

bool list_union_dir::case_sensitive() {
    rio_dir* first = members_ != nullptr ? members_->first_member() : nullptr;
    return first != nullptr ? first->case_sensitive() : rio_dir::case_sensitive();
}

void list_union_dir::space(uint64_t& total, uint64_t& free, uint64_t& available) {
    // Zeroed first so that an empty union gives defined values along with its not_found error.
    total = 0;
    free = 0;
    available = 0;
    if (rio_dir* first = first_member(kSpaceTag); first != nullptr) {
        first->space(total, free, available);
        set_error(first->take_error());
    }
}

void list_union_dir::volume_label(char16_t* buffer, uint32_t capacity) {
    if (buffer != nullptr && capacity != 0) {
        buffer[0] = 0;
    }
    if (rio_dir* first = first_member(kLabelTag); first != nullptr) {
        first->volume_label(buffer, capacity);
        set_error(first->take_error());
    }
}

bool list_union_dir::location(dir_location* out) {
    *out = dir_location{};
    rio_dir* first = first_member(kLocationTag);
    if (first == nullptr) {
        return false;
    }
    const bool found = first->location(out);
    set_error(first->take_error());
    return found;
}

void list_union_dir::control(void* request) {
    rio_dir::control(request);
    // Replaces whatever error the base class left: the outcome reported is the first member's, or
    // not_found when there is none.
    set_error(kControlTag, file_error::not_found);
    if (rio_dir* first = first_member(kControlTag); first != nullptr) {
        first->control(request);
        set_error(first->take_error());
    }
}

// New directories are made in the first member only; a later member is not tried if it refuses.
void list_union_dir::make_dir(const char16_t* name, uint32_t permissions) {
    if (rio_dir* first = first_member(kMakeDirTag); first != nullptr) {
        first->make_dir(name, permissions);
        set_error(first->take_error());
    }
}

rio_file* list_union_dir::create_read_write(const char16_t* name, uint32_t flags,
                                            const file_create_attributes* attributes) {
    rio_dir* first = first_member(kCreateTag);
    if (first == nullptr) {
        return nullptr;
    }
    // The caller's attributes win; the union's defaults, which may be null too, are used only when
    // none are given.
    rio_file* created = first->create_read_write(
        name, flags, attributes != nullptr ? attributes : defaultFileAttributes_);
    set_error(first->take_error());
    if (created == nullptr) {
        return nullptr;  // the other members' copies stay: nothing is lost when creation fails
    }
    // The new file is the union's now; copies in later members would show beside it.
    const Common::Error createError = last_error();
    // Saved because removal_name opens directories through the union and so overwrites its error.
    // Clearing away old copies must not change the outcome of a creation that has already
    // succeeded.
    UString storage;
    const char16_t* target = nullptr;
    // With a single member there is nothing to clear. If the name cannot be resolved the copies
    // stay, and the creation still counts as a success.
    if (members_->first()->next != nullptr && removal_name(name, target, storage)) {
        (void)remove_from_members(target, first);
    }
    set_error(createError);
    return created;
}

// Every member.

bool list_union_dir::removal_name(const char16_t* name, const char16_t*& out, UString& storage) {
    // Finds the name to give the members for removal. A name without a separator is used as it is.
    // Otherwise the part before the last separator is opened through the union to see where it
    // leads. The name must not be null. The output points into the caller's string, never into
    // storage, which holds only the directory part.
    out = name;
    const char16_t* lastSeparator = nullptr;
    for (const char16_t* c = name; *c != 0; ++c) {
        if (is_separator(*c)) {
            lastSeparator = c;
        }
    }
    if (lastSeparator == nullptr) {
        return true;
    }
    try {
        storage.assign(name, lastSeparator);
    } catch (const std::bad_alloc&) {
        set_error(kRemoveNameTag, file_error::out_of_memory);
        return false;
    }
    rio_dir* parent = open_dir(storage.c_str());
    if (parent == nullptr) {
        return false;
    }
    // When the directory part leads back to this level, the bare last part is enough and means the
    // same entry in each member. If "." opens as this level, "./a.txt" becomes "a.txt";
    // "sub/a.txt" keeps its full form when sub is another directory.
    if (is_own_level(parent)) {
        out = lastSeparator + 1;
    }
    delete parent;
    return true;
}

bool list_union_dir::remove_from_members(const char16_t* name, rio_dir* keep) {
    // Goes through the whole list without stopping at a success, since a copy left in a later
    // member would show again. Returns true if at least one member removed the name; the members'
    // errors are dropped. The list must not be null; callers check that.
    bool removed = false;
    for (union_dir_list::node* n = members_->first(); n != nullptr; n = n->next) {
        rio_dir& member = *n->directory;
        if (keep != nullptr) {
            // The directory that holds the new file, also when a later member is the same one.
            const int relation = keep->relation(&member);
            keep->clear_error();
            if (relation == 0) {
                continue;
            }
        }
        member.remove_file(name);
        removed = removed || member.ok();
        member.clear_error();
    }
    return removed;
}

void list_union_dir::remove_file(const char16_t* name) {
    set_error(kRemoveTag, file_error::not_found);
    if (name == nullptr || name[0] == 0 || members_ == nullptr || members_->first() == nullptr) {
        return;
    }
    UString storage;
    const char16_t* target = nullptr;
    if (!removal_name(name, target, storage)) {
        return;
    }
    // Set again because removal_name may have changed the error through open_dir. If no member
    // removes the name, the caller gets not_found, whatever the members' own reasons were; one
    // success clears it, even when others failed.
    set_error(kRemoveTag, file_error::not_found);
    if (remove_from_members(target, nullptr)) {
        clear_error();
    }
}

void list_union_dir::notify_sink() {
    // The sink is called under the lock, so detach_sink cannot release it in the middle of a
    // report.
    Common::MutexLock lock(lock_);
    if (sink_ != nullptr) {
        sink_->changed(*this);
    }
}

void list_union_dir::detach_sink() {
    if (sink_ == nullptr) {
        return;
    }
    if (members_ != nullptr) {
        // The members are unhooked before the lock is taken, for the reason given in
        // set_notification. A report that still arrives meanwhile reaches the old sink; once the
        // sink is null, reports are ignored.
        for (union_dir_list::node* n = members_->first(); n != nullptr; n = n->next) {
            (void)i_dir::reset_notification(*n->directory);
            n->directory->clear_error();
        }
    }
    Common::MutexLock lock(lock_);
    sink_->release();
    sink_ = nullptr;
}

void list_union_dir::set_notification(notification* sink) {
    // The previous sink goes first, so there is at most one at a time and a null argument simply
    // ends the watching.
    detach_sink();
    clear_error();
    if (sink == nullptr) {
        return;
    }
    if (relay_ == nullptr) {
        set_error(kNotificationTag, file_error::out_of_memory);
        return;
    }
    // This reference is the union's own, and detach_sink gives it back. The sink is stored before
    // the members are hooked up, so a change reported at once already finds it.
    sink->add_ref();
    {
        Common::MutexLock lock(lock_);
        sink_ = sink;
    }
    // Members are called without the lock: a member may be reporting a change through the relay
    // from another thread meanwhile. The union watches when any member does.
    set_error(kNotificationTag, file_error::not_found);
    bool watched = false;
    // Kept apart from the success flag so that order does not matter: if members fail, succeed and
    // fail, the union is watched and reports no error. If all fail, the last failure is reported.
    Common::Error lastFailure(kNotificationTag, file_error::not_found);
    if (members_ != nullptr) {
        for (union_dir_list::node* n = members_->first(); n != nullptr; n = n->next) {
            n->directory->set_notification(relay_);
            Common::Error error = n->directory->take_error();
            if (error.GetCode() == 0) {
                watched = true;
            } else {
                lastFailure = error;
            }
        }
    }
    if (watched) {
        clear_error();
    } else {
        set_error(lastFailure);
    }
}

// Only the members are told; the union's sink and its reference stay until detach_sink.
void list_union_dir::clear_notification() {
    if (members_ == nullptr) {
        return;
    }
    for (union_dir_list::node* n = members_->first(); n != nullptr; n = n->next) {
        n->directory->clear_notification();
        n->directory->clear_error();
    }
}

// The members in order until one succeeds.

void list_union_dir::rename(const char16_t* oldName, const char16_t* newName) {
    // Both names go to the same member, so an entry is not moved from one member to another. A
    // later member's entry under the old name is left alone and can still be found.
    first_success(kRenameTag, [&](rio_dir& m) { m.rename(oldName, newName); });
}

void list_union_dir::make_hard_link(const char16_t* newName, const char16_t* existingName) {
    first_success(kHardLinkTag, [&](rio_dir& m) { m.make_hard_link(newName, existingName); });
}

void list_union_dir::make_symlink(const char16_t* newName, const char16_t* target) {
    first_success(kSymlinkTag, [&](rio_dir& m) { m.make_symlink(newName, target); });
}

// Unlike remove_file, this stops at the first member that removes the directory; one of the same
// name in a later member remains and shows afterwards.
void list_union_dir::remove_dir(const char16_t* name) {
    first_success(kRemoveDirTag, [&](rio_dir& m) { m.remove_dir(name); });
}

void list_union_dir::set_member_option(uint32_t a, uint32_t b) {
    first_success(kMemberOptionTag, [&](rio_dir& m) { m.set_member_option(a, b); });
}

void list_union_dir::set_entry_value(const char16_t* name, uint32_t value) {
    first_success(kEntryValueTag, [&](rio_dir& m) { m.set_entry_value(name, value); });
}
