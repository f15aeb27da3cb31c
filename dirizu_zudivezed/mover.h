// Move objects: each moves one directory entry (a file, a directory, a symbolic link or a further
// name of a hard-linked file) from a directory of the source volume to one of the destination
// volume, carries its times, attributes, mode and security data over, and removes it from the
// source. A move object is a state machine that its list steps again and again; after each step
// the list reads the state. No exception leaves a move object.
#pragma once

#include <cstdint>
#include <memory>

#include "common/file/dir.h"
#include "common/ustring.h"
#include "dirizu_zudivezed/mounter.h"

namespace dirizu_zudivezed {

// The states of a move object.
enum MoveState : int32_t {
    kMoveReady = 0,            // step does the main work
    kMoveNew = 1,              // the next step runs start
    kMoveDataMoved = 2,        // the source is removed; the next step runs finish
    kMoveDestinationFull = 3,  // the destination was full at the last attempt (files)
    kMoveDone = 10,
    kMoveOutOfSpace = 11,  // files
    kMoveNoDestinationEntry = 20,
    kMoveSourceFailed = 22,  // the source entry, its link target or its data
    kMoveDestinationFailed = 23,
    kMoveNoSourceDirectory = 24,
    kMoveNoDestinationDirectory = 25,
    kMoveSparseNotMoved = 26,
    kMoveLinksRefused = 29,   // the destination does not support the link
    kMoveReorderFailed = 30,  // the reordering of a chunked file move failed
};

// Attribute bits of the entries.
inline constexpr uint32_t kAttributeReadOnly = 0x1;
inline constexpr uint32_t kAttributeSparse = 0x200;
inline constexpr uint32_t kAttributeReparsePoint = 0x400;
inline constexpr uint32_t kAttributeCompressed = 0x800;
inline constexpr uint32_t kAttributeEncrypted = 0x4000;
inline constexpr uint32_t kNoAttributes = 0xFFFFFFFFu;

// The root of the move objects and the move lists.
class Mover {
public:
    virtual ~Mover() = default;
    // Extra destination space a file move asks for, in percent of the file's size.
    [[nodiscard]] virtual double get_reserve_percent() = 0;
    virtual void set_reserve_percent(double percent) = 0;
    // Makes the object ready without its start step.
    virtual bool prepare() = 0;
    // The next piece of work.
    virtual bool step() = 0;
    // Work to do and done, in bytes for a file and 0 for every other kind.
    [[nodiscard]] virtual uint64_t total_size() = 0;
    [[nodiscard]] virtual uint64_t done_size() = 0;
};

// What a move object captured of its source entry.
struct EntryAttributes {
    bool copy_security = false;
    uint64_t last_write_time = 0;
    uint64_t creation_time = 0;
    uint64_t last_access_time = 0;
    uint32_t attributes = kNoAttributes;
    uint32_t mode = kNoAttributes;
    std::unique_ptr<uint8_t[]> security;
    uint32_t security_length = 0;
};

class MoverObjectBase : public virtual Mover {
public:
    MoverObjectBase(Mounter* source, Mounter* destination, UString sourceDirectory,
                    UString sourceName, UString destinationDirectory, UString destinationName);
    ~MoverObjectBase() override;

    [[nodiscard]] double get_reserve_percent() override { return reserve_percent_; }
    void set_reserve_percent(double percent) override { reserve_percent_ = percent; }
    bool prepare() override;
    bool step() override;
    [[nodiscard]] uint64_t total_size() override { return 0; }
    [[nodiscard]] uint64_t done_size() override { return 0; }

    // The work of state 1: look at the source entry and make the destination ready.
    virtual bool start();
    // The work of state 2: give the destination entry the captured times and attributes.
    virtual bool finish();
    [[nodiscard]] virtual int32_t state() { return state_; }
    // Stores the state and raises the state-changed flag. A failure that ends the move while the
    // source entry is still there gives the source back the attributes it had.
    virtual void set_state(int32_t state);

    void set_copy_security(bool on) { attributes_.copy_security = on; }
    [[nodiscard]] const EntryAttributes& captured() const { return attributes_; }

protected:
    // The source and destination directories with a trailing separator (the fields change).
    const UString& source_directory_path();
    const UString& destination_directory_path();
    // Clears the state-changed flag and runs the shared part of step; false when the kind's
    // step must return false at once.
    bool begin_step();
    // Reads the times, attributes, mode (and security data) of the entry; a read-only source
    // loses its read-only bit so that it can be removed later.
    void read_from_source(rio_dir& sourceDirectory, i_dir::iterator& entry);
    // Applies the snapshot to the destination entry: the storage flags before data is written
    // (storageFlags), else everything in finish. False (state 20) when the entry is not found.
    bool apply_attributes(bool storageFlags);
    void apply_storage_flags(rio_dir& destinationDirectory, i_dir::iterator& entry);
    void apply_final(rio_dir& destinationDirectory, i_dir::iterator& entry);
    // Opens the source and the destination directory; false with state 24 or 25 when one fails.
    bool open_both_directories(std::unique_ptr<rio_dir>& from, std::unique_ptr<rio_dir>& to);
    // Records that the source entry is gone, so that a later failure leaves it alone.
    void source_removed() { source_removed_ = true; }
    [[nodiscard]] bool state_changed() const { return state_changed_; }

    EntryAttributes attributes_;
    double reserve_percent_ = 3.0;
    int32_t state_ = kMoveNew;
    bool state_changed_ = false;
    Mounter* source_;
    Mounter* destination_;
    UString source_directory_;
    UString source_name_;
    UString destination_directory_;
    UString destination_name_;

private:
    // Puts the captured attributes back on the source entry when read_from_source changed them.
    void restore_source_attributes();

    bool source_removed_ = false;
    bool source_attributes_changed_ = false;
};

class MoverDirectory : public MoverObjectBase {
public:
    using MoverObjectBase::MoverObjectBase;
    bool start() override;
    bool step() override;
};

// Symbolic links, and directories that are reparse points.
class MoverSymbolicLink : public MoverObjectBase {
public:
    using MoverObjectBase::MoverObjectBase;
    bool step() override;
};

// A further name of a file whose first name was moved to `target` (relative to the
// destination's root).
class MoverHardLink : public MoverObjectBase {
public:
    MoverHardLink(Mounter* source, Mounter* destination, UString sourceDirectory,
                  UString sourceName, UString destinationDirectory, UString destinationName,
                  UString target);
    bool step() override;

private:
    UString target_;
};

// A sparse file, which is not moved: it ends in state 26.
class MoverFileSparse : public MoverObjectBase {
public:
    using MoverObjectBase::MoverObjectBase;
    ~MoverFileSparse() override;
    bool prepare() override;
    bool start() override;
    bool step() override;

private:
    void* map_ = nullptr;  // the allocation map the source file answered
};

// A new move object of the entry's kind, owned by the caller; null when the entry does not exist.
[[nodiscard]] MoverObjectBase* create_move_object(Mounter* source, Mounter* destination,
                                                  const UString& sourceDirectory,
                                                  const UString& sourceName,
                                                  const UString& destinationDirectory,
                                                  const UString& destinationName);
[[nodiscard]] MoverObjectBase* create_hard_link_move_object(Mounter* source, Mounter* destination,
                                                            const UString& sourceDirectory,
                                                            const UString& sourceName,
                                                            const UString& destinationDirectory,
                                                            const UString& destinationName,
                                                            const UString& target);

}  // namespace dirizu_zudivezed
