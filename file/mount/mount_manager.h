// MountManager: one directory tree over all drives. The root's entries are the drive letters A:
// to Z:, each served by a drive handler that opens directories on its volume or medium. The
// namespace directories forward every operation on a drive path to a directory the drive's
// handler opens for that path, and delete that directory again afterwards.
//
// The letter table is guarded by one read-write lock: a namespace operation looks its handler up
// and uses it under a shared hold, and every change of the table (binding, moving or releasing a
// letter) takes the lock exclusively, so that no handler is released or moved while an operation
// on another thread still works through it.
#pragma once

#include <cstdint>

#include "common/error.h"
#include "common/file/windows_dir.h"
#include "common/mutex.h"
#include "common/rwlock.h"
#include "common/ustring.h"
#include "file/reference_count.h"

class MountManager : public ReferenceCount {
public:
    class DriveHandler;
    class Directory;
    class LetterIterator;

    static constexpr uint32_t kLetters = 26;

    MountManager();
    // Deletes the root directory; handlers are left to the subclasses, which release their
    // letters first.
    ~MountManager() override;

    // Kind 138 (the namespace root): a new namespace directory on the root; any other kind null.
    [[nodiscard]] virtual rio_dir* create_directory(uint32_t kind);
    // The root directory, made once and kept until the manager goes. Callers do not delete it.
    [[nodiscard]] rio_dir* root_directory();
    // Empties every slot. Handlers the table owns are deleted; a handler that others count
    // (a volume handler of the disk-administration layer) only loses its letter.
    virtual void release_all_letters();
    // Bit i set when slot i (bit 0 for A:) is empty.
    [[nodiscard]] uint32_t free_letters();

    // The table lock, for the subclasses' and handlers' changes of the table.
    [[nodiscard]] Common::ReadWriteLock& table_lock() noexcept { return table_lock_; }
    // The handler in a slot, read under the caller's hold of the table lock. Null for a free
    // slot or an index out of range.
    [[nodiscard]] DriveHandler* slot(uint32_t index) const noexcept;
    // Writes a slot; the caller holds the table lock exclusively.
    void set_slot(uint32_t index, DriveHandler* handler) noexcept;

    // The slot of a letter unit ('A' to 'Z'), or kLetters for anything else.
    [[nodiscard]] static uint32_t slot_of(char16_t letter) noexcept;

private:
    DriveHandler* letters_[kLetters] = {};
    rio_dir* root_ = nullptr;
    Common::Mutex root_mutex_;
    Common::ReadWriteLock table_lock_;
};

// One drive of the namespace.
class MountManager::DriveHandler {
public:
    virtual ~DriveHandler() = default;
    // A new directory (the caller's) for a path below the drive root written with '/' and
    // starting with '/'; null on failure.
    [[nodiscard]] virtual rio_dir* open_directory(const UString& path) = 0;
    // The file_type of the drive's entry.
    [[nodiscard]] virtual uint32_t kind() = 0;
    // The word that links the drive to the disk-administration object behind it.
    [[nodiscard]] virtual uint32_t drive_volume_link() { return 0; }
    // Makes the drive safe to remove or change underneath; answers what failed (no code when
    // nothing did).
    [[nodiscard]] virtual Common::Error dismount() { return {}; }
    // Whether the letter table owns the handler (deletes it when the letter is released).
    [[nodiscard]] virtual bool owned_by_table() const { return true; }
    // Called with the table lock held exclusively when the table drops the handler without
    // deleting it.
    virtual void letter_released() {}
};

class MountManager::Directory : public windows_dir {
public:
    // `normalPath` is empty for the root, else a drive path such as "C:\" or "C:\Data\".
    Directory(MountManager& manager, UString normalPath);
    ~Directory() override;

    rio_dir* open_dir(const char16_t* name) override;
    rio_dir* open_dir_at(iterator* at) override;
    i_dir* open_special_dir(uint32_t kind) override;

    ri_file* open_file(const char16_t* name, bool option = false) override;
    ri_file* open_file_at(iterator* at, bool option = false) override;
    ri_file* open_file_by_id(const file_identifier* id, bool option = false) override;
    ro_file* open_for_write(const char16_t* name, bool option = false) override;
    ro_file* open_for_write_at(iterator* at, bool option = false) override;
    ro_file* open_for_write_by_id(const file_identifier* id, bool option = false) override;
    rio_file* open_read_write(const char16_t* name, bool option = false) override;
    rio_file* open_read_write_at(iterator* at, bool option = false) override;
    rio_file* open_read_write_by_id(const file_identifier* id, bool option = false) override;
    rio_file* create_read_write(const char16_t* name, uint32_t flags,
                                const file_create_attributes* attributes) override;

    iterator* list() override;
    iterator* find(const char16_t* name) override;
    iterator* find_by_id(const file_identifier* id) override;
    iterator* self_entry() override;
    // The drive's own directory resolves the link; the answer is the namespace directory of the
    // target's folder ("C:\Data\") with the drive's identifier of the target. A target outside
    // the drive has no name in the namespace and is not found.
    entry_ref_result resolve_link(const file_identifier* id, bool again) override;

    int relation(i_dir* other) override;
    int compare_ids(const file_identifier* a, const file_identifier* b) override;
    uint32_t dir_type() override;
    void space(uint64_t& total, uint64_t& free, uint64_t& available) override;
    void volume_label(char16_t* buffer, uint32_t capacity) override;
    void control(void* request) override;

    void remove_file(const char16_t* name) override;
    void rename(const char16_t* oldName, const char16_t* newName) override;
    void make_hard_link(const char16_t* newName, const char16_t* existingName) override;
    void make_symlink(const char16_t* newName, const char16_t* target) override;
    void make_dir(const char16_t* name, uint32_t permissions) override;
    void remove_dir(const char16_t* name) override;
    void set_entry_value(const char16_t* name, uint32_t value) override;
    void set_mode(const char16_t* name, uint32_t permissions) override;
    void set_owner(const char16_t* name, uint32_t user, uint32_t group) override;
    void make_node(const char16_t* name, uint32_t kind, uint32_t permissions, uint32_t major,
                   uint32_t minor) override;

    // The handler of a full path, with the path rewritten in place to the path below the drive
    // root ("C:\" becomes "/", "C:\Data\Sub\" becomes "/Data/Sub"); null when the path names no
    // drive (the path is then left alone) or the letter is free. The caller holds the table
    // lock.
    [[nodiscard]] virtual DriveHandler* drive_for_path(UString& path);

    [[nodiscard]] MountManager& manager() const noexcept { return manager_; }

    // A name or path upper-cased the way the namespace compares paths (full Unicode case
    // mapping; the text unchanged when the mapping fails).
    [[nodiscard]] static UString upper_case(const UString& text);

private:
    // Runs `op` on the drive directory of this path under a shared hold of the table lock;
    // answers `failed` when it cannot be opened (last error open).
    template <typename R, typename Op>
    R forward(R failed, Op op);
    // Runs `op` (parent directory, leaf) on the parent of a named entry; when the parent cannot
    // be opened the last error is `substitute` (open when 0).
    template <typename R, typename Op>
    R forward_named(const char16_t* name, R failed, uint32_t substitute, Op op);
    // Both names on one drive: `op` on the drive root with both paths relative to it; `code` on
    // failure.
    void forward_two(const char16_t* first, const char16_t* second, uint32_t code, bool rename);
    // Whether `name` is a letter name ("C:" or "c:"): its slot, else kLetters.
    [[nodiscard]] static uint32_t letter_name_slot(const char16_t* name) noexcept;
    [[nodiscard]] iterator* letter_iterator_at(uint32_t slot);

    MountManager& manager_;
};

class MountManager::LetterIterator : public i_dir::iterator {
public:
    // From the beginning: stands on the first occupied letter or is already at its end.
    explicit LetterIterator(MountManager& manager);
    // Standing on a given letter ('A' to 'Z').
    LetterIterator(MountManager& manager, char16_t letter);
    ~LetterIterator() override;

    void next() override;
    file_identifier* identifier() override;
    const char16_t* name() override;
    int64_t size() override { return 0; }
    uint32_t type() override;
    uint32_t query_u32() override { return 2; }  // children present: every drive expands

private:
    MountManager& manager_;
    char16_t name_[3];
};

// The namespace root of the program's manager (the one set with set_program_mount_manager):
// a new copy each call (reopen_dir of the manager's root), which the caller deletes; null
// while no manager is set. This is the provider of the runtime's root-directory seam.
[[nodiscard]] rio_dir* get_root_directory();
// Sets the program's manager (null: none) and installs get_root_directory as the runtime's
// root provider; answers the manager it replaces.
MountManager* set_program_mount_manager(MountManager* manager);
