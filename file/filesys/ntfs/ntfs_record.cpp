// File records: the checks of a raw record, attribute lookup in records and through the
// attribute list, the attribute objects' use counts, creating and removing attribute records,
// the deletion of a file at its last release, and the cache of open records.
#include "file/filesys/ntfs/ntfs_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/write_back_trace.h"

namespace ntfs {

namespace {
constexpr uint64_t kTag = 0x4E54460200000100ull;
constexpr uint32_t kMaxAttributeList = 262144;

uint32_t LengthOf(const uint8_t* attributeRecord) noexcept {
    return Get<uint32_t>(attributeRecord, attr::kLength);
}
uint32_t TypeOf(const uint8_t* attributeRecord) noexcept {
    return Get<uint32_t>(attributeRecord, attr::kType);
}
uint32_t BytesInUse(const uint8_t* raw) noexcept {
    return Get<uint32_t>(raw, record::kBytesInUse);
}
uint8_t* FirstAttribute(uint8_t* raw) noexcept {
    return raw + Get<uint16_t>(raw, record::kFirstAttribute);
}
UString NameOf(const uint8_t* attributeRecord) {
    const uint32_t length = attributeRecord[attr::kNameLength];
    const uint32_t offset = Get<uint16_t>(attributeRecord, attr::kNameOffset);
    UString name(length, u'\0');
    std::memcpy(name.data(), attributeRecord + offset, 2 * length);
    return name;
}
uint64_t LowestVcnOf(const uint8_t* attributeRecord) noexcept {
    return attributeRecord[attr::kNonResident] != 0
               ? Get<uint64_t>(attributeRecord, attr::kLowestVcn)
               : 0;
}

void CheckAttributeRecord(const uint8_t* a, uint32_t length) {
    const uint32_t nameLength = a[attr::kNameLength];
    const uint32_t nameOffset = Get<uint16_t>(a, attr::kNameOffset);
    if (nameLength != 0 && uint64_t{nameOffset} + 2 * nameLength > length) {
        Raise(kTag | 1, file_error::corrupted);
    }
    if (a[attr::kNonResident] != 0) {
        const uint32_t pairs = Get<uint16_t>(a, attr::kPairsOffset);
        if (length < attr::kNonResidentHeader || pairs < attr::kNonResidentHeader ||
            pairs >= length) {
            Raise(kTag | 2, file_error::corrupted);
        }
        return;
    }
    const uint64_t valueEnd =
        uint64_t{Get<uint16_t>(a, attr::kValueOffset)} + Get<uint32_t>(a, attr::kValueLength);
    if (length < attr::kResidentHeader || valueEnd > length) {
        Raise(kTag | 3, file_error::corrupted);
    }
}
}  // namespace

void CheckRawRecord(const uint8_t* raw, uint32_t size, bool opened) {
    if (opened && (Get<uint32_t>(raw, 0) != record::kMagic ||
                   (Get<uint16_t>(raw, record::kFlags) & record::kInUse) == 0)) {
        Raise(kTag | 4, file_error::corrupted);
    }
    const uint32_t inUse = BytesInUse(raw);
    const uint32_t allocated = Get<uint32_t>(raw, record::kBytesAllocated);
    const uint32_t first = Get<uint16_t>(raw, record::kFirstAttribute);
    if (allocated > size || inUse > allocated || first < record::kOwnUsaOffset || first % 8 != 0 ||
        uint64_t{first} + 4 > inUse) {
        Raise(kTag | 5, file_error::corrupted);
    }
    uint32_t offset = first;
    for (;;) {
        if (uint64_t{offset} + 4 > inUse) {
            Raise(kTag | 6, file_error::corrupted);
        }
        if (Get<uint32_t>(raw, offset) == record::kEndMarker) {
            return;
        }
        if (uint64_t{offset} + 8 > inUse) {
            Raise(kTag | 7, file_error::corrupted);
        }
        const uint32_t length = Get<uint32_t>(raw, offset + attr::kLength);
        if (length == 0 || length % 8 != 0 || uint64_t{offset} + length > inUse) {
            Raise(kTag | 8, file_error::corrupted);
        }
        CheckAttributeRecord(raw + offset, length);
        offset += length;
    }
}

BaseFileRecord::~BaseFileRecord() = default;

BaseFileRecordImpl::BaseFileRecordImpl(NTFSDriver& driver, uint64_t number, uint8_t* raw)
    : driver_(driver), number_(number), base_(raw) {
    if (base_ != nullptr) {
        return;  // a new record, initialised by the MFT
    }
    base_ = driver_.GetRawRecord(number);
    try {
        CheckRawRecord(base_, driver_.bytes_per_record(), true);
        if (Get<uint16_t>(base_, record::kLinkCount) == 0 ||
            MftReference::Load(base_ + record::kBaseReference).number() != 0) {
            Raise(kTag | 9, file_error::corrupted);
        }
        Attribute* name = FindAttribute(kFileName, 0, {});
        if (name == nullptr) {
            Raise(kTag | 10, file_error::corrupted);
        }
        ReleaseAttribute(name);
    } catch (...) {
        attributes_.clear();
        for (const auto& [n, ext] : extensions_) {
            driver_.ReleaseRawRecord(MftReference{static_cast<uint32_t>(n), 0, 0});
        }
        driver_.ReleaseRawRecord(GetReference());
        throw;
    }
}

BaseFileRecordImpl::BaseFileRecordImpl(NTFSDriver& driver, uint8_t* raw, MftTag)
    : driver_(driver), number_(0), base_(raw), ownsBase_(false) {}

BaseFileRecordImpl::~BaseFileRecordImpl() {
    if (base_ != nullptr && Get<uint16_t>(base_, record::kLinkCount) == 0 && opened_) {
        DeleteFile();
    }
    // The objects go first: none of them may reach a buffer given back.
    std::map<const uint8_t*, AttributeEntry> objects;
    objects.swap(attributes_);
    objects.clear();
    for (const auto& [n, ext] : extensions_) {
        driver_.ReleaseRawRecord(MftReference{static_cast<uint32_t>(n), 0, 0});
    }
    if (base_ != nullptr && ownsBase_) {
        driver_.ReleaseRawRecord(GetReference());
    }
    list_.reset();
}

void BaseFileRecordImpl::operator delete(void* memory) noexcept {
    // Records are destroyed by their owner only; the memory is the owner's.
    TraceWriteBackFailure(0, Common::Error(kTag | 11, file_error::corrupted),
                          u"An NTFS file record was deleted outside its cache");
    (void)memory;
}

void BaseFileRecordImpl::DeleteFile() noexcept {
    const uint32_t size = driver_.bytes_per_record();
    std::vector<std::pair<uint64_t, uint8_t*>> raws;
    try {
        raws.emplace_back(number_, base_);
        if (const AttributeList* list = GetAttributeList()) {
            for (const AttributeList::Entry* entry : list->Ordered()) {
                const MftReference ref = entry->reference();
                if (ref.number() != number_) {
                    raws.emplace_back(ref.number(), RawOf(ref));
                }
            }
        }
    } catch (const Common::Error& failure) {
        TraceWriteBackFailure(driver_.first_sector(), failure,
                              u"An NTFS file's extension records could not be read at deletion");
    }
    std::sort(raws.begin(), raws.end());
    raws.erase(std::unique(raws.begin(), raws.end()), raws.end());
    // The clusters of every non-resident attribute, the attribute list's last.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [n, raw] : raws) {
            for (uint8_t* a = FirstAttribute(raw); TypeOf(a) != record::kEndMarker;
                 a += LengthOf(a)) {
                if (a[attr::kNonResident] == 0 || (TypeOf(a) == kAttributeList) != (pass == 1)) {
                    continue;
                }
                try {
                    const uint32_t pairs = Get<uint16_t>(a, attr::kPairsOffset);
                    RunList runs = RunList::Decode(a + pairs, LengthOf(a) - pairs,
                                                   Get<uint64_t>(a, attr::kLowestVcn),
                                                   Get<uint64_t>(a, attr::kHighestVcn));
                    runs.FreeClusters(driver_);
                } catch (const Common::Error& failure) {
                    TraceWriteBackFailure(driver_.first_sector(), failure,
                                          u"An NTFS attribute's clusters could not be freed");
                }
            }
        }
    }
    (void)size;
    for (const auto& [n, raw] : raws) {
        try {
            driver_.FreeFileRecord(
                MftReference{static_cast<uint32_t>(n), 0, Get<uint16_t>(raw, record::kSequence)});
        } catch (const Common::Error& failure) {
            TraceWriteBackFailure(driver_.first_sector(), failure,
                                  u"An NTFS file record could not be freed");
        }
    }
}

uint8_t* BaseFileRecordImpl::RawOf(const MftReference& reference) {
    const uint64_t n = reference.number();
    if (n == number_) {
        return base_;
    }
    const auto it = extensions_.find(n);
    if (it != extensions_.end()) {
        return it->second;
    }
    uint8_t* raw = driver_.GetRawRecord(n);
    try {
        CheckRawRecord(raw, driver_.bytes_per_record(), true);
        if (MftReference::Load(raw + record::kBaseReference).number() != number_) {
            Raise(kTag | 12, file_error::corrupted);
        }
        extensions_.emplace(n, raw);
    } catch (...) {
        driver_.ReleaseRawRecord(MftReference{static_cast<uint32_t>(n), 0, 0});
        throw;
    }
    return raw;
}

uint8_t* BaseFileRecordImpl::FindInRaw(uint8_t* raw, uint32_t type, const UString& name,
                                       uint64_t lowestVcn, const uint16_t* instance) {
    for (uint8_t* a = FirstAttribute(raw); TypeOf(a) != record::kEndMarker; a += LengthOf(a)) {
        const uint32_t t = TypeOf(a);
        if (t < type) {
            continue;
        }
        if (t > type) {
            return nullptr;
        }
        if (NameOf(a) != name) {
            continue;
        }
        if (instance != nullptr && Get<uint16_t>(a, attr::kInstance) != *instance) {
            continue;
        }
        if (LowestVcnOf(a) == lowestVcn) {
            return a;
        }
    }
    return nullptr;
}

Attribute* BaseFileRecordImpl::Wrap(uint8_t* attributeRecord) {
    const auto it = attributes_.find(attributeRecord);
    if (it != attributes_.end()) {
        ++it->second.uses;
        return it->second.object.get();
    }
    std::unique_ptr<Attribute> object = Attribute::Create(driver_, *this, attributeRecord);
    Attribute* result = object.get();
    AttributeEntry entry;
    entry.uses = 1;
    entry.object = std::move(object);
    attributes_.emplace(attributeRecord, std::move(entry));
    return result;
}

const AttributeList* BaseFileRecordImpl::GetAttributeList() {
    if (!listLoaded_) {
        LoadAttributeList();
    }
    return list_.get();
}

void BaseFileRecordImpl::LoadAttributeList() {
    listLoaded_ = true;
    uint8_t* rec = FindInRaw(base_, kAttributeList, {}, 0, nullptr);
    if (rec == nullptr) {
        return;
    }
    try {
        Attribute* attribute = Wrap(rec);
        AttributeHandle hold(attribute, true, this);
        const uint64_t size = attribute->GetDataSize();
        if (size == 0 || size > kMaxAttributeList) {
            Raise(kTag | 13, file_error::corrupted);
        }
        std::vector<uint8_t> bytes(size);
        if (attribute->Read(0, static_cast<uint32_t>(size), bytes.data()) != size) {
            Raise(kTag | 14, file_error::read);
        }
        auto list = std::make_unique<AttributeList>();
        list->Load(bytes.data(), static_cast<uint32_t>(size));
        list_ = std::move(list);
    } catch (...) {
        listLoaded_ = false;
        throw;
    }
}

Attribute* BaseFileRecordImpl::FindAttribute(uint32_t type, uint64_t lowestVcn,
                                             const UString& name) {
    const AttributeList* list = GetAttributeList();
    if (list == nullptr) {
        uint8_t* rec = FindInRaw(base_, type, name, lowestVcn, nullptr);
        return rec != nullptr ? Wrap(rec) : nullptr;
    }
    const AttributeList::Position position = list->FindByName(type, name, lowestVcn);
    if (!position.valid) {
        return nullptr;
    }
    const AttributeList::Entry& entry = list->At(position);
    const uint16_t instance = entry.instance();
    uint8_t* rec = FindInRaw(RawOf(entry.reference()), type, name, lowestVcn, &instance);
    return rec != nullptr ? Wrap(rec) : nullptr;
}

Attribute* BaseFileRecordImpl::NextAttribute(Attribute* previous) {
    const AttributeList* list = GetAttributeList();
    if (list == nullptr) {
        uint8_t* rec = previous == nullptr
                           ? FirstAttribute(base_)
                           : previous->GetRecordHeader() + LengthOf(previous->GetRecordHeader());
        return TypeOf(rec) == record::kEndMarker ? nullptr : Wrap(rec);
    }
    const std::vector<const AttributeList::Entry*> entries = list->Ordered();
    size_t next = 0;
    if (previous != nullptr) {
        const uint8_t* header = previous->GetRecordHeader();
        const uint64_t holder = NumberOfRaw(RawHolding(header));
        const uint16_t instance = Get<uint16_t>(header, attr::kInstance);
        const uint32_t type = TypeOf(header);
        next = entries.size();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i]->type() == type && entries[i]->reference().number() == holder &&
                entries[i]->instance() == instance) {
                next = i + 1;
                break;
            }
        }
    }
    for (; next < entries.size(); ++next) {
        const AttributeList::Entry& entry = *entries[next];
        const uint16_t instance = entry.instance();
        uint8_t* rec = FindInRaw(RawOf(entry.reference()), entry.type(), entry.name(),
                                 entry.lowest_vcn(), &instance);
        if (rec != nullptr) {
            return Wrap(rec);
        }
        Raise(kTag | 15, file_error::corrupted);  // a list entry naming no attribute record
    }
    return nullptr;
}

Attribute* BaseFileRecordImpl::NextAttributeSkippingExtents(Attribute* previous) {
    if (previous == nullptr) {
        return NextAttribute(nullptr);
    }
    Attribute* next = NextAttribute(previous);
    if (previous->IsResident()) {
        return next;
    }
    const uint32_t type = previous->GetType();
    const UString name = previous->GetName();
    uint64_t highest = Get<uint64_t>(previous->GetRecordHeader(), attr::kHighestVcn);
    while (next != nullptr && !next->IsResident() && next->GetType() == type &&
           next->GetName() == name &&
           Get<uint64_t>(next->GetRecordHeader(), attr::kLowestVcn) == highest + 1) {
        highest = Get<uint64_t>(next->GetRecordHeader(), attr::kHighestVcn);
        AttributeHandle skipped(next, true, this);
        next = NextAttribute(next);
    }
    return next;
}

Attribute* BaseFileRecordImpl::CreateAttribute(uint32_t type, const UString& name,
                                               bool residentOnly) {
    const AttrDefTable::Definition* definition = driver_.GetAttributeDefinitions().Find(type);
    if (definition == nullptr) {
        Raise(kTag | 16, file_error::not_supported);
    }
    if (name.size() > 255 || definition->minimum > 0x10000) {
        Raise(kTag | 17, file_error::corrupted);
    }
    const uint32_t minimum = static_cast<uint32_t>(definition->minimum);
    const uint32_t length = (minimum + 2 * static_cast<uint32_t>(name.size()) + 31) & ~7u;
    std::vector<uint8_t> built(length, 0);
    Put<uint32_t>(built.data(), attr::kType, type);
    Put<uint32_t>(built.data(), attr::kLength, length);
    built[attr::kNameLength] = static_cast<uint8_t>(name.size());
    Put<uint16_t>(built.data(), attr::kNameOffset, attr::kResidentHeader);
    std::memcpy(built.data() + attr::kResidentHeader, name.data(), 2 * name.size());
    Put<uint32_t>(built.data(), attr::kValueLength, minimum);
    Put<uint16_t>(built.data(), attr::kValueOffset,
                  static_cast<uint16_t>(attr::kResidentHeader + 2 * name.size()));
    if (!residentOnly && (definition->flags & attrdef::kResidentOnly) == 0) {
        built = driver_.MakeNonResidentRecord(built.data());
    }
    // The place: after every record of a lower type; among its type, before the first whose
    // name does not sort before the new one.
    const UpcaseTable& upcase = driver_.GetUpcaseTable();
    uint8_t* at = FirstAttribute(base_);
    while (TypeOf(at) != record::kEndMarker &&
           (TypeOf(at) < type ||
            (TypeOf(at) == type && CollateFileNames(upcase, NameOf(at), name) < 0))) {
        at += LengthOf(at);
    }
    const uint32_t inUse = BytesInUse(base_);
    const uint32_t allocated = Get<uint32_t>(base_, record::kBytesAllocated);
    const uint32_t size = static_cast<uint32_t>(built.size());
    if (allocated - inUse < size) {
        // Moving other attributes out to make room comes with the record-space code.
        Raise(kTag | 18, file_error::disk_full);
    }
    const uint32_t offset = static_cast<uint32_t>(at - base_);
    std::memmove(at + size, at, inUse - offset);
    std::memcpy(at, built.data(), size);
    Put<uint32_t>(base_, record::kBytesInUse, inUse + size);
    const uint16_t id = Get<uint16_t>(base_, record::kNextAttributeId);
    Put<uint16_t>(at, attr::kInstance, id);
    Put<uint16_t>(base_, record::kNextAttributeId, static_cast<uint16_t>(id + 1));
    ShiftObjects(at, base_ + inUse, size);
    if (list_ != nullptr) {
        list_->Insert(AttributeList::MakeEntry(GetReference(), at));
        WriteAttributeList();
    }
    driver_.WriteFileRecord(number_);
    return Wrap(at);
}

Attribute* BaseFileRecordImpl::AddAttribute(uint32_t type, const UString& name, bool residentOnly) {
    Attribute* attribute = CreateAttribute(type, name, residentOnly);
    if (type == kFileName) {
        attribute->MarkIndexed();
        ChangeLinkCount(1);
        driver_.WriteFileRecord(number_);
    }
    return attribute;
}

Attribute* BaseFileRecordImpl::DeleteAttribute(Attribute* attribute, bool onlyIfUnshared) {
    const auto it = attributes_.find(attribute->GetRecordHeader());
    if (it == attributes_.end()) {
        Raise(kTag | 19, file_error::corrupted);
    }
    if (onlyIfUnshared && it->second.uses != 1) {
        return attribute;
    }
    it->second.deleteOnRelease = true;
    ReleaseAttribute(attribute);
    return nullptr;
}

Attribute* BaseFileRecordImpl::RemoveAttribute(Attribute* attribute, bool onlyIfUnshared) {
    const uint32_t type = attribute->GetType();
    Attribute* kept = DeleteAttribute(attribute, onlyIfUnshared);
    if (kept == nullptr && type == kFileName) {
        ChangeLinkCount(-1);
        driver_.WriteFileRecord(number_);
    }
    return kept;
}

void BaseFileRecordImpl::ReleaseAttribute(Attribute* attribute) noexcept {
    if (attribute == nullptr) {
        return;
    }
    const auto it = attributes_.find(attribute->GetRecordHeader());
    if (it == attributes_.end() || --it->second.uses != 0) {
        return;
    }
    uint8_t* header = const_cast<uint8_t*>(it->first);
    const bool remove = it->second.deleteOnRelease;
    std::unique_ptr<Attribute> object = std::move(it->second.object);
    attributes_.erase(it);
    object.reset();
    if (remove) {
        RemoveAttributeRecord(header);
    }
}

void BaseFileRecordImpl::ShiftObjects(const uint8_t* from, const uint8_t* end, int64_t delta) {
    std::vector<const uint8_t*> moved;
    for (const auto& [header, entry] : attributes_) {
        if (header >= from && header < end) {
            moved.push_back(header);
        }
    }
    // Upward from the highest, downward from the lowest: no new key meets one not moved yet.
    if (delta > 0) {
        std::reverse(moved.begin(), moved.end());
    }
    for (const uint8_t* old : moved) {
        auto node = attributes_.extract(old);
        uint8_t* now = const_cast<uint8_t*>(old) + delta;
        node.key() = now;
        node.mapped().object->Rebind(now);
        attributes_.insert(std::move(node));
    }
}

uint8_t* BaseFileRecordImpl::RawHolding(const uint8_t* attributeRecord) const noexcept {
    const uint32_t size = driver_.bytes_per_record();
    if (attributeRecord >= base_ && attributeRecord < base_ + size) {
        return base_;
    }
    for (const auto& [n, raw] : extensions_) {
        if (attributeRecord >= raw && attributeRecord < raw + size) {
            return raw;
        }
    }
    return nullptr;
}

uint64_t BaseFileRecordImpl::NumberOfRaw(const uint8_t* raw) const noexcept {
    if (raw == base_) {
        return number_;
    }
    for (const auto& [n, r] : extensions_) {
        if (r == raw) {
            return n;
        }
    }
    return number_;
}

void BaseFileRecordImpl::RemoveAttributeRecord(uint8_t* header) noexcept {
    try {
        uint8_t* raw = RawHolding(header);
        if (raw == nullptr) {
            return;
        }
        const uint64_t holder = NumberOfRaw(raw);
        const MftReference holderReference{static_cast<uint32_t>(holder), 0,
                                           Get<uint16_t>(raw, record::kSequence)};
        if (list_ != nullptr) {
            const AttributeList::Position position = list_->FindById(
                TypeOf(header), holderReference, Get<uint16_t>(header, attr::kInstance));
            list_->Erase(position);
        }
        if (header[attr::kNonResident] != 0) {
            const uint32_t pairs = Get<uint16_t>(header, attr::kPairsOffset);
            RunList runs = RunList::Decode(header + pairs, LengthOf(header) - pairs,
                                           Get<uint64_t>(header, attr::kLowestVcn),
                                           Get<uint64_t>(header, attr::kHighestVcn));
            runs.FreeClusters(driver_);
        }
        const uint32_t length = LengthOf(header);
        const uint32_t inUse = BytesInUse(raw);
        const uint32_t offset = static_cast<uint32_t>(header - raw);
        std::memmove(header, header + length, inUse - offset - length);
        Put<uint32_t>(raw, record::kBytesInUse, inUse - length);
        ShiftObjects(header + length, raw + inUse, -int64_t{length});
        if (list_ != nullptr) {
            WriteAttributeList();
        }
        if (raw != base_ && TypeOf(FirstAttribute(raw)) == record::kEndMarker) {
            driver_.FreeFileRecord(holderReference);
        } else {
            driver_.WriteFileRecord(holder);
        }
    } catch (const Common::Error& failure) {
        TraceWriteBackFailure(driver_.first_sector(), failure,
                              u"An NTFS attribute record could not be removed");
    }
}

void BaseFileRecordImpl::WriteAttributeList() {
    if (writingList_ || list_ == nullptr) {
        return;
    }
    writingList_ = true;
    try {
        uint8_t* rec = FindInRaw(base_, kAttributeList, {}, 0, nullptr);
        Attribute* attribute =
            rec != nullptr ? Wrap(rec) : CreateAttribute(kAttributeList, {}, true);
        AttributeHandle hold(attribute, true, this);
        std::vector<uint8_t> bytes(list_->SerializedSize());
        list_->Serialize(bytes.data(), driver_.GetUpcaseTable());
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        (void)attribute->SetSize(size, true);
        if (attribute->Write(0, size, bytes.data()) != size) {
            Raise(kTag | 20, file_error::write);
        }
    } catch (...) {
        writingList_ = false;
        throw;
    }
    writingList_ = false;
}

void BaseFileRecordImpl::ChangeLinkCount(int delta) {
    const int count = Get<uint16_t>(base_, record::kLinkCount) + delta;
    Put<uint16_t>(base_, record::kLinkCount, static_cast<uint16_t>(std::max(count, 0)));
}

void BaseFileRecordImpl::WriteRecords() {
    driver_.WriteFileRecord(number_);
    for (const auto& [n, raw] : extensions_) {
        driver_.WriteFileRecord(n);
    }
}

MftReference BaseFileRecordImpl::GetReference() const {
    return MftReference{static_cast<uint32_t>(number_), 0, Get<uint16_t>(base_, record::kSequence)};
}

uint32_t BaseFileRecordImpl::GetMaxAttributeRecordSize() const {
    const uint32_t allocated = Get<uint32_t>(base_, record::kBytesAllocated);
    return allocated - 8 * ((2 * (allocated / driver_.sector_size()) + 7) / 8) - 56;
}

BaseFileRecord* BaseFileRecordImpl::MarkOpened() {
    opened_ = true;
    return this;
}

bool BaseFileRecordImpl::CanMoveAttribute(const uint8_t* attributeRecord) {
    const uint8_t* raw = RawHolding(attributeRecord);
    return raw != nullptr && MayMove(raw, attributeRecord);
}

bool BaseFileRecordImpl::MayMove(const uint8_t* raw, const uint8_t* attributeRecord) {
    return LengthOf(attributeRecord) >= (driver_.bytes_per_record() * 5) >> 4 ||
           TypeOf(attributeRecord) == kAttributeList;
}

bool MftBaseFileRecordImpl::MayMove(const uint8_t* raw, const uint8_t* attributeRecord) {
    if (TypeOf(attributeRecord) == kData &&
        MftReference::Load(raw + record::kBaseReference).number() != 0) {
        return false;
    }
    return BaseFileRecordImpl::MayMove(raw, attributeRecord);
}

bool BaseFileRecordImpl::ResizeAttributeRecord(uint8_t* attributeRecord, uint32_t newLength,
                                               bool mayMakeRoom) {
    uint8_t* raw = RawHolding(attributeRecord);
    if (raw == nullptr) {
        Raise(kTag | 21, file_error::corrupted);
    }
    const uint32_t oldLength = LengthOf(attributeRecord);
    if (newLength == oldLength) {
        return true;
    }
    const uint32_t inUse = BytesInUse(raw);
    const uint32_t allocated = Get<uint32_t>(raw, record::kBytesAllocated);
    if (newLength > oldLength && newLength - oldLength > allocated - inUse) {
        // Making room by moving attributes out comes with the record-space code; until then a
        // record that is full stays full.
        (void)mayMakeRoom;
        Raise(kTag | 22, file_error::disk_full);
    }
    uint8_t* tail = attributeRecord + oldLength;
    const uint32_t tailBytes = inUse - static_cast<uint32_t>(tail - raw);
    const int64_t delta = int64_t{newLength} - oldLength;
    std::memmove(attributeRecord + newLength, tail, tailBytes);
    if (delta > 0) {
        std::memset(tail, 0, static_cast<size_t>(delta));
    }
    Put<uint32_t>(attributeRecord, attr::kLength, newLength);
    Put<uint32_t>(raw, record::kBytesInUse, static_cast<uint32_t>(inUse + delta));
    ShiftObjects(tail, raw + inUse, delta);
    return true;
}

void BaseFileRecordImpl::InsertAttributeRecords(const uint8_t* records, uint32_t count) {
    Raise(kTag | 23, file_error::not_supported);
}

// The cache of open records.

FileRecordCache::~FileRecordCache() {
    entries_.clear();
}

BaseFileRecordImpl& FileRecordCache::Get(uint64_t number) {
    auto it = entries_.find(number);
    if (it != entries_.end()) {
        ++it->second.uses;
    } else {
        it = entries_.try_emplace(number).first;
        try {
            it->second.record.emplace(driver_, number);
        } catch (...) {
            entries_.erase(it);
            throw;
        }
        it->second.uses = 1;
    }
    it->second.record->MarkOpened();
    return *it->second.record;
}

BaseFileRecordImpl& FileRecordCache::CreateRecord(MftReference& reference) {
    uint8_t* raw = driver_.AllocateFileRecord(reference, nullptr);
    if (raw == nullptr) {
        // The number taken held a record in use: nothing may be made of it.
        Raise(kTag | 24, file_error::disk_full);
    }
    auto it = entries_.try_emplace(reference.number()).first;
    it->second.record.emplace(driver_, reference.number(), raw);
    it->second.uses = 1;
    it->second.record->MarkOpened();
    return *it->second.record;
}

void FileRecordCache::Release(BaseFileRecord& record) noexcept {
    const auto it = entries_.find(record.GetReference().number());
    if (it == entries_.end()) {
        return;
    }
    if (--it->second.uses == 0) {
        entries_.erase(it);
    }
}

// Holds.

FileRecordHandle::FileRecordHandle(FileRecordHandle&& other) noexcept
    : record_(other.record_), release_(other.release_), driver_(other.driver_) {
    other.record_ = nullptr;
}

FileRecordHandle& FileRecordHandle::operator=(FileRecordHandle&& other) noexcept {
    if (this != &other) {
        Reset();
        record_ = other.record_;
        release_ = other.release_;
        driver_ = other.driver_;
        other.record_ = nullptr;
    }
    return *this;
}

void FileRecordHandle::Set(NTFSDriver& driver, BaseFileRecord* record, bool release) noexcept {
    Reset();
    driver_ = &driver;
    record_ = record;
    release_ = release;
}

void FileRecordHandle::Reset() noexcept {
    if (record_ != nullptr && release_ && driver_ != nullptr) {
        driver_->ReleaseFileRecord(*record_);
    }
    record_ = nullptr;
}

AttributeHandle::AttributeHandle(AttributeHandle&& other) noexcept
    : attribute_(other.attribute_), release_(other.release_), record_(other.record_) {
    other.attribute_ = nullptr;
}

AttributeHandle& AttributeHandle::operator=(AttributeHandle&& other) noexcept {
    if (this != &other) {
        Reset();
        attribute_ = other.attribute_;
        release_ = other.release_;
        record_ = other.record_;
        other.attribute_ = nullptr;
    }
    return *this;
}

void AttributeHandle::Set(Attribute* attribute, bool release, BaseFileRecord* record) noexcept {
    Reset();
    attribute_ = attribute;
    release_ = release;
    record_ = record;
}

void AttributeHandle::Reset() noexcept {
    if (attribute_ != nullptr && release_ && record_ != nullptr) {
        record_->ReleaseAttribute(attribute_);
    }
    attribute_ = nullptr;
}

}  // namespace ntfs
