// The object catalogue: every entry a split or merge will move, where it lives and goes, its
// sizes, kind, flags and hard-link identity, and its state. It orders the entries for the move
// (compressed files, other files, hard-linked files grouped by identity, directories last), keeps
// the size sums of the space planning, hands the entries out one by one and records each outcome.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "common/ustring.h"

namespace dirizu_zudivezed {

// Kind bits of ObjectInfo::kind.
inline constexpr uint32_t kKindRegular = 0x1;
inline constexpr uint32_t kKindCharDevice = 0x2;
inline constexpr uint32_t kKindBlockDevice = 0x4;
inline constexpr uint32_t kKindSpecial = 0x8;
inline constexpr uint32_t kKindLink = 0x10;
inline constexpr uint32_t kKindDirectory = 0x80;
// Flag bits of ObjectInfo::flags the catalogue reads.
inline constexpr uint32_t kFlagUnopenable = 0x1;
inline constexpr uint32_t kFlagSparse = 0x200;
inline constexpr uint32_t kFlagCompressed = 0x800;
inline constexpr uint32_t kFlagEncrypted = 0x4000;

struct ObjectInfo {
    uint64_t estimate = 0;    // bytes the entry will need on the destination
    uint64_t allocated = 0;   // bytes it occupies on the source
    uint64_t identity = 0;    // file identity for hard links; 0: none
    uint32_t link_count = 1;  // names of the file (low 16 bits)
    uint32_t kind = 0;
    uint32_t flags = 0;
};

struct CatalogueEntry {
    uint32_t source_directory = 0;
    uint32_t destination_directory = 0;
    UString name;
    ObjectInfo info;
    int32_t state = 0;
};

// How an entry is handed out.
struct CatalogueItem {
    UString source_directory;
    UString source_name;
    UString destination_directory;
    UString destination_name;
    ObjectInfo info;
    int32_t state = 0;

    void set_state(int32_t code) { state = code; }
    // 10 becomes 3, 11 and 12 become 1; the previous state.
    int32_t mark_done();
    // 10 becomes 4, 11 and 12 become 9; the previous state.
    int32_t mark_finish_failed();
};

class ObjectCatalogue;

// A filtered view of a catalogue's entries.
class ObjectsList {
public:
    virtual ~ObjectsList() = default;
    virtual void set_filter(uint32_t mask) = 0;
    [[nodiscard]] virtual uint32_t count() = 0;
    [[nodiscard]] virtual UString directory(uint32_t i) = 0;
    [[nodiscard]] virtual UString name(uint32_t i) = 0;
    [[nodiscard]] virtual UString path(uint32_t i) = 0;
    // (kind << 16) | flags.
    [[nodiscard]] virtual uint32_t flags(uint32_t i) = 0;
};

class MoverContainerObjectsList : public ObjectsList {
public:
    explicit MoverContainerObjectsList(ObjectCatalogue* catalogue) : catalogue_(catalogue) {}
    // Selects the entries whose (kind << 16) | flags, masked, has a kind bit and a flag bit, or
    // one of the kinds 0x2, 0x4, 0x8, 0x10; rebuilt only when the mask changed.
    void set_filter(uint32_t mask) override;
    [[nodiscard]] uint32_t count() override { return static_cast<uint32_t>(selection_.size()); }
    [[nodiscard]] UString directory(uint32_t i) override;
    [[nodiscard]] UString name(uint32_t i) override;
    [[nodiscard]] UString path(uint32_t i) override;
    [[nodiscard]] uint32_t flags(uint32_t i) override;

private:
    [[nodiscard]] const CatalogueEntry* selected(uint32_t i) const;

    ObjectCatalogue* catalogue_;
    uint32_t mask_ = 0;
    std::vector<uint32_t> selection_;
};

// The five sums kept of allocated and estimated bytes.
enum SumKind : uint32_t {
    kSumAll = 0,
    kSumNotLinked = 1,
    kSumLinkGroups = 2,        // once per hard-link group
    kSumLinksWithoutId = 3,    // several names but no identity
    kSumIncompleteGroups = 4,  // groups of which not every name is listed
};

class ObjectCatalogue {
public:
    // What next_item hands out: the catalogue and its current item.
    struct Cursor {
        ObjectCatalogue* catalogue;
        CatalogueItem* item;
    };

    ObjectCatalogue() = default;
    ~ObjectCatalogue();
    ObjectCatalogue(const ObjectCatalogue&) = delete;
    ObjectCatalogue& operator=(const ObjectCatalogue&) = delete;

    // The destination name is not kept: items carry the entry's name on both sides.
    void add_entry(const UString& sourceDirectory, const UString& name,
                   const UString& destinationDirectory, const UString& destinationName,
                   const ObjectInfo& info, int32_t state);
    // The number of a directory path; paths are told apart by their text, so two paths of one
    // hash get numbers of their own.
    [[nodiscard]] uint32_t directory_number(const UString& path);
    [[nodiscard]] UString directory_at(uint32_t number) const;
    [[nodiscard]] static uint32_t directory_hash(const UString& path);
    [[nodiscard]] uint32_t directory_count() const {
        return static_cast<uint32_t>(directories_.size());
    }

    [[nodiscard]] uint32_t entry_count() const { return entry_count_; }
    // In move order; null beyond the end.
    [[nodiscard]] CatalogueEntry* entry_at(uint32_t index);
    [[nodiscard]] const CatalogueEntry* entry_at(uint32_t index) const;
    // The next entry to move (states 0, 2, 10, 11, 12), from the current index on; the same entry
    // again until its state leaves that set. Owned by the caller; null when none is left.
    [[nodiscard]] std::unique_ptr<Cursor> next_item();
    [[nodiscard]] CatalogueItem* current_item() { return current_.get(); }
    // Stores the current item's state into its entry.
    void write_back_state();
    void update_link_totals();
    [[nodiscard]] MoverContainerObjectsList* objects_view();

    [[nodiscard]] uint64_t allocated_sum(SumKind kind) const { return allocated_[kind]; }
    [[nodiscard]] uint64_t estimate_sum(SumKind kind) const { return estimate_[kind]; }
    [[nodiscard]] uint32_t sparse_count() const { return sparse_count_; }
    [[nodiscard]] uint32_t link_kind_count() const { return link_kind_count_; }
    [[nodiscard]] uint32_t encrypted_count() const { return encrypted_count_; }
    [[nodiscard]] uint32_t compressed_count() const { return compressed_count_; }
    [[nodiscard]] uint32_t unopenable_count() const { return unopenable_count_; }
    [[nodiscard]] uint32_t settled_count() const { return settled_count_; }
    [[nodiscard]] uint32_t result_count() const { return result_count_; }

private:
    struct LinkGroup {
        uint16_t seen = 0;
        uint16_t links = 0;
    };

    std::unique_ptr<CatalogueItem> current_;
    std::unique_ptr<MoverContainerObjectsList> view_;
    std::map<uint64_t, LinkGroup> link_groups_;
    std::multimap<uint32_t, uint32_t> directory_index_;
    std::vector<UString> directories_;
    std::vector<CatalogueEntry> compressed_;
    std::vector<CatalogueEntry> files_;
    std::vector<CatalogueEntry> linked_;
    std::vector<CatalogueEntry> directory_entries_;
    uint32_t sparse_count_ = 0;
    uint32_t link_kind_count_ = 0;
    uint32_t encrypted_count_ = 0;
    uint32_t compressed_count_ = 0;
    uint32_t unopenable_count_ = 0;
    bool dirty_ = false;
    uint32_t settled_count_ = 0;
    uint32_t result_count_ = 0;
    uint32_t entry_count_ = 0;
    uint64_t allocated_[5] = {0, 0, 0, 0, 0};
    uint64_t estimate_[5] = {0, 0, 0, 0, 0};
    uint32_t current_index_ = 0;
};

}  // namespace dirizu_zudivezed
