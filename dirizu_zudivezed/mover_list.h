// Move lists: the objects a split or merge moves, collected below the chosen paths of the source
// root into an object catalogue, then handed out one move object at a time and booked.
// MoverListImpl is the operation side (paths, exclusions, target folder, options, the collecting
// walk and the stepping); SimpleMoverList and its kinds are the catalogue side (reading one
// entry, the byte sums, making and stepping the move objects).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "common/ustring.h"
#include "dirizu_zudivezed/mounter.h"
#include "dirizu_zudivezed/mover.h"
#include "dirizu_zudivezed/object_catalogue.h"

namespace dirizu_zudivezed {

// The option bytes of a move list.
enum MoverOption : uint32_t {
    kOptionCountAllocation = 0,  // always 0
    kOptionKeepHardLinks = 1,
    kOptionCopySecurity = 2,
};

// The states of the catalogue entries that the lists book (besides the catalogue's own).
enum EntryState : int32_t {
    kEntryCollected = 0,
    kEntryMoved = 1,
    kEntryMovedAttributesLate = 3,
    kEntryNotFinished = 4,
    kEntryNotSupported = 5,
    kEntryNoMoveObject = 6,
    kEntryOutOfSpace = 7,
    kEntryUnreadable = 8,
    kEntryUnwritable = 9,
    kEntryHandedOut = 11,
};

// The operation states a list reports (the operation frame gives the others).
enum ListState : int32_t {
    kListReady = 0,
    kListNew = 1,
    kListValidationFailed = 2,
    kListDestinationFull = 3,
    kListOutOfSpace = 4,
    kListAllMoved = 6,
    kListSomeLeft = 7,
};

class SimpleMoverList {
public:
    SimpleMoverList(Mounter* source, Mounter* destination);
    virtual ~SimpleMoverList();
    SimpleMoverList(const SimpleMoverList&) = delete;
    SimpleMoverList& operator=(const SimpleMoverList&) = delete;

    [[nodiscard]] virtual uint32_t sparse_file_count();
    [[nodiscard]] virtual uint32_t symbolic_link_count();
    [[nodiscard]] virtual uint32_t encrypted_file_count();
    [[nodiscard]] virtual uint32_t compressed_file_count();
    [[nodiscard]] virtual uint32_t unopenable_count();
    [[nodiscard]] virtual MoverContainerObjectsList* objects_view();
    // Entries in states 2 to 10.
    [[nodiscard]] virtual uint32_t settled_count();
    // Entries in states 1 and 3 to 9.
    [[nodiscard]] virtual uint32_t result_count();
    [[nodiscard]] virtual uint32_t entry_count();
    // The allocated bytes of every collected object.
    [[nodiscard]] virtual uint64_t total_bytes();
    [[nodiscard]] virtual uint64_t allocated_bytes() = 0;
    [[nodiscard]] virtual uint64_t estimate_bytes() = 0;
    // Bytes of finished entries and of the entry being moved.
    [[nodiscard]] virtual uint64_t done_bytes();
    [[nodiscard]] virtual uint64_t shared_allocated_bytes() = 0;
    [[nodiscard]] virtual uint64_t shared_estimate_bytes() = 0;
    [[nodiscard]] virtual bool copy_security_flag();
    [[nodiscard]] virtual bool count_allocation_flag();
    // The move object for the item, owned by the caller, or null.
    [[nodiscard]] virtual MoverObjectBase* make_move_object(const CatalogueItem& item) = 0;

    // Reads the entry of the source and adds it to the catalogue, going to the destination
    // folder under its own name.
    void add_object(const UString& sourceFolder, const UString& sourceName,
                    const UString& destinationFolder, const UString& destinationName);
    // The move object to step next (the current one again while it runs), or null when every
    // entry has been handed out; then the state code tells 6 (all moved) from 7.
    MoverObjectBase* next_move_object();
    // Books the current move object's result after a step.
    void finish_move_object();
    // Writes the current item's state back and drops the item and its move object.
    void release_current();

    [[nodiscard]] bool more() const noexcept { return more_; }
    [[nodiscard]] int32_t state_code() const noexcept { return state_code_; }
    [[nodiscard]] ObjectCatalogue& catalogue() noexcept { return catalogue_; }
    [[nodiscard]] MoverObjectBase* current_move_object() noexcept { return current_move_.get(); }

protected:
    Mounter* source_;
    Mounter* destination_;

private:
    // The flags and kind of a collected entry; false when it cannot be read.
    bool read_entry(rio_dir& folder, const UString& name, ObjectInfo& info);

    ObjectCatalogue catalogue_;
    std::unique_ptr<ObjectCatalogue::Cursor> current_;
    std::unique_ptr<MoverObjectBase> current_move_;
    int32_t current_move_state_ = 0;
    bool more_ = true;
    int32_t state_code_ = 0;
    uint64_t finished_bytes_ = 0;
    uint64_t current_bytes_ = 0;
    uint64_t total_bytes_ = 0;
    bool source_driver_volume_;
};

// The lists that read their options from the three option bytes of their operation.
class SimpleMoverListCheckFlags : public SimpleMoverList {
public:
    SimpleMoverListCheckFlags(Mounter* source, Mounter* destination, const uint8_t* options);
    [[nodiscard]] bool copy_security_flag() override;
    [[nodiscard]] bool count_allocation_flag() override;

protected:
    const uint8_t* options_;
};

// Re-creates the further names of a hard-linked file as hard links to its first name.
class SimpleMoverListWithHardLink : public SimpleMoverListCheckFlags {
public:
    using SimpleMoverListCheckFlags::SimpleMoverListCheckFlags;
    [[nodiscard]] uint64_t allocated_bytes() override;
    [[nodiscard]] uint64_t estimate_bytes() override;
    [[nodiscard]] uint64_t shared_allocated_bytes() override;
    [[nodiscard]] uint64_t shared_estimate_bytes() override;
    [[nodiscard]] MoverObjectBase* make_move_object(const CatalogueItem& item) override;

private:
    // File identity -> the destination path of the first name moved.
    std::map<uint64_t, UString> first_names_;
};

// Copies every name of a file as a file of its own.
class SimpleMoverListWithoutHardLink : public SimpleMoverListCheckFlags {
public:
    using SimpleMoverListCheckFlags::SimpleMoverListCheckFlags;
    [[nodiscard]] uint64_t allocated_bytes() override;
    [[nodiscard]] uint64_t estimate_bytes() override;
    [[nodiscard]] uint64_t shared_allocated_bytes() override;
    [[nodiscard]] uint64_t shared_estimate_bytes() override;
    [[nodiscard]] MoverObjectBase* make_move_object(const CatalogueItem& item) override;
};

// What the operation manager drives: a list of objects to move with the phases of an operation.
class MoverList : public virtual Mover {
public:
    virtual void add_path(const UString& path) = 0;
    virtual void add_exclusion(const UString& path) = 0;
    [[nodiscard]] virtual int32_t state() = 0;
    // A dry run, with or without the layout; a DA error code.
    [[nodiscard]] virtual uint32_t check(bool withLayout) = 0;
    // The second partition's handle or 0.
    virtual uint32_t plan() = 0;
    virtual uint32_t execute() = 0;
};

class MoverListImpl : public MoverList {
public:
    MoverListImpl(Mounter* source, Mounter* destination);
    ~MoverListImpl() override;
    MoverListImpl(const MoverListImpl&) = delete;
    MoverListImpl& operator=(const MoverListImpl&) = delete;

    [[nodiscard]] double get_reserve_percent() override { return 3.0; }
    void set_reserve_percent(double) override {}
    // The collecting walk: a new object list with every object below the paths to move, less
    // the exclusions. False (state 2) when the state does not allow it or the target folder is
    // not a plain relative path of the destination.
    bool prepare() override;
    // Steps the next object; true while entries remain.
    bool step() override;
    // The list's allocated and done bytes in 512-byte units, kept whole in 64 bits.
    [[nodiscard]] uint64_t total_size() override;
    [[nodiscard]] uint64_t done_size() override;

    void add_path(const UString& path) override { paths_.push_back(path); }
    void add_exclusion(const UString& path) override { exclusions_.push_back(path); }
    [[nodiscard]] int32_t state() override { return state_; }
    [[nodiscard]] virtual bool moves_whole_volume() { return false; }
    virtual void set_target_folder(const UString& folder) { target_folder_ = folder; }
    virtual void create_object_list();

    [[nodiscard]] SimpleMoverList* object_list() noexcept { return object_list_.get(); }
    [[nodiscard]] uint8_t* options() noexcept { return options_; }
    [[nodiscard]] const UString& target_folder() const noexcept { return target_folder_; }

protected:
    // Every entry of the source root.
    void collect_volume_root();
    // The path (with a trailing separator) and everything below it, going to the destination
    // folder.
    void collect_path(const UString& path, const UString& destinationFolder);
    void add_object(const UString& sourceFolder, const UString& sourceName,
                    const UString& destinationFolder, const UString& destinationName);
    [[nodiscard]] bool is_excluded(const UString& path) const;
    void set_state(int32_t state) { state_ = state; }
    void set_roots(Mounter* source, Mounter* destination);

    int32_t state_ = kListNew;
    std::unique_ptr<SimpleMoverList> object_list_;
    Mounter* source_;
    Mounter* destination_;
    uint8_t options_[3] = {0, 0, 0};
    std::vector<UString> paths_;
    std::vector<UString> exclusions_;
    UString target_folder_;

private:
    // The target folder as the destination's folder prefix (empty, or ending with the
    // separator); false when it is not a relative path of plain names.
    bool checked_target_folder(UString& folder);
    // A folder path of the source with the destination's separators.
    UString destination_form(const UString& sourceFolder);
};

}  // namespace dirizu_zudivezed
