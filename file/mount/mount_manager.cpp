/*
 * Presents the drives as one directory tree by translating namespace paths into paths on a drive.
 * A namespace directory holds a path text and a counted manager: the empty path is the root, whose
 * entries come straight from the letter table, and other paths lead through their first letter to
 * a handler. The forwarding helpers share one sequence: set a failure code, take the table lock
 * shared, let drive_for_path find the handler and rewrite the path, open a short-lived drive
 * directory, run the operation on it, and move its error into the namespace directory. Callers
 * therefore read the outcome from the last error as well as from the return value.
 */
#include "file/mount/mount_manager.h"

#include <unicode/ustring.h>

#include <cstring>
#include <memory>

#include "common/services/root_directory.h"
#include "platform/hook_slot.h"

namespace {

constexpr uint64_t kTag = 0x4D4E544D414E0001ull;  // site tag of the namespace's errors
constexpr uint32_t kRootKind = file_type_drive_root;
constexpr uint32_t kUnknownDriveKind = file_type_default_dir;

// The four-character tag of an extension request, as its bytes read in memory.
constexpr uint32_t four_cc(const char (&text)[5]) {
    // The first character lands in the lowest byte, so "GSYP" gives 0x50595347, the value a
    // little-endian machine reads from those four bytes as one word. control compares the
    // request's first word with it. The casts to uint8_t keep a negative char from spreading sign
    // bits into the higher bytes.
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

Platform::HookSlot<MountManager*> program_manager;

rio_dir* provide_root() {
    return get_root_directory();
}

}  // namespace

// ---- MountManager

MountManager::MountManager() = default;

MountManager::~MountManager() {
    delete root_;
}

rio_dir* MountManager::create_directory(uint32_t kind) {
    // The empty path given to the new directory is what marks it as the root. The method is
    // virtual, and both root_directory and open_special_dir go through it, so an override decides
    // for both.
    if (kind != kRootKind)
        return nullptr;
    return new Directory(*this, UString());
}

rio_dir* MountManager::root_directory() {
    // The mutex keeps two first callers from each making a root. It is separate from the table
    // lock, and an override of create_directory runs while it is held.
    Common::MutexLock lock(&root_mutex_);
    if (root_ == nullptr)
        root_ = create_directory(kRootKind);
    return root_;
}

void MountManager::release_all_letters() {
    // The exclusive hold waits until running namespace operations have dropped their shared holds,
    // so none of them still uses a handler deleted below. Handler destructors and letter_released
    // run inside this hold and must not take the table lock themselves.
    Common::ExclusiveLock hold(table_lock_);
    for (DriveHandler*& entry : letters_) {
        DriveHandler* handler = entry;
        entry = nullptr;
        if (handler == nullptr)
            continue;
        // The slot is already empty here, so the table never keeps a pointer to a deleted handler.
        if (handler->owned_by_table())
            delete handler;
        else
            handler->letter_released();
    }
}

uint32_t MountManager::free_letters() {
    Common::SharedLock hold(table_lock_);
    uint32_t mask = 0;
    for (uint32_t i = 0; i < kLetters; ++i) {
        // With only A: and C: occupied, bits 0 and 2 stay clear and the answer is 0x3FFFFFA. It is
        // a snapshot: a slot reported free can be taken once the shared hold ends, so whoever
        // binds a letter must check again under the exclusive hold.
        if (letters_[i] == nullptr)
            mask |= 1u << i;
    }
    return mask;
}

MountManager::DriveHandler* MountManager::slot(uint32_t index) const noexcept {
    // The range check lets callers pass the result of slot_of unchecked: kLetters, its answer for
    // a non-letter, reads as a free slot.
    return index < kLetters ? letters_[index] : nullptr;
}

void MountManager::set_slot(uint32_t index, DriveHandler* handler) noexcept {
    if (index < kLetters)
        letters_[index] = handler;
}

// Lower-case letters are not accepted, so a path must carry its drive letter in upper case before
// it gets here. letter_name_slot folds the case first for names typed by a user.
uint32_t MountManager::slot_of(char16_t letter) noexcept {
    if (letter >= u'A' && letter <= u'Z')
        return static_cast<uint32_t>(letter - u'A');
    return kLetters;
}

// ---- the program's manager

rio_dir* get_root_directory() {
    MountManager* manager = program_manager.Get();
    if (manager == nullptr)
        return nullptr;
    return reopen_dir(manager->root_directory());
}

MountManager* set_program_mount_manager(MountManager* manager) {
    // The provider is changed before the slot. A root request that falls between the two steps
    // meets the former manager or none, and get_root_directory answers null for none. The replaced
    // manager is handed back without being released here.
    Common::set_root_directory_provider(manager != nullptr ? &provide_root : nullptr);
    return program_manager.Set(manager);
}

// ---- MountManager::Directory

MountManager::Directory::Directory(MountManager& manager, UString normalPath)
    : windows_dir(std::move(normalPath)), manager_(manager) {
    // The counted reference keeps the manager, and with it the table lock this directory uses,
    // alive for as long as the directory exists.
    manager_.AddRef();
}

MountManager::Directory::~Directory() {
    manager_.DropRef();
}

MountManager::DriveHandler* MountManager::Directory::drive_for_path(UString& path) {
    if (path.size() < 3 || path[1] != u':' || path[2] != u'\\')
        return nullptr;
    const uint32_t index = slot_of(path[0]);
    if (index >= kLetters)
        return nullptr;
    DriveHandler* handler = manager_.slot(index);
    // Removes the letter and colon even when the slot turns out to be free. "C:\Data\Sub\" becomes
    // "\Data\Sub\", then loses its last backslash and ends as "/Data/Sub"; "C:\" becomes "\",
    // which the size test leaves whole, and ends as "/". The step relies on the closing backslash
    // of a normal path: without it the last character of the name would be cut off.
    path.erase(0, 2);
    if (path.size() > 1)
        path.pop_back();
    for (char16_t& c : path) {
        if (c == u'\\')
            c = u'/';
    }
    return handler;
}

template <typename R, typename Op>
R MountManager::Directory::forward(R failed, Op op) {
    // The error is set before any check, so each early return leaves it standing. The root's empty
    // path has no handler and fails this way too.
    set_error(kTag, file_error::open);
    Common::SharedLock hold(manager_.table_lock());
    UString path = full_path_text();
    DriveHandler* handler = drive_for_path(path);
    if (handler == nullptr)
        return failed;
    // The drive directory is deleted when this method returns, so a file or iterator that the
    // operation returns has to outlive the directory that made it. The table lock stays held until
    // the operation ends, which means an operation must not change the letter table.
    std::unique_ptr<rio_dir> drive(handler->open_directory(path));
    if (!drive)
        return failed;
    clear_error();
    R result = op(*drive);
    // Runs after the operation, so a failure inside the drive reaches the caller with the drive's
    // own error.
    set_error(drive->take_error());
    return result;
}

template <typename R, typename Op>
R MountManager::Directory::forward_named(const char16_t* name, R failed, uint32_t substitute,
                                         Op op) {
    set_error(kTag, file_error::open);
    UString full;
    // The shortest entry below a drive root, such as "C:\a\", has five characters. The test turns
    // away "C:\" itself, which has no parent directory on the drive.
    if (name == nullptr || !full_path(name, full) || full.size() < 5) {
        if (substitute != 0)
            set_error(kTag, substitute);
        return failed;
    }
    // The search starts before the closing backslash. For "C:\Data\a.txt\" with 14 characters it
    // finds position 7, so the parent is "C:\Data\" and the leaf is the 5 characters "a.txt". The
    // name may hold several components; the drive sees only the last one as the leaf.
    const size_t cut = full.rfind(u'\\', full.size() - 2);
    if (cut == UString::npos) {
        if (substitute != 0)
            set_error(kTag, substitute);
        return failed;
    }
    UString parent = full.substr(0, cut + 1);
    const UString leaf = full.substr(cut + 1, full.size() - cut - 2);
    Common::SharedLock hold(manager_.table_lock());
    DriveHandler* handler = drive_for_path(parent);
    std::unique_ptr<rio_dir> dir(handler != nullptr ? handler->open_directory(parent) : nullptr);
    if (!dir) {
        if (substitute != 0)
            set_error(kTag, substitute);
        return failed;
    }
    clear_error();
    R result = op(*dir, leaf.c_str());
    // The substitute code covers only failures to reach the parent. Once the operation has run,
    // the drive's error is kept as it is.
    set_error(dir->take_error());
    return result;
}

void MountManager::Directory::forward_two(const char16_t* first, const char16_t* second,
                                          uint32_t code, bool rename) {
    set_error(kTag, code);
    UString a;
    UString b;
    if (first == nullptr || second == nullptr || !full_path(first, a) || !full_path(second, b) ||
        a.size() < 5 || b.size() < 5)
        return;
    Common::SharedLock hold(manager_.table_lock());
    DriveHandler* handler = drive_for_path(a);
    // Both paths are rewritten by their lookups, and the handlers are compared rather than the
    // letters. A rename from C: to D: with different handlers stops here with the caller's code;
    // nothing is copied between drives.
    if (handler == nullptr || drive_for_path(b) != handler)
        return;
    std::unique_ptr<rio_dir> root(handler->open_directory(u"/"));
    if (!root)
        return;
    clear_error();
    // Drops the leading slash, so that "/Data/a" becomes "Data/a", a name relative to the drive
    // root opened above. Working from the root lets the two names lie in different folders.
    const UString relA = a.substr(1);
    const UString relB = b.substr(1);
    if (rename)
        root->rename(relA.c_str(), relB.c_str());
    else
        root->make_hard_link(relA.c_str(), relB.c_str());
    set_error(root->take_error());
}

uint32_t MountManager::Directory::letter_name_slot(const char16_t* name) noexcept {
    // The tests run in this order so that a short name is never read past its terminator. "c:"
    // gives slot 2, while "C:\" and "CD" give kLetters.
    if (name == nullptr || name[0] == 0 || name[1] != u':' || name[2] != 0)
        return kLetters;
    char16_t letter = name[0];
    if (letter >= u'a' && letter <= u'z')
        letter = static_cast<char16_t>(letter - u'a' + u'A');
    return slot_of(letter);
}

i_dir::iterator* MountManager::Directory::letter_iterator_at(uint32_t index) {
    {
        Common::SharedLock hold(manager_.table_lock());
        if (index < kLetters && manager_.slot(index) != nullptr) {
            clear_error();
            // This constructor takes no lock, so it can run inside the shared hold. The one that
            // starts from the beginning calls next, which takes the lock itself.
            return new LetterIterator(manager_, static_cast<char16_t>(u'A' + index));
        }
    }
    set_error(kTag, file_error::open);
    return nullptr;
}

rio_dir* MountManager::Directory::open_dir(const char16_t* name) {
    UString full;
    // Only the form of the path and its letter are checked. The drive is not opened and the letter
    // may be free, so a missing folder shows up at the first operation forwarded from the new
    // directory. An empty result is the root and is allowed.
    if (name == nullptr || !full_path(name, full) ||
        (!full.empty() && slot_of(full[0]) >= kLetters)) {
        set_error(kTag, file_error::open);
        return nullptr;
    }
    clear_error();
    return new Directory(manager_, std::move(full));
}

rio_dir* MountManager::Directory::open_dir_at(iterator* at) {
    if (at == nullptr) {
        set_error(kTag, file_error::open);
        return nullptr;
    }
    // An iterator past its end has no name if it is a LetterIterator; open_dir then reports the
    // open error.
    return open_dir(at->name());
}

i_dir* MountManager::Directory::open_special_dir(uint32_t kind) {
    rio_dir* dir = manager_.create_directory(kind);
    if (dir == nullptr)
        set_error(kTag, file_error::not_supported);
    else
        clear_error();
    return dir;
}

ri_file* MountManager::Directory::open_file(const char16_t* name, bool option) {
    // A substitute of 0 keeps the open error that forward_named sets at its start.
    return forward_named<ri_file*>(name, nullptr, 0, [option](rio_dir& d, const char16_t* leaf) {
        return d.open_file(leaf, option);
    });
}

ri_file* MountManager::Directory::open_file_at(iterator* at, bool option) {
    // Below a drive, list returns the drive's own iterator, so it can be passed on unchanged. The
    // directory that receives it is a new one on the same path, not the one that made the
    // iterator.
    return forward<ri_file*>(nullptr, [&](rio_dir& d) { return d.open_file_at(at, option); });
}

ri_file* MountManager::Directory::open_file_by_id(const file_identifier* id, bool option) {
    return forward<ri_file*>(nullptr, [&](rio_dir& d) { return d.open_file_by_id(id, option); });
}

ro_file* MountManager::Directory::open_for_write(const char16_t* name, bool option) {
    return forward_named<ro_file*>(name, nullptr, 0, [option](rio_dir& d, const char16_t* leaf) {
        return d.open_for_write(leaf, option);
    });
}

ro_file* MountManager::Directory::open_for_write_at(iterator* at, bool option) {
    return forward<ro_file*>(nullptr, [&](rio_dir& d) { return d.open_for_write_at(at, option); });
}

ro_file* MountManager::Directory::open_for_write_by_id(const file_identifier* id, bool option) {
    return forward<ro_file*>(nullptr,
                             [&](rio_dir& d) { return d.open_for_write_by_id(id, option); });
}

rio_file* MountManager::Directory::open_read_write(const char16_t* name, bool option) {
    return forward_named<rio_file*>(name, nullptr, 0, [option](rio_dir& d, const char16_t* leaf) {
        return d.open_read_write(leaf, option);
    });
}

rio_file* MountManager::Directory::open_read_write_at(iterator* at, bool option) {
    return forward<rio_file*>(nullptr,
                              [&](rio_dir& d) { return d.open_read_write_at(at, option); });
}

rio_file* MountManager::Directory::open_read_write_by_id(const file_identifier* id, bool option) {
    return forward<rio_file*>(nullptr,
                              [&](rio_dir& d) { return d.open_read_write_by_id(id, option); });
}

rio_file* MountManager::Directory::create_read_write(const char16_t* name, uint32_t flags,
                                                     const file_create_attributes* attributes) {
    // Here an unreachable parent is reported as a create error instead of an open error.
    return forward_named<rio_file*>(name, nullptr, file_error::create,
                                    [&](rio_dir& d, const char16_t* leaf) {
                                        return d.create_read_write(leaf, flags, attributes);
                                    });
}

i_dir::iterator* MountManager::Directory::list() {
    // The root is listed from the letter table without asking a handler, so a drive without a
    // medium still appears.
    if (full_path_text().empty()) {
        clear_error();
        return new LetterIterator(manager_);
    }
    return forward<iterator*>(nullptr, [](rio_dir& d) { return d.list(); });
}

i_dir::iterator* MountManager::Directory::find(const char16_t* name) {
    if (full_path_text().empty()) {
        // A letter name is answered from the table, and "c:" yields an entry named "C:". Any other
        // name at the root falls through to forward, which fails with the open error because the
        // root has no drive.
        const uint32_t index = letter_name_slot(name);
        if (index < kLetters)
            return letter_iterator_at(index);
    }
    return forward<iterator*>(nullptr, [name](rio_dir& d) { return d.find(name); });
}

i_dir::iterator* MountManager::Directory::find_by_id(const file_identifier* id) {
    if (full_path_text().empty()) {
        // The cast gives null for a null identifier or one of another class, and letter_name_slot
        // turns that into kLetters. Identifiers made by LetterIterator hold names such as "C:" and
        // pass.
        const auto* named = dynamic_cast<const the_identifier*>(id);
        const uint32_t index = letter_name_slot(named != nullptr ? named->name() : nullptr);
        if (index < kLetters)
            return letter_iterator_at(index);
    }
    return forward<iterator*>(nullptr, [id](rio_dir& d) { return d.find_by_id(id); });
}

namespace {

// The path of `inner` below the directory path `top`, with backslashes and a final backslash
// ("Data\Sub\", empty for `top` itself); false when `inner` lies elsewhere.
bool path_below(UString top, UString inner, UString& rest) {
    if (top.empty() || inner.empty())
        return false;
    // Both paths get a final slash before the comparison, so that "/mnt/ab" does not count as
    // lying below "/mnt/a". With top "/mnt/a" and inner "/mnt/a/Data" the rest is "Data\".
    if (top.back() != u'/')
        top.push_back(u'/');
    if (inner.back() != u'/')
        inner.push_back(u'/');
    if (inner.compare(0, top.size(), top) != 0)
        return false;
    rest = inner.substr(top.size());
    for (char16_t& c : rest) {
        if (c == u'/')
            c = u'\\';
    }
    return true;
}

}  // namespace

i_dir::entry_ref_result MountManager::Directory::resolve_link(const file_identifier* id,
                                                              bool again) {
    set_error(kTag, file_error::open);
    Common::SharedLock hold(manager_.table_lock());
    UString below = full_path_text();
    DriveHandler* handler = drive_for_path(below);
    if (handler == nullptr)
        return {};
    std::unique_ptr<rio_dir> drive(handler->open_directory(below));
    // The second directory supplies the path of the drive root as the drive itself writes it.
    // Comparing the target's folder with it shows whether the link stays on this drive.
    std::unique_ptr<rio_dir> top(handler->open_directory(u"/"));
    if (!drive || !top)
        return {};
    const entry_ref_result found = drive->resolve_link(id, again);
    // Both parts of the answer are owned from here on, so every early return frees them, including
    // an answer with only one part set.
    std::unique_ptr<i_dir> holder(found.dir);
    std::unique_ptr<file_identifier> target(found.id);
    if (!holder || !target) {
        set_error(drive->take_error());
        return {};
    }
    UString rest;
    if (!path_below(top->path(), holder->path(), rest)) {
        set_error(kTag, file_error::not_found);
        return {};
    }
    // The first three characters, such as "C:\", joined with a rest of "Data\" give "C:\Data\"; a
    // target in the drive root has an empty rest and gives "C:\".
    auto* dir = new (std::nothrow) Directory(manager_, full_path_text().substr(0, 3) + rest);
    if (dir == nullptr) {
        set_error(kTag, file_error::out_of_memory);
        return {};
    }
    clear_error();
    // The identifier is released only now, after the new directory exists. The drive's folder
    // object is deleted on return, since the caller gets the namespace directory in its place.
    return {dir, target.release()};
}

i_dir::iterator* MountManager::Directory::self_entry() {
    const UString& path = full_path_text();
    if (path.empty()) {
        clear_error();
        return new windows_dir::root_iterator();
    }
    if (path.size() == 3 && path[1] == u':' && path[2] == u'\\') {
        // A drive root is described by its letter entry. The hold ends with this block, before
        // forward takes its own; a letter that is free falls through to it and gets the open
        // error.
        Common::SharedLock hold(manager_.table_lock());
        const uint32_t index = slot_of(path[0]);
        if (manager_.slot(index) != nullptr) {
            clear_error();
            return new LetterIterator(manager_, path[0]);
        }
    }
    return forward<iterator*>(nullptr, [](rio_dir& d) { return d.self_entry(); });
}

UString MountManager::Directory::upper_case(const UString& text) {
    if (text.empty())
        return text;
    // Upper-casing can lengthen a text: "ß" becomes "SS", so "Straße" grows from 6 to 7 units. ICU
    // reports a result too long for the buffer as a failure, which takes the unchanged-text path
    // below.
    UString out(text.size() * 2 + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n =
        u_strToUpper(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                     reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                     "", &status);
    if (U_FAILURE(status))
        return text;
    out.resize(static_cast<size_t>(n));
    return out;
}

// Answers 0 for the same directory, 1 when the other lies below this one and 2 otherwise. A plain
// prefix test is enough because normal paths end in a backslash: "C:\DATA\" is no prefix of
// "C:\DATABASE\". The root's empty path is a prefix of every path, so drive directories lie below
// it.
int MountManager::Directory::relation(i_dir* other) {
    if (other == nullptr)
        return 2;
    if (other == this)
        return 0;
    const char16_t* otherText = other->path();
    const UString mine = upper_case(full_path_text());
    const UString theirs = upper_case(otherText != nullptr ? UString(otherText) : UString());
    if (theirs.size() < mine.size() || theirs.compare(0, mine.size(), mine) != 0)
        return 2;
    return theirs.size() == mine.size() ? 0 : 1;
}

int MountManager::Directory::compare_ids(const file_identifier* a, const file_identifier* b) {
    if (full_path_text().empty()) {
        const auto* na = dynamic_cast<const the_identifier*>(a);
        const auto* nb = dynamic_cast<const the_identifier*>(b);
        // An identifier that is not a letter name counts as 0 and sorts before the letters. Below
        // a drive the handler's directory compares instead, and 0 is also the answer when that
        // directory cannot be opened, with the open error set.
        const char16_t la = na != nullptr && na->name() != nullptr ? na->name()[0] : 0;
        const char16_t lb = nb != nullptr && nb->name() != nullptr ? nb->name()[0] : 0;
        return la < lb ? -1 : (la > lb ? 1 : 0);
    }
    return forward<int>(0, [&](rio_dir& d) { return d.compare_ids(a, b); });
}

uint32_t MountManager::Directory::dir_type() {
    if (full_path_text().empty())
        return kUnknownDriveKind;
    Common::SharedLock hold(manager_.table_lock());
    // Works on a copy, because drive_for_path rewrites its argument. Any folder on a drive answers
    // with the kind of the whole drive, and the last error is left untouched.
    UString path = full_path_text();
    DriveHandler* handler = drive_for_path(path);
    return handler != nullptr ? handler->kind() : kUnknownDriveKind;
}

void MountManager::Directory::space(uint64_t& total, uint64_t& free, uint64_t& available) {
    // The three values are cleared first, so they read zero at the root and when the drive cannot
    // be opened.
    total = free = available = 0;
    if (full_path_text().empty()) {
        clear_error();
        return;
    }
    forward<int>(0, [&](rio_dir& d) {
        d.space(total, free, available);
        return 0;
    });
}

void MountManager::Directory::volume_label(char16_t* buffer, uint32_t capacity) {
    if (buffer != nullptr && capacity > 0)
        buffer[0] = 0;
    const UString& path = full_path_text();
    // Only a drive root such as "C:\" has exactly three characters; the namespace root and folders
    // are refused, with the buffer already holding an empty string.
    if (path.size() != 3) {
        set_error(kTag, file_error::not_supported);
        return;
    }
    forward<int>(0, [&](rio_dir& d) {
        d.volume_label(buffer, capacity);
        return 0;
    });
}

void MountManager::Directory::control(void* request) {
    auto* words = static_cast<uint32_t*>(request);
    // The request starts with a 32-bit tag. A null request counts as tag 0 and matches neither of
    // the two tags served here.
    const uint32_t tag = words != nullptr ? words[0] : 0;
    if (tag == four_cc("GSYP")) {
        Common::SharedLock hold(manager_.table_lock());
        UString path = full_path_text();
        DriveHandler* handler = drive_for_path(path);
        if (handler == nullptr) {
            set_error(kTag, file_error::not_supported);
            return;
        }
        // The answer overwrites the second word, so a request with this tag must have room for at
        // least two words.
        words[1] = handler->drive_volume_link();
        clear_error();
        return;
    }
    if (tag == four_cc("DMNT")) {
        Common::SharedLock hold(manager_.table_lock());
        UString path = full_path_text();
        DriveHandler* handler = drive_for_path(path);
        // A drive whose flush fails keeps that failure as the request's error.
        if (handler != nullptr) {
            // The drive is dismounted under a shared hold, so other threads may be working through
            // the same handler, and a handler's dismount must not take the table lock exclusively.
            // A path without a drive counts as success.
            Common::Error failure = handler->dismount();
            if (failure.GetCode() != 0) {
                set_error(failure);
                return;
            }
        }
        clear_error();
        return;
    }
    const bool served = forward<bool>(false, [request](rio_dir& d) {
        d.control(request);
        return true;
    });
    // This replaces the open error only when no drive directory could be opened. A request that
    // reached the drive keeps the drive's own error, even if the drive refused it.
    if (!served)
        set_error(kTag, file_error::not_supported);
}

void MountManager::Directory::remove_file(const char16_t* name) {
    // The returned 0 only satisfies the template; the caller learns the result from the last
    // error. The other operations without a return value work the same way.
    forward_named<int>(name, 0, file_error::remove, [](rio_dir& d, const char16_t* leaf) {
        d.remove_file(leaf);
        return 0;
    });
}

void MountManager::Directory::rename(const char16_t* oldName, const char16_t* newName) {
    forward_two(oldName, newName, file_error::rename, true);
}

void MountManager::Directory::make_hard_link(const char16_t* newName,
                                             const char16_t* existingName) {
    forward_two(newName, existingName, file_error::create, false);
}

void MountManager::Directory::make_symlink(const char16_t* newName, const char16_t* target) {
    // Only the new name is resolved in the namespace. The target text goes to the drive exactly as
    // given, with no check that it exists or lies on the same drive.
    forward_named<int>(newName, 0, file_error::create, [target](rio_dir& d, const char16_t* leaf) {
        d.make_symlink(leaf, target);
        return 0;
    });
}

void MountManager::Directory::make_dir(const char16_t* name, uint32_t permissions) {
    forward_named<int>(name, 0, file_error::create,
                       [permissions](rio_dir& d, const char16_t* leaf) {
                           d.make_dir(leaf, permissions);
                           return 0;
                       });
}

void MountManager::Directory::remove_dir(const char16_t* name) {
    forward_named<int>(name, 0, file_error::remove, [](rio_dir& d, const char16_t* leaf) {
        d.remove_dir(leaf);
        return 0;
    });
}

void MountManager::Directory::set_entry_value(const char16_t* name, uint32_t value) {
    // The setters pass no substitute, so an unreachable parent is reported as an open error,
    // unlike making and removing entries, which use their own codes.
    forward_named<int>(name, 0, 0, [value](rio_dir& d, const char16_t* leaf) {
        d.set_entry_value(leaf, value);
        return 0;
    });
}

void MountManager::Directory::set_mode(const char16_t* name, uint32_t permissions) {
    forward_named<int>(name, 0, 0, [permissions](rio_dir& d, const char16_t* leaf) {
        d.set_mode(leaf, permissions);
        return 0;
    });
}

void MountManager::Directory::set_owner(const char16_t* name, uint32_t user, uint32_t group) {
    forward_named<int>(name, 0, 0, [user, group](rio_dir& d, const char16_t* leaf) {
        d.set_owner(leaf, user, group);
        return 0;
    });
}

void MountManager::Directory::make_node(const char16_t* name, uint32_t kind, uint32_t permissions,
                                        uint32_t major, uint32_t minor) {
    // Capturing by reference is sound because the operation runs before forward_named returns.
    forward_named<int>(name, 0, file_error::create, [&](rio_dir& d, const char16_t* leaf) {
        d.make_node(leaf, kind, permissions, major, minor);
        return 0;
    });
}

// ---- MountManager::LetterIterator

MountManager::LetterIterator::LetterIterator(MountManager& manager)
    : manager_(manager), name_{u'A' - 1, u':', 0} {
    manager_.AddRef();
    // The name starts one unit before 'A', so this first step examines A: as well. It takes the
    // table lock, so the caller must not already hold it.
    next();
}

MountManager::LetterIterator::LetterIterator(MountManager& manager, char16_t letter)
    : manager_(manager), name_{letter, u':', 0} {
    // Whether the letter is occupied is not checked here; the callers look at the slot first.
    manager_.AddRef();
}

MountManager::LetterIterator::~LetterIterator() {
    manager_.DropRef();
}

void MountManager::LetterIterator::next() {
    // Once the end has set its error, further calls do nothing.
    if (!ok())
        return;
    // The lock is held for one step only and no snapshot is kept. A letter bound ahead of the
    // current one during a listing is still found; one bound behind it is not.
    Common::SharedLock hold(manager_.table_lock());
    for (char16_t letter = static_cast<char16_t>(name_[0] + 1); letter <= u'Z'; ++letter) {
        if (manager_.slot(slot_of(letter)) != nullptr) {
            name_[0] = letter;
            return;
        }
    }
    set_error(kTag, file_error::end_of_file);
}

file_identifier* MountManager::LetterIterator::identifier() {
    // The identifier carries the letter name, which find_by_id and compare_ids read back at the
    // root.
    return ok() ? new the_identifier(name_) : nullptr;
}

const char16_t* MountManager::LetterIterator::name() {
    // The pointer leads into the iterator itself, and next changes the letter in place, so a
    // caller that needs the name longer must copy it.
    return ok() ? name_ : nullptr;
}

uint32_t MountManager::LetterIterator::type() {
    if (!ok())
        return kUnknownDriveKind;
    Common::SharedLock hold(manager_.table_lock());
    // The letter may have been released since the iterator stopped on it, so the slot is read
    // again and an empty one gives the default kind.
    DriveHandler* handler = manager_.slot(slot_of(name_[0]));
    return handler != nullptr ? handler->kind() : kUnknownDriveKind;
}
