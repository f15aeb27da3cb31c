// The attribute list: entries made, found, erased, parsed and serialised.
#include "file/filesys/ntfs/ntfs_attribute_list.h"

#include <algorithm>
#include <cstring>

#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/filesys/ntfs/ntfs_upcase.h"

namespace ntfs {

namespace {
constexpr uint64_t kTag = 0x4E54460800000000ull;
}  // namespace

// The length byte counts UTF-16 units, so twice as many bytes are copied. No bound is checked
// here: MakeEntry sizes the buffer for the name, and Load refuses an entry whose name leaves it.
UString AttributeList::Entry::name() const {
    const uint32_t length = bytes[listentry::kNameLength];
    UString text(length, u'\0');
    std::memcpy(text.data(), bytes.data() + bytes[listentry::kNameOffset], 2 * length);
    return text;
}

AttributeList::Entry AttributeList::MakeEntry(const MftReference& reference,
                                              const uint8_t* attributeRecord) {
    const uint32_t nameLength = attributeRecord[attr::kNameLength];
    Entry entry;
    // The name length is one byte, so an entry has at most 26 + 2 * 255 = 536 bytes and its 16-bit
    // length field cannot overflow. A name of 4 units gives 34 bytes.
    entry.bytes.assign(listentry::kHeader + 2 * nameLength, 0);
    uint8_t* p = entry.bytes.data();
    Put<uint32_t>(p, listentry::kType, Get<uint32_t>(attributeRecord, attr::kType));
    Put<uint16_t>(p, listentry::kLength, static_cast<uint16_t>(entry.bytes.size()));
    p[listentry::kNameLength] = static_cast<uint8_t>(nameLength);
    p[listentry::kNameOffset] = listentry::kHeader;
    // A resident record has no VCN fields and holds other data at that offset, so 0 is stored for
    // it. FindByName therefore finds such an entry with a lowest VCN of 0.
    Put<uint64_t>(p, listentry::kLowestVcn,
                  attributeRecord[attr::kNonResident] != 0
                      ? Get<uint64_t>(attributeRecord, attr::kLowestVcn)
                      : 0);
    reference.Store(p + listentry::kReference);
    Put<uint16_t>(p, listentry::kInstance, Get<uint16_t>(attributeRecord, attr::kInstance));
    std::memcpy(p + listentry::kHeader,
                attributeRecord + Get<uint16_t>(attributeRecord, attr::kNameOffset),
                2 * nameLength);
    return entry;
}

void AttributeList::Insert(Entry entry) {
    // The type is read before the entry is moved from. The cached order is dropped because
    // push_back may reallocate the vector and leave the cached pointers dangling.
    const uint32_t type = entry.type();
    order_.Forget();
    entries_[type].push_back(std::move(entry));
}

AttributeList::Position AttributeList::FindById(uint32_t type, const MftReference& reference,
                                                uint16_t instance) const {
    const auto it = entries_.find(type);
    if (it != entries_.end()) {
        for (size_t i = 0; i < it->second.size(); ++i) {
            const Entry& e = it->second[i];
            if (e.reference() == reference && e.instance() == instance) {
                return Position{type, i, true};
            }
        }
    }
    return Position{};
}

// Names are compared unit by unit, so case matters here although Serialize sorts by collation.
// `instance` counts only when a reference is given. The result holds an index, which an Erase
// within the type or the sort in Serialize can leave pointing at another entry.
AttributeList::Position AttributeList::FindByName(uint32_t type, const UString& name,
                                                  uint64_t lowestVcn, const MftReference* reference,
                                                  uint16_t instance) const {
    const auto it = entries_.find(type);
    if (it != entries_.end()) {
        for (size_t i = 0; i < it->second.size(); ++i) {
            const Entry& e = it->second[i];
            if (e.lowest_vcn() != lowestVcn || e.name() != name) {
                continue;
            }
            if (reference != nullptr &&
                (!(e.reference() == *reference) || e.instance() != instance)) {
                continue;
            }
            return Position{type, i, true};
        }
    }
    return Position{};
}

bool AttributeList::Erase(const Position& position) {
    if (!position.valid) {
        return false;
    }
    const auto it = entries_.find(position.type);
    if (it == entries_.end() || position.index >= it->second.size()) {
        return false;
    }
    order_.Forget();
    it->second.erase(it->second.begin() + static_cast<std::ptrdiff_t>(position.index));
    // A type leaves the map with its last entry, so a walk over entries() meets no empty vector.
    if (it->second.empty()) {
        entries_.erase(it);
    }
    return true;
}

uint32_t AttributeList::SerializedSize() const noexcept {
    uint32_t size = 0;
    for (const auto& [type, vector] : entries_) {
        for (const Entry& e : vector) {
            // Each entry is rounded up on its own, just as Serialize pads it: 34 becomes 41 & ~7 =
            // 40. The two must round alike, or a buffer of this size would not fit the output.
            size += (e.length() + 7u) & ~7u;
        }
    }
    return size;
}

uint8_t* AttributeList::Serialize(uint8_t* destination, const UpcaseTable& upcase) {
    // The sort moves entries within their vectors, after which cached pointers would name
    // different entries.
    order_.Forget();
    for (auto& [type, vector] : entries_) {
        std::stable_sort(vector.begin(), vector.end(), [&upcase](const Entry& a, const Entry& b) {
            const int order = CollateFileNames(upcase, a.name(), b.name());
            if (order != 0) {
                return order < 0;
            }
            return a.lowest_vcn() < b.lowest_vcn();
        });
        for (const Entry& e : vector) {
            const uint32_t length = e.length();
            const uint32_t padded = (length + 7u) & ~7u;
            std::memcpy(destination, e.bytes.data(), length);
            std::memset(destination + length, 0, padded - length);
            // The padded length goes into the output alone; the entry in memory keeps its own.
            // Load steps by this field, so it has to cover the padding for the walk to land on the
            // next entry.
            Put<uint16_t>(destination, listentry::kLength, static_cast<uint16_t>(padded));
            destination += padded;
        }
    }
    return destination;
}

void AttributeList::Load(const uint8_t* bytes, uint32_t size) {
    uint32_t position = 0;
    // The type and length fields must lie inside the value before they are read. Parsed entries
    // join those already held, so reloading a list needs a Clear first.
    while (position + listentry::kLength + 2 <= size) {
        const uint8_t* p = bytes + position;
        if (Get<uint32_t>(p, listentry::kType) == record::kEndMarker) {
            break;
        }
        const uint32_t length = Get<uint16_t>(p, listentry::kLength);
        if (length == 0 || length > size - position) {
            break;
        }
        // The header and the name lie inside the entry.
        if (length < listentry::kHeader ||
            uint32_t{p[listentry::kNameOffset]} + 2u * p[listentry::kNameLength] > length) {
            Raise(kTag | 1, file_error::corrupted);
        }
        Entry entry;
        entry.bytes.assign(p, p + length);
        Insert(std::move(entry));
        position += length;
    }
}

std::vector<const AttributeList::Entry*> AttributeList::Ordered() const {
    std::vector<const Entry*> all;
    for (const auto& [type, vector] : entries_) {
        for (const Entry& e : vector) {
            all.push_back(&e);
        }
    }
    return all;
}

// This const call may fill the mutable cache, so threads sharing a list need a lock even for
// reading.
const std::vector<const AttributeList::Entry*>& AttributeList::OrderedView() const {
    if (!order_.valid) {
        order_.entries = Ordered();
        order_.valid = true;
    }
    return order_.entries;
}

}  // namespace ntfs
