// ntfs::AttributeList: the in-memory $ATTRIBUTE_LIST of a file record, one entry per attribute
// record of the file telling which record (base or extension) holds it. Entries are kept by type
// in insertion order and serialised sorted by type, name (file-name collation) and lowest VCN.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "common/ustring.h"
#include "file/filesys/ntfs/ntfs_format.h"

namespace ntfs {

class UpcaseTable;

class AttributeList {
public:
    // One entry's bytes (26 + 2 * name length in memory, padded to 8 on disk).
    struct Entry {
        std::vector<uint8_t> bytes;

        [[nodiscard]] uint32_t type() const noexcept { return Get<uint32_t>(bytes.data(), 0); }
        [[nodiscard]] uint16_t length() const noexcept {
            return Get<uint16_t>(bytes.data(), listentry::kLength);
        }
        [[nodiscard]] uint64_t lowest_vcn() const noexcept {
            return Get<uint64_t>(bytes.data(), listentry::kLowestVcn);
        }
        [[nodiscard]] MftReference reference() const noexcept {
            return MftReference::Load(bytes.data() + listentry::kReference);
        }
        [[nodiscard]] uint16_t instance() const noexcept {
            return Get<uint16_t>(bytes.data(), listentry::kInstance);
        }
        [[nodiscard]] UString name() const;
    };
    using Vector = std::vector<Entry>;
    using Map = std::map<uint32_t, Vector>;
    struct Position {
        uint32_t type = 0;
        size_t index = 0;
        bool valid = false;
    };

    // An entry for an attribute record held in the record of `reference`.
    [[nodiscard]] static Entry MakeEntry(const MftReference& reference,
                                         const uint8_t* attributeRecord);
    void Insert(Entry entry);
    [[nodiscard]] Position FindById(uint32_t type, const MftReference& reference,
                                    uint16_t instance) const;
    [[nodiscard]] Position FindByName(uint32_t type, const UString& name, uint64_t lowestVcn,
                                      const MftReference* reference = nullptr,
                                      uint16_t instance = 0) const;
    [[nodiscard]] const Entry& At(const Position& position) const {
        return entries_.at(position.type).at(position.index);
    }
    bool Erase(const Position& position);
    void Clear() noexcept {
        entries_.clear();
        order_.Forget();
    }
    [[nodiscard]] uint32_t SerializedSize() const noexcept;
    // Writes SerializedSize() bytes; the entries keep the sorted order afterwards.
    uint8_t* Serialize(uint8_t* destination, const UpcaseTable& upcase);
    // Parses a value: walks entries until type 0xFFFFFFFF, a length of 0 or one reaching past
    // the value. An entry shorter than its header or whose name lies outside it raises 0x4000d.
    void Load(const uint8_t* bytes, uint32_t size);

    [[nodiscard]] const Map& entries() const noexcept { return entries_; }
    // Every entry in map order (types ascending, insertion order within a type).
    [[nodiscard]] std::vector<const Entry*> Ordered() const;
    // The same order, kept until the list next changes: a walk over a long list reads it once
    // instead of once a step. The reference lasts until the list changes or is asked again after
    // a change.
    [[nodiscard]] const std::vector<const Entry*>& OrderedView() const;

private:
    // Pointers into entries_: a copy of the list starts without them.
    struct OrderCache {
        std::vector<const Entry*> entries;
        bool valid = false;
        OrderCache() = default;
        OrderCache(const OrderCache&) {}
        OrderCache& operator=(const OrderCache&) {
            Forget();
            return *this;
        }
        void Forget() noexcept {
            entries.clear();
            valid = false;
        }
    };

    Map entries_;
    mutable OrderCache order_;
};

}  // namespace ntfs
