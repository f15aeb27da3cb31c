// File records: the checks of a raw record, attribute lookup in records and through the
// attribute list, the attribute objects' use counts, creating and removing attribute records,
// the deletion of a file at its last release, and the cache of open records.
#include "file/filesys/ntfs/ntfs_record.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/filesys/ntfs/ntfs_extend_indexes.h"
#include "file/write_back_trace.h"

namespace ntfs {

namespace {
// The low byte is zero so that a site number can be or-ed in without touching the upper bits. The
// numbers used below run up to 40; a new Raise needs one that is not taken yet, or two failures
// can no longer be told apart.
constexpr uint64_t kTag = 0x4E54460200000100ull;
// Upper bound, 256 KiB, on the size read from the volume before LoadAttributeList allocates a
// buffer of that size.
constexpr uint32_t kMaxAttributeList = 262144;
// The MFT's first extension record goes to this fixed number instead of one from the allocator.
constexpr uint32_t kFirstExtensionOfMft = 15;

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
// The length counts UTF-16 units, hence the doubled byte count. The result is a copy, so it stays
// valid when the record moves; an unnamed attribute gives an empty string. The bounds were tested
// by CheckAttributeRecord, not here.
UString NameOf(const uint8_t* attributeRecord) {
    const uint32_t length = attributeRecord[attr::kNameLength];
    const uint32_t offset = Get<uint16_t>(attributeRecord, attr::kNameOffset);
    UString name(length, u'\0');
    std::memcpy(name.data(), attributeRecord + offset, 2 * length);
    return name;
}
// A resident attribute has no VCN field and counts as starting at 0. A lookup for VCN 0 thus finds
// a resident attribute as well as the first extent of a non-resident one.
uint64_t LowestVcnOf(const uint8_t* attributeRecord) noexcept {
    return attributeRecord[attr::kNonResident] != 0
               ? Get<uint64_t>(attributeRecord, attr::kLowestVcn)
               : 0;
}

// The caller has already shown that the length lies within the bytes in use; this tests what the
// header points to within that length. A name of 4 units at offset 24 ends at 32, so a length of
// 32 passes and one of 24 is refused.
void CheckAttributeRecord(const uint8_t* a, uint32_t length) {
    const uint32_t nameLength = a[attr::kNameLength];
    const uint32_t nameOffset = Get<uint16_t>(a, attr::kNameOffset);
    if (nameLength != 0 && uint64_t{nameOffset} + 2 * nameLength > length) {
        Raise(kTag | 1, file_error::corrupted);
    }
    // The mapping pairs must begin behind the header and before the end of the record. Code that
    // decodes runs passes the length minus this offset, which would wrap around if the offset lay
    // beyond the end.
    if (a[attr::kNonResident] != 0) {
        const uint32_t pairs = Get<uint16_t>(a, attr::kPairsOffset);
        if (length < attr::kNonResidentHeader || pairs < attr::kNonResidentHeader ||
            pairs >= length) {
            Raise(kTag | 2, file_error::corrupted);
        }
        return;
    }
    // Added in 64 bits because the value length comes from the volume: 0xFFFFFFF8 plus an offset
    // of 24 would wrap to 16 in 32 bits and pass the test below.
    const uint64_t valueEnd =
        uint64_t{Get<uint16_t>(a, attr::kValueOffset)} + Get<uint32_t>(a, attr::kValueLength);
    if (length < attr::kResidentHeader || valueEnd > length) {
        Raise(kTag | 3, file_error::corrupted);
    }
}
}  // namespace

// The walks elsewhere step from record to record by length until the end marker, without bounds
// tests of their own, so a buffer has to pass here before FindInRaw or the like may touch it. With
// opened false, the magic and the in-use flag are not looked at, only the structure.
void CheckRawRecord(const uint8_t* raw, uint32_t size, bool opened) {
    if (opened && (Get<uint32_t>(raw, 0) != record::kMagic ||
                   (Get<uint16_t>(raw, record::kFlags) & record::kInUse) == 0)) {
        Raise(kTag | 4, file_error::corrupted);
    }
    const uint32_t inUse = BytesInUse(raw);
    const uint32_t allocated = Get<uint32_t>(raw, record::kBytesAllocated);
    const uint32_t first = Get<uint16_t>(raw, record::kFirstAttribute);
    // Bytes in use may not exceed the allocated size: the free space is computed later as an
    // unsigned difference of the two. The last term leaves room for at least the four bytes of an
    // end marker.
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
        // An end marker needs only four bytes, but a real attribute has its length in the next
        // four, so these must be in use too before they are read.
        if (uint64_t{offset} + 8 > inUse) {
            Raise(kTag | 7, file_error::corrupted);
        }
        const uint32_t length = Get<uint32_t>(raw, offset + attr::kLength);
        // A zero length would keep this loop, and every later walk, at the same offset for good.
        // Multiples of eight keep the following headers aligned.
        if (length == 0 || length % 8 != 0 || uint64_t{offset} + length > inUse) {
            Raise(kTag | 8, file_error::corrupted);
        }
        CheckAttributeRecord(raw + offset, length);
        offset += length;
    }
}

BaseFileRecord::~BaseFileRecord() = default;

// With a buffer given, nothing is checked. Without one, the record is fetched and must be the base
// record of a file still linked, with a file name attribute that can be found.
BaseFileRecordImpl::BaseFileRecordImpl(NTFSDriver& driver, uint64_t number, uint8_t* raw)
    : driver_(driver), number_(number), base_(raw) {
    if (base_ != nullptr) {
        return;  // a new record, initialised by the MFT
    }
    base_ = driver_.GetRawRecord(number);
    try {
        CheckRawRecord(base_, driver_.bytes_per_record(), true);
        // A link count of zero means no name leads to the file, and a non-zero base reference
        // marks an extension record of some other file. Neither can be opened by its own number.
        if (Get<uint16_t>(base_, record::kLinkCount) == 0 ||
            !(MftReference::Load(base_ + record::kBaseReference) == MftReference{})) {
            Raise(kTag | 9, file_error::corrupted);
        }
        // The lookup loads the attribute list if there is one and reads the extension record that
        // holds the name, so a broken list already shows up while opening. The use it adds is
        // given back below.
        Attribute* name = FindAttribute(kFileName, 0, {});
        if (name == nullptr) {
            Raise(kTag | 10, file_error::corrupted);
        }
        ReleaseAttribute(name);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the buffers have
        // to be given back here. The attribute objects go first because they point into those
        // buffers.
        attributes_.clear();
        for (const auto& [n, ext] : extensions_) {
            driver_.ReleaseRawRecord(MftReference{static_cast<uint32_t>(n), 0, 0});
        }
        driver_.ReleaseRawRecord(GetReference());
        throw;
    }
}

// For the MFT's own record: the number is 0 and the buffer belongs to someone else, so the
// destructor leaves it alone. No checks are made here.
BaseFileRecordImpl::BaseFileRecordImpl(NTFSDriver& driver, uint8_t* raw, MftTag)
    : driver_(driver), number_(0), base_(raw), ownsBase_(false) {}

// This is where a file without links disappears: the count is tested when the last user lets go.
// Only a record marked as opened qualifies, and deletion has to come first since it still needs
// the attributes and the buffers.
BaseFileRecordImpl::~BaseFileRecordImpl() {
    if (base_ != nullptr && Get<uint16_t>(base_, record::kLinkCount) == 0 && opened_) {
        DeleteFile();
    }
    // The objects go first: none of them may reach a buffer given back.
    std::map<const uint8_t*, AttributeEntry> objects;
    // Swapped out before being cleared, so that a ReleaseAttribute made while an object is
    // destroyed meets an empty map and returns, rather than a map half torn down.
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

// Called from the destructor, so nothing may escape. Each stage catches its own failure, traces it
// and goes on: what could not be freed stays taken on the volume, and the rest is still given
// back. The buffers themselves are released afterwards by the destructor.
void BaseFileRecordImpl::DeleteFile() noexcept {
    const uint32_t size = driver_.bytes_per_record();
    // The file's object id leaves $ObjId's index with it.
    if (ObjectIdIndex* ids = driver_.GetObjectIdIndex()) {
        try {
            AttributeHandle id(FindAttribute(kObjectId, 0, {}), true, this);
            // A file without an object id gives an empty handle, and a short value is passed over
            // as well; in both cases the index is left as it is.
            uint8_t objectId[16];
            if (id && id->Read(0, sizeof objectId, objectId) == sizeof objectId) {
                ids->RemoveObjectId(objectId);
            }
        } catch (const Common::Error& failure) {
            TraceWriteBackFailure(driver_.first_sector(), failure,
                                  u"A deleted NTFS file's object id could not leave $ObjId");
        }
    }
    std::vector<std::pair<uint64_t, uint8_t*>> raws;
    try {
        // The base record is collected before the list is touched, so it is freed even if the list
        // or an extension cannot be read. RawOf keeps what it loads in extensions_, so these
        // pointers stay valid to the end of the method.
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
    // The list has an entry per attribute, so an extension record with three attributes was
    // collected three times. Without removing the duplicates its clusters and its number would be
    // freed three times.
    std::sort(raws.begin(), raws.end());
    raws.erase(std::unique(raws.begin(), raws.end()), raws.end());
    // The clusters of every non-resident attribute, the attribute list's last.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [n, raw] : raws) {
            for (uint8_t* a = FirstAttribute(raw); TypeOf(a) != record::kEndMarker;
                 a += LengthOf(a)) {
                // The first pass skips the attribute list and the second skips everything else.
                // Resident attributes own no clusters and drop out in both.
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
    // The sequence number comes from the record itself, because the reference handed to the driver
    // is for the record as it stands now.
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

// Gives the buffer of a record of this file: the base, an extension already held, or one read now.
// A buffer read here stays in extensions_ until the extension is dropped or this object goes, so
// callers do not release it.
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
        // The extension must name this file as its base. Without the test, a damaged list entry
        // could let attributes of another file be read and changed through this one.
        if (MftReference::Load(raw + record::kBaseReference).number() != number_) {
            Raise(kTag | 12, file_error::corrupted);
        }
        // Inside the try because the insertion can fail too; until it succeeds nobody else would
        // give the buffer back.
        extensions_.emplace(n, raw);
    } catch (...) {
        driver_.ReleaseRawRecord(MftReference{static_cast<uint32_t>(n), 0, 0});
        throw;
    }
    return raw;
}

// Attribute records lie in ascending order of type, so the search ends at the first larger one.
// Names are compared exactly, without regard to the upcase table. Extents of one stream share type
// and name and differ in their lowest VCN. A null instance means that any id will do.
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

// There is one object per attribute record, keyed by the address of its header. Every call adds a
// use that must be matched by a ReleaseAttribute. As the key is an address, any code that moves
// record bytes must also move the entries, through ShiftObjects or MoveObjects.
Attribute* BaseFileRecordImpl::Wrap(uint8_t* attributeRecord) {
    const auto it = attributes_.find(attributeRecord);
    if (it != attributes_.end()) {
        ++it->second.uses;
        return it->second.object.get();
    }
    // Created before the map is touched, so a failure here leaves no empty entry behind.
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
    // Set before the work is done: reading the list's own attribute may ask for the list again,
    // and must then get null and not start over. On failure it is cleared, so that a later call
    // tries once more.
    listLoaded_ = true;
    uint8_t* rec = FindInRaw(base_, kAttributeList, {}, 0, nullptr);
    // With listLoaded_ set and list_ null, the file is known to have no list and all its
    // attributes lie in the base record.
    if (rec == nullptr) {
        return;
    }
    try {
        Attribute* attribute = Wrap(rec);
        AttributeHandle hold(attribute, true, this);
        const uint64_t size = attribute->GetDataSize();
        // The size comes from the volume, so it is bounded before it decides an allocation.
        if (size == 0 || size > kMaxAttributeList) {
            Raise(kTag | 13, file_error::corrupted);
        }
        std::vector<uint8_t> bytes(size);
        if (attribute->Read(0, static_cast<uint32_t>(size), bytes.data()) != size) {
            Raise(kTag | 14, file_error::read);
        }
        auto list = std::make_unique<AttributeList>();
        list->Load(bytes.data(), static_cast<uint32_t>(size));
        // Stored only after loading has succeeded, so a list that was read in part is never seen
        // by other methods.
        list_ = std::move(list);
    } catch (...) {
        listLoaded_ = false;
        throw;
    }
}

// The result carries a use for the caller to release; null means there is no such attribute.
// Without a list the base record is searched directly. With one, the entry gives the record and
// the instance id, and the attribute is then looked up in that record.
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

// The previous attribute must still be held, since its header tells where the walk stands; callers
// release it only after this returns. The result carries a use of its own. Without a list the walk
// follows the base record, with one it follows the order of the entries.
Attribute* BaseFileRecordImpl::NextAttribute(Attribute* previous) {
    const AttributeList* list = GetAttributeList();
    if (list == nullptr) {
        uint8_t* rec = previous == nullptr
                           ? FirstAttribute(base_)
                           : previous->GetRecordHeader() + LengthOf(previous->GetRecordHeader());
        return TypeOf(rec) == record::kEndMarker ? nullptr : Wrap(rec);
    }
    const std::vector<const AttributeList::Entry*>& entries = list->OrderedView();
    size_t next = 0;
    if (previous != nullptr) {
        const uint8_t* header = previous->GetRecordHeader();
        const uint64_t holder = NumberOfRaw(RawHolding(header));
        const uint16_t instance = Get<uint16_t>(header, attr::kInstance);
        const uint32_t type = TypeOf(header);
        // Type, record number and instance id together identify an entry, as ids are given out per
        // record and repeat between records.
        const auto names = [&](size_t i) {
            return entries[i]->type() == type && entries[i]->reference().number() == holder &&
                   entries[i]->instance() == instance;
        };
        // A walk from start to end finds its place without searching: after entry 4 was returned
        // the hint is 5, entry 4 still names the previous attribute, and the walk goes on at 5.
        // The hint is checked each time, so two walks at once or a changed list lead to the search
        // below.
        if (listWalkNext_ > 0 && listWalkNext_ <= entries.size() && names(listWalkNext_ - 1)) {
            next = listWalkNext_;
        } else {
            // If no entry names the previous attribute, this value stays and the walk ends with
            // null.
            next = entries.size();
            for (size_t i = 0; i < entries.size(); ++i) {
                if (names(i)) {
                    next = i + 1;
                    break;
                }
            }
        }
    }
    for (; next < entries.size(); ++next) {
        const AttributeList::Entry& entry = *entries[next];
        const uint16_t instance = entry.instance();
        uint8_t* rec = FindInRaw(RawOf(entry.reference()), entry.type(), entry.name(),
                                 entry.lowest_vcn(), &instance);
        if (rec != nullptr) {
            listWalkNext_ = next + 1;
            return Wrap(rec);
        }
        Raise(kTag | 15, file_error::corrupted);  // a list entry naming no attribute record
    }
    return nullptr;
}

// Steps over the further extents of the stream just visited. With a first extent of VCN 0 to 99, a
// following one of the same type and name starting at 100 is skipped, and the highest VCN becomes
// its own end for the next comparison. The previous attribute stays held by the caller.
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
        // Holds the skipped extent until the next one has been found from it, then releases it,
        // also when that search throws.
        AttributeHandle skipped(next, true, this);
        next = NextAttribute(next);
    }
    return next;
}

// Builds a zero-filled resident record with the smallest value the volume's definition of the type
// allows, turns it into the non-resident form where permitted, and puts it into the base record.
// The result carries a use. The link count is left to callers such as AddAttribute.
Attribute* BaseFileRecordImpl::CreateAttribute(uint32_t type, const UString& name,
                                               bool residentOnly) {
    const AttrDefTable::Definition* definition = driver_.GetAttributeDefinitions().Find(type);
    if (definition == nullptr) {
        Raise(kTag | 16, file_error::not_supported);
    }
    // The name length is stored in one byte. The bound on the minimum keeps the length computed
    // below far from the 32-bit limit.
    if (name.size() > 255 || definition->minimum > 0x10000) {
        Raise(kTag | 17, file_error::corrupted);
    }
    const uint32_t minimum = static_cast<uint32_t>(definition->minimum);
    // The 31 is the 24-byte resident header plus 7 for rounding up to eight. A minimum of 5
    // without a name gives 36, cut to 32, where 29 bytes are needed; a minimum of 0 with 4 name
    // units gives 39, cut to 32, which fits exactly.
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
    // Wrapped at once: writing the list may move the new record, and its object follows.
    Attribute* attribute = Wrap(InsertAttributeRecord(number_, base_, built.data()));
    try {
        // The entry is made from the inserted record, not from the bytes built above, because the
        // insertion assigns the instance id.
        if (list_ != nullptr && type != kAttributeList) {  // the list does not list itself
            list_->Insert(AttributeList::MakeEntry(GetReference(), attribute->GetRecordHeader()));
            WriteAttributeList();
        }
        driver_.WriteFileRecord(number_);
    } catch (...) {
        ReleaseAttribute(attribute);
        throw;
    }
    return attribute;
}

// Finds the first record of a larger type, or of the same type whose name does not collate before
// the new one; otherwise the end marker. FindInRaw stops at the first larger type, so an attribute
// placed out of this order would not be found.
uint8_t* BaseFileRecordImpl::InsertionPoint(uint8_t* raw, uint32_t type,
                                            const UString& name) const {
    const UpcaseTable& upcase = driver_.GetUpcaseTable();
    uint8_t* at = FirstAttribute(raw);
    while (TypeOf(at) != record::kEndMarker &&
           (TypeOf(at) < type ||
            (TypeOf(at) == type && CollateFileNames(upcase, NameOf(at), name) < 0))) {
        at += LengthOf(at);
    }
    return at;
}

// Returns where the record ended up, which callers must use from then on. Any pointer into the
// file's records taken before the call may be stale, since making room moves bytes. The attribute
// list is left to the caller.
uint8_t* BaseFileRecordImpl::InsertAttributeRecord(uint64_t number, uint8_t* raw,
                                                   const uint8_t* attributeRecord) {
    // Making room may move the bytes given when they lie in a record of this file.
    const std::vector<uint8_t> built(attributeRecord, attributeRecord + LengthOf(attributeRecord));
    const uint32_t size = static_cast<uint32_t>(built.size());
    const uint32_t type = TypeOf(built.data());
    const UString name = NameOf(built.data());
    const uint32_t allocated = Get<uint32_t>(raw, record::kBytesAllocated);
    // The 8 bytes are the end marker and the word after it. This rules out sizes for which the
    // loop below could not succeed however much it moved away.
    if (uint64_t{size} + Get<uint16_t>(raw, record::kFirstAttribute) + 8 > allocated) {
        Raise(kTag | 18, file_error::disk_full);  // not even an empty record holds it
    }
    uint8_t* at = InsertionPoint(raw, type, name);
    // Each round converts, moves or splits something off; a record where that stops helping
    // is refused rather than worked on without end.
    constexpr int kRounds = 64;
    for (int round = 0; allocated - BytesInUse(raw) < size; ++round) {
        if (round == kRounds) {
            Raise(kTag | 40, file_error::disk_full);
        }
        MakeRoom(number, raw, at, size);
        // Found again after each round, because the records before or after the place may have
        // moved, shrunk or left.
        at = InsertionPoint(raw, type, name);
    }
    const uint32_t inUse = BytesInUse(raw);
    const uint32_t offset = static_cast<uint32_t>(at - raw);
    // The bytes in use include the end marker, so it moves up along with the records behind the
    // insertion.
    std::memmove(at + size, at, inUse - offset);
    std::memcpy(at, built.data(), size);
    Put<uint32_t>(raw, record::kBytesInUse, inUse + size);
    const uint16_t id = Get<uint16_t>(raw, record::kNextAttributeId);
    // The id in the given bytes is replaced by the next one of this record. A list entry for the
    // attribute can therefore only be made afterwards.
    Put<uint16_t>(at, attr::kInstance, id);
    Put<uint16_t>(raw, record::kNextAttributeId, static_cast<uint16_t>(id + 1));
    // Takes the old end of the used bytes, because the keys still hold the addresses from before
    // the move.
    ShiftObjects(at, raw + inUse, size);
    driver_.WriteFileRecord(NumberOfRaw(raw));
    return at;
}

// Does one thing per call and leaves it to the caller to see whether that was enough. Of the three
// longest attributes, the first that may move is converted if resident, or sent to an extension
// record if not. If none helps, the record is split. Pointers into the record are stale
// afterwards.
void BaseFileRecordImpl::MakeRoom(uint64_t number, uint8_t* raw, const uint8_t* insertion,
                                  uint32_t wanted) {
    std::vector<uint8_t*> longest;
    for (uint8_t* a = FirstAttribute(raw); TypeOf(a) != record::kEndMarker; a += LengthOf(a)) {
        longest.push_back(a);
    }
    // Stable, so that attributes of equal length are tried in their order in the record.
    std::stable_sort(longest.begin(), longest.end(),
                     [](const uint8_t* x, const uint8_t* y) { return LengthOf(x) > LengthOf(y); });
    longest.resize(std::min<size_t>(longest.size(), 3));
    for (uint8_t* a : longest) {
        if (!MayMove(raw, a)) {
            continue;
        }
        if (a[attr::kNonResident] == 0) {
            const AttrDefTable::Definition* definition =
                driver_.GetAttributeDefinitions().Find(TypeOf(a));
            // A type the volume does not define is left where it is, as a resident-only one.
            if (definition == nullptr || (definition->flags & attrdef::kResidentOnly) != 0) {
                continue;
            }
            ConvertToNonResident(number, raw, a);
            return;
        }
        // A non-resident attribute list cannot leave the base record, where LoadAttributeList
        // looks for it, so the loop goes on to the next candidate.
        if (TypeOf(a) != kAttributeList) {
            MoveAttributeToExtension(number, raw, a);
            return;
        }
    }
    SplitRecord(number, raw, insertion, wanted);
}

// Replaces a resident record by its non-resident form. If the new form fits, it takes the same
// place and id. If not, the old record is taken out and the new one inserted as if it were new,
// with a new id and perhaps in a different place.
void BaseFileRecordImpl::ConvertToNonResident(uint64_t number, uint8_t* raw,
                                              uint8_t* attributeRecord) {
    std::vector<uint8_t> form = driver_.MakeNonResidentRecord(attributeRecord);
    const uint32_t oldLength = LengthOf(attributeRecord);
    const uint32_t newLength = static_cast<uint32_t>(form.size());
    const uint32_t inUse = BytesInUse(raw);
    const uint32_t allocated = Get<uint32_t>(raw, record::kBytesAllocated);
    const uint32_t offset = static_cast<uint32_t>(attributeRecord - raw);
    uint8_t* tail = attributeRecord + oldLength;
    const uint32_t tailBytes = inUse - offset - oldLength;
    // The first comparison has to come first: for a shorter form the unsigned difference in the
    // second would wrap. Going from 72 to 80 bytes needs 8 free bytes in the record.
    if (newLength <= oldLength || newLength - oldLength <= allocated - inUse) {
        // In place: same id, so the list entry stays as it is.
        const int64_t delta = int64_t{newLength} - oldLength;
        std::memmove(attributeRecord + newLength, tail, tailBytes);
        std::memcpy(attributeRecord, form.data(), newLength);
        Put<uint32_t>(raw, record::kBytesInUse, static_cast<uint32_t>(inUse + delta));
        ShiftObjects(tail, raw + inUse, delta);
        // The address is the same but the bytes at it are now of the other form, so the object has
        // to take them in again.
        if (Attribute* object = ObjectOf(attributeRecord)) {
            object->Rebind(attributeRecord);
        }
        driver_.WriteFileRecord(NumberOfRaw(raw));
        return;
    }
    // The longer form goes in anew (making room in turn); the object and list entry follow.
    const MftReference holder = ReferenceOfRaw(raw);
    // The entry is found through the old id and holder, which can only be read while the old
    // record is still there.
    if (list_ != nullptr) {
        const AttributeList::Position position = list_->FindById(
            TypeOf(attributeRecord), holder, Get<uint16_t>(attributeRecord, attr::kInstance));
        if (position.valid) {
            list_->Erase(position);
        }
    }
    // Taken out of the map before the gap is closed: the next record moves to this very address,
    // and its object would otherwise meet a key in use.
    auto node = attributes_.extract(attributeRecord);
    std::memmove(attributeRecord, tail, tailBytes);
    Put<uint32_t>(raw, record::kBytesInUse, inUse - oldLength);
    ShiftObjects(tail, raw + inUse, -int64_t{oldLength});
    uint8_t* placed = InsertAttributeRecord(number, raw, form.data());
    if (node) {
        node.key() = placed;
        node.mapped().object->Rebind(placed);
        attributes_.insert(std::move(node));
    }
    // Tested afresh, since making room may have given the file its first list in the meantime. The
    // entry is built from the placed record, which carries the new id.
    if (list_ != nullptr) {
        list_->Insert(AttributeList::MakeEntry(ReferenceOfRaw(RawHolding(placed)), placed));
        WriteAttributeList();
    }
}

// Each file name attribute counts as a link, so the count in the base record goes up with it and
// is written out.
Attribute* BaseFileRecordImpl::AddAttribute(uint32_t type, const UString& name, bool residentOnly) {
    Attribute* attribute = CreateAttribute(type, name, residentOnly);
    if (type == kFileName) {
        attribute->MarkIndexed();
        ChangeLinkCount(1);
        driver_.WriteFileRecord(number_);
    }
    return attribute;
}

// Takes over the caller's use when it returns null; the record itself disappears with the last
// release, which may come later. With onlyIfUnshared set and another holder present, nothing
// changes and the attribute comes back with the caller still holding it.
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
    // Read now because the object may be gone after the next call.
    const uint32_t type = attribute->GetType();
    Attribute* kept = DeleteAttribute(attribute, onlyIfUnshared);
    // The link goes at once, even if other holders keep the attribute record in place for a while.
    if (kept == nullptr && type == kFileName) {
        ChangeLinkCount(-1);
        driver_.WriteFileRecord(number_);
    }
    return kept;
}

// Null and attributes not in the map are ignored. At the last use the object is destroyed, and a
// record marked for deletion is then taken out of the file.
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
    // The object is taken out and its entry erased before the record bytes go.
    // RemoveAttributeRecord moves the next record to this address, so the key must be free by
    // then.
    std::unique_ptr<Attribute> object = std::move(it->second.object);
    attributes_.erase(it);
    object.reset();
    if (remove) {
        RemoveAttributeRecord(header);
    }
}

// Follows record bytes that the caller has already moved. The range is given in the old addresses
// and delta is the signed distance. Objects stay the same ones, so pointers held by callers remain
// good; only the key and the header address change.
void BaseFileRecordImpl::ShiftObjects(const uint8_t* from, const uint8_t* end, int64_t delta) {
    // Collected first, because changing keys while iterating over the map would upset the walk.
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

// Finds the buffer by address range. Null means that the address lies in no record held by this
// file, which callers that change records treat as an error or as nothing to do.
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

// A buffer that is not among the extensions gives the base record's number as well, so the result
// does not prove that the buffer belongs to this file; RawHolding answers that.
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

// Runs at the last release and may not throw, so a failure is traced. The list entry and the
// clusters are dealt with first because both are found through the header, whose bytes are
// overwritten when the gap closes.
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
        // Read before the move: afterwards the header address holds the next record or the end
        // marker.
        const uint32_t length = LengthOf(header);
        const uint32_t inUse = BytesInUse(raw);
        const uint32_t offset = static_cast<uint32_t>(header - raw);
        std::memmove(header, header + length, inUse - offset - length);
        Put<uint32_t>(raw, record::kBytesInUse, inUse - length);
        ShiftObjects(header + length, raw + inUse, -int64_t{length});
        if (list_ != nullptr) {
            WriteAttributeList();
        }
        // An extension without attributes serves nothing and its record is freed. The base record
        // is kept and written even if it were empty.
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

// Writes the list from memory into its attribute, creating that attribute if need be. Creating,
// resizing or converting it can change the list and lead back here; the flag makes such an inner
// call return at once and so ends the recursion.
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
        // A size not reached shows as the short write tested next.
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

// Only changes the buffer; the caller writes the record. The sum is made as an int so that taking
// a link from a count of 0 stays at 0 and does not turn into 65535. A count of 0 has the file
// deleted when the record is destroyed.
void BaseFileRecordImpl::ChangeLinkCount(int delta) {
    const int count = Get<uint16_t>(base_, record::kLinkCount) + delta;
    Put<uint16_t>(base_, record::kLinkCount, static_cast<uint16_t>(std::max(count, 0)));
}

// Covers the base and the extensions held at the moment; those not read yet cannot have been
// changed here.
void BaseFileRecordImpl::WriteRecords() {
    driver_.WriteFileRecord(number_);
    for (const auto& [n, raw] : extensions_) {
        driver_.WriteFileRecord(n);
    }
}

MftReference BaseFileRecordImpl::GetReference() const {
    return MftReference{static_cast<uint32_t>(number_), 0, Get<uint16_t>(base_, record::kSequence)};
}

// Two bytes per sector, rounded up to eight, and a further 56 come off the allocated size. For
// 1024 bytes in sectors of 512 this is 1024 - 8 - 56 = 960; for 4096 bytes it is 4096 - 16 - 56 =
// 4024.
uint32_t BaseFileRecordImpl::GetMaxAttributeRecordSize() const {
    const uint32_t allocated = Get<uint32_t>(base_, record::kBytesAllocated);
    return allocated - 8 * ((2 * (allocated / driver_.sector_size()) + 7) / 8) - 56;
}

// From here on the destructor may delete the file if it has no links. A record that was never
// marked is just let go.
BaseFileRecord* BaseFileRecordImpl::MarkOpened() {
    opened_ = true;
    return this;
}

bool BaseFileRecordImpl::CanMoveAttribute(const uint8_t* attributeRecord) {
    const uint8_t* raw = RawHolding(attributeRecord);
    return raw != nullptr && MayMove(raw, attributeRecord);
}

// An attribute has to take up at least five sixteenths of a record to be worth moving: 320 bytes
// of 1024, or 1280 of 4096. The attribute list qualifies at any length.
bool BaseFileRecordImpl::MayMove(const uint8_t* raw, const uint8_t* attributeRecord) {
    return LengthOf(attributeRecord) >= (driver_.bytes_per_record() * 5) >> 4 ||
           TypeOf(attributeRecord) == kAttributeList;
}

// An extent of the MFT's data that already lies in an extension record stays there; for everything
// else the usual size test decides.
bool MftBaseFileRecordImpl::MayMove(const uint8_t* raw, const uint8_t* attributeRecord) {
    // The MFT's extension records name record 0 as their base: the sequence number tells them
    // from the base record, whose reference is all zeros.
    if (TypeOf(attributeRecord) == kData &&
        !(MftReference::Load(raw + record::kBaseReference) == MftReference{})) {
        return false;
    }
    return BaseFileRecordImpl::MayMove(raw, attributeRecord);
}

// True means the record has the new length at the same address. False means that room was made
// instead: the record may have moved or changed its form, so the caller must look it up again and
// retry. The length should be a multiple of eight, and writing the record is left to the caller.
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
    // The first comparison protects the unsigned difference in the second from wrapping when the
    // record shrinks.
    if (newLength > oldLength && newLength - oldLength > allocated - inUse) {
        if (!mayMakeRoom) {
            Raise(kTag | 22, file_error::disk_full);
        }
        MakeRoom(NumberOfRaw(raw), raw, attributeRecord, newLength - oldLength);
        return false;
    }
    uint8_t* tail = attributeRecord + oldLength;
    const uint32_t tailBytes = inUse - static_cast<uint32_t>(tail - raw);
    const int64_t delta = int64_t{newLength} - oldLength;
    // The tail moves before the zeroing because it still occupies those bytes. Growing from 80 to
    // 96 shifts it up by 16 and then clears the 16 bytes it left.
    std::memmove(attributeRecord + newLength, tail, tailBytes);
    if (delta > 0) {
        std::memset(tail, 0, static_cast<size_t>(delta));
    }
    Put<uint32_t>(attributeRecord, attr::kLength, newLength);
    Put<uint32_t>(raw, record::kBytesInUse, static_cast<uint32_t>(inUse + delta));
    ShiftObjects(tail, raw + inUse, delta);
    return true;
}

// Takes records lying back to back and puts them together into one new extension record. If the
// list cannot be written, the entries and the extension are taken back before the error goes on.
void BaseFileRecordImpl::InsertAttributeRecords(const uint8_t* records, uint32_t count) {
    const uint32_t size = driver_.bytes_per_record();
    uint32_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t length = LengthOf(records + bytes);
        // The lengths are added up only after being tested, and the sum may not exceed the size of
        // one record, so the walk cannot run on.
        if (length == 0 || length % 8 != 0 || uint64_t{bytes} + length > size) {
            Raise(kTag | 23, file_error::corrupted);
        }
        bytes += length;
    }
    // Settled before the extension exists, because it decides both how the list is updated and how
    // a failure is undone.
    const bool hadList = MutableAttributeList() != nullptr;
    MftReference reference;
    uint8_t* ext = PlaceInExtension(records, bytes, reference);
    try {
        if (hadList) {
            for (uint8_t* a = FirstAttribute(ext); TypeOf(a) != record::kEndMarker;
                 a += LengthOf(a)) {
                list_->Insert(AttributeList::MakeEntry(reference, a));
            }
            WriteAttributeList();
        } else {
            // The extension is already registered by PlaceInExtension, so a list built from all
            // the records held includes the new ones.
            AdoptAttributeList(BuildAttributeList());
        }
    } catch (...) {
        // The entries are looked up through the extension's buffer, so this has to be done before
        // the extension is dropped. Entries that were not inserted yet are simply not found.
        if (hadList) {
            for (uint8_t* a = FirstAttribute(ext); TypeOf(a) != record::kEndMarker;
                 a += LengthOf(a)) {
                const AttributeList::Position position =
                    list_->FindById(TypeOf(a), reference, Get<uint16_t>(a, attr::kInstance));
                if (position.valid) {
                    list_->Erase(position);
                }
            }
        } else {
            DropBuiltList();
        }
        DropExtension(reference);
        throw;
    }
}

// Extension records.

uint8_t* BaseFileRecordImpl::AllocateExtensionRecord(NTFSDriver& driver, MftReference& reference) {
    uint8_t* raw = driver.AllocateFileRecord(reference, nullptr);
    if (raw == nullptr) {
        Raise(kTag | 24, file_error::disk_full);
    }
    return raw;
}

void BaseFileRecordImpl::FreeExtensionRecord(NTFSDriver& driver, const MftReference& reference) {
    // The buffer is given back only after the record number has been freed.
    try {
        driver.FreeFileRecord(reference);
    } catch (const Common::Error& failure) {
        // The number stays taken; so does the buffer, which keeps the record as it was.
        TraceWriteBackFailure(driver.first_sector(), failure,
                              u"An NTFS extension record could not be freed");
        return;
    }
    driver.ReleaseRawRecord(reference);
}

// Copies the records into a fresh extension record of this file and registers and writes it;
// reference returns its number. The originals stay where they are: callers cut them out and bring
// the list up to date. On failure the new record is dropped again.
uint8_t* BaseFileRecordImpl::PlaceInExtension(const uint8_t* records, uint32_t bytes,
                                              MftReference& reference) {
    uint8_t* raw = AllocateExtensionRecord(driver_, reference);
    try {
        const uint32_t first = Get<uint16_t>(raw, record::kFirstAttribute);
        const uint32_t allocated = Get<uint32_t>(raw, record::kBytesAllocated);
        // The 8 bytes are the end marker and the word after it. If attributes start at 56 in a
        // record of 1024 bytes, 960 bytes still fit exactly.
        if (uint64_t{first} + bytes + 8 > allocated) {
            Raise(kTag | 25, file_error::disk_full);
        }
        // RawOf tests this reference when the extension is read again later and refuses the record
        // without it.
        GetReference().Store(raw + record::kBaseReference);
        std::memcpy(raw + first, records, bytes);
        Put<uint32_t>(raw, first + bytes, record::kEndMarker);
        Put<uint32_t>(raw, first + bytes + 4, 0);
        Put<uint32_t>(raw, record::kBytesInUse, first + bytes + 8);
        // The ids start anew at 0, as those from the old record say nothing here. List entries
        // must therefore be made from the copies. A single moved record gets id 0, which
        // MoveAttributeToExtension relies on when it undoes a move.
        uint16_t id = 0;
        for (uint8_t* a = raw + first; TypeOf(a) != record::kEndMarker; a += LengthOf(a)) {
            Put<uint16_t>(a, attr::kInstance, id++);
        }
        Put<uint16_t>(raw, record::kNextAttributeId, id);
        extensions_.emplace(reference.number(), raw);
        driver_.WriteFileRecord(reference.number());
    } catch (...) {
        DropExtension(reference);
        throw;
    }
    return raw;
}

// Adds no use, so the result is good only as long as someone else holds the attribute.
Attribute* BaseFileRecordImpl::ObjectOf(const uint8_t* attributeRecord) const noexcept {
    const auto it = attributes_.find(attributeRecord);
    return it != attributes_.end() ? it->second.object.get() : nullptr;
}

void BaseFileRecordImpl::DropExtension(const MftReference& reference) noexcept {
    // Taken out of the map first, so that no lookup can reach the buffer once it is given back.
    extensions_.erase(reference.number());
    FreeExtensionRecord(driver_, reference);
}

// Rebinds objects after their records were copied to another buffer, keeping each one's distance
// from the start. The two ranges lie in different buffers, so unlike in ShiftObjects the order
// does not matter.
void BaseFileRecordImpl::MoveObjects(const uint8_t* from, uint32_t bytes, uint8_t* to) {
    std::vector<const uint8_t*> moved;
    for (auto it = attributes_.lower_bound(from);
         it != attributes_.end() && it->first < from + bytes; ++it) {
        moved.push_back(it->first);
    }
    for (const uint8_t* old : moved) {
        auto node = attributes_.extract(old);
        uint8_t* now = to + (old - from);
        node.key() = now;
        node.mapped().object->Rebind(now);
        attributes_.insert(std::move(node));
    }
}

// The sequence number is that of the given record, which for an extension is independent of the
// base record's.
MftReference BaseFileRecordImpl::ReferenceOfRaw(const uint8_t* raw) const noexcept {
    return MftReference{static_cast<uint32_t>(NumberOfRaw(raw)), 0,
                        Get<uint16_t>(raw, record::kSequence)};
}

// Sees only the buffers held in memory. That is enough for its use in files without a list, whose
// only extension is the one just placed. The list's own record is left out.
std::unique_ptr<AttributeList> BaseFileRecordImpl::BuildAttributeList() const {
    auto list = std::make_unique<AttributeList>();
    const auto add = [&](uint8_t* raw) {
        const MftReference holder = ReferenceOfRaw(raw);
        for (uint8_t* a = FirstAttribute(raw); TypeOf(a) != record::kEndMarker; a += LengthOf(a)) {
            if (TypeOf(a) != kAttributeList) {
                list->Insert(AttributeList::MakeEntry(holder, a));
            }
        }
    };
    add(base_);
    for (const auto& [n, raw] : extensions_) {
        add(raw);
    }
    return list;
}

void BaseFileRecordImpl::AdoptAttributeList(std::unique_ptr<AttributeList> list) {
    // Installed before it is written because WriteAttributeList serialises list_. If writing fails
    // it stays installed, and a caller that wants to undo calls DropBuiltList.
    list_ = std::move(list);
    listLoaded_ = true;
    WriteAttributeList();
}

void BaseFileRecordImpl::DropBuiltList() noexcept {
    // Null together with listLoaded_ set means that the file has no list, so the next lookup walks
    // the base record and does not read the list's record back in.
    list_.reset();
    listLoaded_ = true;
    // The list's record made for it (resident, no clusters) goes as well, which puts every
    // record after it back where it stood.
    uint8_t* rec = FindInRaw(base_, kAttributeList, {}, 0, nullptr);
    // If an object still refers to the list's record, the bytes stay, as removing them would leave
    // that object pointing at another attribute.
    if (rec == nullptr || attributes_.count(rec) != 0) {
        return;
    }
    const uint32_t length = LengthOf(rec);
    const uint32_t inUse = BytesInUse(base_);
    const uint32_t offset = static_cast<uint32_t>(rec - base_);
    std::memmove(rec, rec + length, inUse - offset - length);
    Put<uint32_t>(base_, record::kBytesInUse, inUse - length);
    try {
        ShiftObjects(rec + length, base_ + inUse, -int64_t{length});
        driver_.WriteFileRecord(number_);  // the list's record may have been written already
    } catch (const Common::Error& failure) {
        TraceWriteBackFailure(driver_.first_sector(), failure,
                              u"An NTFS attribute could not follow its record");
    }
}

// Moves one attribute record to a new extension record: copy it, close the gap, rebind the object,
// then update the list. If a step fails, the catch below brings records, objects and list back and
// drops the extension.
void BaseFileRecordImpl::MoveAttributeToExtension(uint64_t number, uint8_t* raw,
                                                  uint8_t* attributeRecord) {
    (void)number;  // the raw record names itself
    if (RawHolding(attributeRecord) != raw || raw == nullptr) {
        Raise(kTag | 37, file_error::corrupted);
    }
    const uint32_t length = LengthOf(attributeRecord);
    const uint32_t offset = static_cast<uint32_t>(attributeRecord - raw);
    const uint32_t inUse = BytesInUse(raw);
    // Kept for undoing the move, since closing the gap overwrites the original bytes.
    const std::vector<uint8_t> saved(attributeRecord, attributeRecord + length);
    const MftReference oldHolder = ReferenceOfRaw(raw);
    const uint64_t holderNumber = NumberOfRaw(raw);
    const uint32_t type = TypeOf(attributeRecord);
    const uint16_t oldInstance = Get<uint16_t>(attributeRecord, attr::kInstance);
    const bool hadList = MutableAttributeList() != nullptr;
    // Creating the list's record uses up an id of the base record; on failure the counter goes
    // back to this value.
    const uint16_t baseNextId = Get<uint16_t>(base_, record::kNextAttributeId);
    MftReference reference;
    uint8_t* ext = PlaceInExtension(attributeRecord, length, reference);
    uint8_t* moved = FirstAttribute(ext);

    // The object waits aside while the records after the moved one close the gap.
    auto node = attributes_.extract(attributeRecord);
    // These flags tell the catch how far the change got, so that it undoes only what was done.
    bool removed = false;
    bool listChanged = false;
    bool written = false;
    std::optional<AttributeList::Entry> oldEntry;
    try {
        std::memmove(attributeRecord, attributeRecord + length, inUse - offset - length);
        Put<uint32_t>(raw, record::kBytesInUse, inUse - length);
        removed = true;
        ShiftObjects(attributeRecord + length, raw + inUse, -int64_t{length});
        if (node) {
            node.key() = moved;
            node.mapped().object->Rebind(moved);
            attributes_.insert(std::move(node));
        }
        // The old entry is found by the holder and id saved above, because the header address now
        // holds the next record. The entry is kept for the undo.
        if (hadList) {
            const AttributeList::Position position = list_->FindById(type, oldHolder, oldInstance);
            if (position.valid) {
                oldEntry = list_->At(position);
                list_->Erase(position);
            }
            list_->Insert(AttributeList::MakeEntry(reference, moved));
            listChanged = true;
            driver_.WriteFileRecord(holderNumber);
            written = true;
            WriteAttributeList();
        } else {
            driver_.WriteFileRecord(holderNumber);
            written = true;
            // Built after the gap was closed and with the extension registered, so the moved
            // attribute is listed once, at its new place.
            AdoptAttributeList(BuildAttributeList());
        }
    } catch (...) {
        // Undone in reverse. The list goes first: dropping one built here also removes its record
        // from the base, after which the saved offset is again the place the attribute came from.
        try {
            if (hadList) {
                if (listChanged) {
                    // PlaceInExtension numbers from 0, so the single moved record has id 0.
                    const AttributeList::Position position = list_->FindById(type, reference, 0);
                    if (position.valid) {
                        list_->Erase(position);
                    }
                    if (oldEntry) {
                        list_->Insert(*oldEntry);
                    }
                }
            } else {
                DropBuiltList();
                Put<uint16_t>(base_, record::kNextAttributeId, baseNextId);
            }
            // The node is empty if the object had already been put back under its new address, and
            // is fetched from there. If there was no object at all, it stays empty.
            if (!node) {
                node = attributes_.extract(moved);
            }
            if (removed) {
                // Read again because the list's record may have come and gone since the first
                // reading.
                const uint32_t now = BytesInUse(raw);
                uint8_t* at = raw + offset;
                std::memmove(at + length, at, now - offset);
                std::memcpy(at, saved.data(), length);
                Put<uint32_t>(raw, record::kBytesInUse, now + length);
                ShiftObjects(at, raw + now, length);
            }
            if (node) {
                node.key() = raw + offset;
                node.mapped().object->Rebind(raw + offset);
                attributes_.insert(std::move(node));
            }
            if (written) {
                driver_.WriteFileRecord(holderNumber);
            }
        } catch (const Common::Error& failure) {
            TraceWriteBackFailure(driver_.first_sector(), failure,
                                  u"An NTFS attribute record could not be put back");
        }
        // Only after the object has been bound back, as until then it may point into the
        // extension's buffer.
        DropExtension(reference);
        throw;
    }
}

// Moves the records from a split point to the end into a new extension, choosing the point so that
// about half of the bytes stay. The attribute to be inserted, and a list that will have to be
// made, are counted as if already there.
void BaseFileRecordImpl::SplitRecord(uint64_t number, uint8_t* raw, const uint8_t* insertion,
                                     uint32_t wanted) {
    (void)number;
    if (raw == nullptr || RawHolding(raw) != raw) {
        Raise(kTag | 38, file_error::corrupted);
    }
    const uint32_t inUse = BytesInUse(raw);
    const bool hadList = MutableAttributeList() != nullptr;
    // Room for the list made now, with its resident header, right after the first record.
    const uint32_t listRoom = hadList ? 0 : BuildAttributeList()->SerializedSize() + 24;
    // With 1000 bytes in use, an existing list and 100 wanted at the end, this is min(992, 574) =
    // 574. If attributes start at 56 with lengths 96, 72, 368 and 400, the totals run 152, 224,
    // 592, and the third is the split point. The first term is what the total reaches after the
    // last record, so the last one is large enough in any case.
    const uint64_t limit = std::min<uint64_t>(uint64_t{inUse} + listRoom - 8,
                                              (uint64_t{inUse} + listRoom + wanted) / 2 + 24);
    uint64_t total = Get<uint16_t>(raw, record::kFirstAttribute);
    uint8_t* split = nullptr;
    uint8_t* end = FirstAttribute(raw);
    for (uint8_t* a = FirstAttribute(raw); TypeOf(a) != record::kEndMarker; a += LengthOf(a)) {
        if (a == insertion) {
            total += wanted;
        }
        total += LengthOf(a);
        if (a == FirstAttribute(raw)) {
            // The first record and types up to the attribute list never become the split point:
            // the list is looked for in the base record only, and the room for a new one is
            // counted behind the first record.
            total += listRoom;
        } else if (split == nullptr && TypeOf(a) > kAttributeList && total >= limit) {
            split = a;
        }
        end = a + LengthOf(a);
    }
    if (split == nullptr) {
        Raise(kTag | 26, file_error::out_of_memory);
    }
    const MftReference oldHolder = ReferenceOfRaw(raw);
    const uint32_t bytes = static_cast<uint32_t>(end - split);
    // Type and old id are noted now, since the copies get new ids and the list still knows the old
    // ones.
    std::vector<std::pair<uint32_t, uint16_t>> moved;
    for (uint8_t* a = split; a < end; a += LengthOf(a)) {
        moved.emplace_back(TypeOf(a), Get<uint16_t>(a, attr::kInstance));
    }
    MftReference reference;
    uint8_t* ext = PlaceInExtension(split, bytes, reference);
    // Done while the old addresses are still the keys; the copies already hold the same bytes
    // apart from the ids.
    MoveObjects(split, bytes, FirstAttribute(ext));
    const uint32_t splitOffset = static_cast<uint32_t>(split - raw);
    // Putting the end marker where the first moved record stood cuts the originals off. This comes
    // before the list is built, or each moved record would be listed twice.
    Put<uint32_t>(raw, splitOffset, record::kEndMarker);
    Put<uint32_t>(raw, splitOffset + 4, 0);
    Put<uint32_t>(raw, record::kBytesInUse, splitOffset + 8);
    if (hadList) {
        uint8_t* a = FirstAttribute(ext);
        // The noted pairs and the copies are in the same order, so the pointer into the extension
        // advances with them.
        for (const auto& [type, instance] : moved) {
            const AttributeList::Position position = list_->FindById(type, oldHolder, instance);
            if (position.valid) {
                list_->Erase(position);
            }
            list_->Insert(AttributeList::MakeEntry(reference, a));
            a += LengthOf(a);
        }
        WriteAttributeList();
    } else {
        AdoptAttributeList(BuildAttributeList());
    }
    driver_.WriteFileRecord(NumberOfRaw(raw));
}

// Names, indexes and reads.

void BaseFileRecordImpl::AddFileName(const uint8_t* value, uint32_t length) {
    // The handle gives the use back at the end, also on a throw. The final write covers the raised
    // link count.
    AttributeHandle name(CreateAttribute(kFileName, {}, true), true, this);
    name->MarkIndexed();
    ChangeLinkCount(1);
    if (name->Write(0, length, value) != length) {
        Raise(kTag | 27, file_error::write);
    }
    driver_.WriteFileRecord(number_);
}

// Finds the name by parent reference, name space and text. Name spaces 1 and 2 are the two halves
// of a pair, so for either one the other half in the same directory goes too. The values removed
// are returned as long and short name, and an empty one means there was none.
RemovedNames BaseFileRecordImpl::RemoveFileName(const uint8_t* value) {
    constexpr uint32_t kNameStart = 66;
    // 66 bytes up to the name plus 255 units of two bytes: 576. Anything longer is not read.
    constexpr uint32_t kLongest = kNameStart + 2 * 255;
    const uint64_t parent = Get<uint64_t>(value, 0);
    const uint8_t space = value[65];
    UString wanted(value[64], u'\0');
    std::memcpy(wanted.data(), value + kNameStart, 2 * wanted.size());
    const bool paired = space == 1 || space == 2;
    const UpcaseTable& upcase = driver_.GetUpcaseTable();

    Attribute* found = nullptr;
    Attribute* partner = nullptr;
    std::vector<uint8_t> foundValue;
    std::vector<uint8_t> partnerValue;
    Attribute* current = nullptr;
    // The current attribute may be the same as found or partner and then carries only one use, so
    // it must not be released a second time.
    const auto releaseAll = [&] {
        if (current != found && current != partner) {
            ReleaseAttribute(current);
        }
        ReleaseAttribute(found);
        ReleaseAttribute(partner);
    };
    try {
        for (current = NextAttribute(nullptr); current != nullptr;) {
            bool kept = false;
            if (current->GetType() == kFileName) {
                const uint32_t size =
                    static_cast<uint32_t>(std::min<uint64_t>(current->GetDataSize(), kLongest));
                std::vector<uint8_t> bytes(size);
                if (current->Read(0, size, bytes.data()) != size) {
                    Raise(kTag | 28, file_error::read);
                }
                // The stated name length must fit in the value read before the name is copied out.
                if (size >= kNameStart && Get<uint64_t>(bytes.data(), 0) == parent &&
                    kNameStart + 2u * bytes[64] <= size) {
                    const uint8_t theirs = bytes[65];
                    UString name(bytes[64], u'\0');
                    std::memcpy(name.data(), bytes.data() + kNameStart, 2 * name.size());
                    // The partner is not compared by text, because the two halves of a pair are
                    // spelled differently; same parent and opposite name space decide, and the
                    // first match is taken.
                    if (theirs != space && paired && (theirs == 1 || theirs == 2)) {
                        if (partner == nullptr) {
                            partner = current;
                            partnerValue = std::move(bytes);
                            kept = true;
                        }
                    } else if (theirs == space && found == nullptr &&
                               CompareNames(upcase, name, wanted, false) == 0) {
                        found = current;
                        foundValue = std::move(bytes);
                        kept = true;
                    }
                }
            }
            // A pair needs both halves before the walk may stop early. If the partner does not
            // exist, the walk runs to the end and the found name goes alone.
            if (found != nullptr && (!paired || partner != nullptr)) {
                if (!kept) {
                    ReleaseAttribute(current);
                }
                current = nullptr;
                break;
            }
            // Fetched before the release below, since the walk reads its position from the current
            // attribute's header.
            Attribute* next = NextAttribute(current);
            if (!kept) {
                ReleaseAttribute(current);
            }
            current = next;
        }
    } catch (...) {
        releaseAll();
        throw;
    }
    current = nullptr;
    if (found == nullptr) {
        releaseAll();
        Raise(kTag | 29, file_error::corrupted);
    }
    // Both names go or neither: one still open elsewhere stops the removal before any change.
    const auto shared = [&](Attribute* a) {
        // One use is this method's own; more means that another holder exists.
        return a != nullptr && attributes_.at(a->GetRecordHeader()).uses != 1;
    };
    if (shared(found) || shared(partner)) {
        releaseAll();
        Raise(kTag | 30, file_error::device_busy);
    }
    RemovedNames removed;
    // The values are sorted by role, so the caller gets the same result whichever half it named.
    if (space == 2) {
        removed.shortName = std::move(foundValue);
        removed.longName = std::move(partnerValue);
    } else {
        removed.longName = std::move(foundValue);
        removed.shortName = std::move(partnerValue);
    }
    (void)RemoveAttribute(found, true);
    // Removing the first name may shift the partner's record within its buffer, but its object is
    // rebound and the pointer still holds.
    if (partner != nullptr) {
        (void)RemoveAttribute(partner, true);
    }
    return removed;
}

// Sets the flag that tells of an index only after the index root was found and its first field
// names the expected type. The record is written only if the flag was not set yet.
void BaseFileRecordImpl::SetIndexFlag(const UString& indexName, uint32_t indexedType) {
    constexpr uint32_t kRootHeader = 48;
    AttributeHandle root(FindAttribute(kIndexRoot, 0, indexName), true, this);
    if (!root || root->GetDataSize() < kRootHeader) {
        Raise(kTag | 31, file_error::corrupted);
    }
    uint8_t header[kRootHeader];
    if (root->Read(0, kRootHeader, header) != kRootHeader) {
        Raise(kTag | 32, file_error::read);
    }
    const uint32_t type = Get<uint32_t>(header, 0);
    if (type != indexedType) {
        Raise(kTag | 33, file_error::corrupted);
    }
    const uint16_t flag = type == kFileName ? record::kHasFileNameIndex : record::kHasViewIndex;
    const uint16_t flags = Get<uint16_t>(base_, record::kFlags);
    if ((flags & flag) == 0) {
        Put<uint16_t>(base_, record::kFlags, static_cast<uint16_t>(flags | flag));
        driver_.WriteFileRecord(number_);
    }
}

// Reads the streams and throws the data away; the unnamed data stream is left out.
void BaseFileRecordImpl::ReadAllAttributes(void* request) {
    (void)request;
    constexpr uint32_t kPiece = 102400;
    std::vector<uint8_t> piece(kPiece);
    AttributeHandle current;
    // Each stream once, from its first extent: the later extents are the same stream.
    for (Attribute* a = NextAttributeSkippingExtents(nullptr); a != nullptr;) {
        // Releases the attribute of the round before. That is why the next one is fetched at the
        // end of the loop, while the current one is still held.
        current.Set(a, true, this);
        if (a->GetType() != kData || !a->GetName().empty()) {
            const uint64_t allocated = a->GetAllocatedSize();
            // With 250000 bytes allocated, reads start at 0, 102400 and 204800; the last comes
            // back short and ends the loop.
            for (uint64_t offset = 0; offset < allocated; offset += kPiece) {
                if (a->Read(offset, kPiece, piece.data()) < kPiece) {
                    break;  // the end of what the stream holds
                }
            }
        }
        a = NextAttributeSkippingExtents(a);
    }
}

// The MFT's own base record.

void MftBaseFileRecordImpl::SplitRecord(uint64_t number, uint8_t* raw, const uint8_t* insertion,
                                        uint32_t wanted) {
    (void)number;
    (void)raw;
    (void)insertion;
    (void)wanted;
    // The MFT's records are not split. When MakeRoom finds nothing to convert or move there, it
    // ends in this error.
    Raise(kTag | 34, file_error::corrupted);
}

// The first extension goes to record 15 and later ones come from the allocator. Whether one exists
// is read from the list: if its entries all name the same record, or there is no list, there has
// been no extension so far.
uint8_t* MftBaseFileRecordImpl::AllocateExtensionRecord(NTFSDriver& driver,
                                                        MftReference& reference) {
    bool oneRecord = true;
    if (const AttributeList* list = GetAttributeList()) {
        const std::vector<const AttributeList::Entry*> entries = list->Ordered();
        for (const AttributeList::Entry* entry : entries) {
            if (!(entry->reference() == entries.front()->reference())) {
                oneRecord = false;
                break;
            }
        }
    }
    if (!oneRecord) {
        // The MFT's own record is passed along here, where ordinary files pass null.
        uint8_t* raw = driver.AllocateFileRecord(reference, this);
        if (raw == nullptr) {
            Raise(kTag | 35, file_error::disk_full);
        }
        return raw;
    }
    if (extension_holds(kFirstExtensionOfMft)) {
        // Every entry names record 15, the first among them: no list of a sound MFT does that.
        Raise(kTag | 39, file_error::corrupted);
    }
    uint8_t* raw = driver.GetRawRecord(kFirstExtensionOfMft);
    // The header is initialised first, so that the reference carries the sequence number which the
    // record has from now on.
    InitRecordHeader(raw, driver.bytes_per_record());
    reference = MftReference{kFirstExtensionOfMft, 0, Get<uint16_t>(raw, record::kSequence)};
    return raw;
}

void MftBaseFileRecordImpl::FreeExtensionRecord(NTFSDriver& driver, const MftReference& reference) {
    // Low record numbers, 15 among them, are not handed back to the allocator; only the buffer is
    // released.
    if (reference.number() < 17) {
        driver.ReleaseRawRecord(reference);
        return;
    }
    BaseFileRecordImpl::FreeExtensionRecord(driver, reference);
}

void MftBaseFileRecordImpl::MoveAttributeToExtension(uint64_t number, uint8_t* raw,
                                                     uint8_t* attributeRecord) {
    // Only the non-resident data record in the base needs the special treatment below; everything
    // else moves whole.
    if (raw != GetRecordData() || RawHolding(attributeRecord) != raw ||
        TypeOf(attributeRecord) != kData || attributeRecord[attr::kNonResident] == 0) {
        BaseFileRecordImpl::MoveAttributeToExtension(number, raw, attributeRecord);
        return;
    }
    // Records 0 to 15 stay mapped by the base record: the stream is cut after their clusters.
    NTFSDriver& volume = driver();
    const uint32_t cluster = volume.bytes_per_cluster();
    // Rounded up to whole clusters. With records of 1024 bytes and clusters of 4096 this is 4, so
    // VCN 0 to 3 stay; with clusters of 65536 it is 1. The first records must remain reachable
    // from the base record alone, as the extensions are found through them.
    const uint64_t cut = (16ull * volume.bytes_per_record() + cluster - 1) / cluster;
    const uint64_t highest = Get<uint64_t>(attributeRecord, attr::kHighestVcn);
    if (Get<uint64_t>(attributeRecord, attr::kLowestVcn) != 0 || highest < cut) {
        Raise(kTag | 36, file_error::disk_full);  // nothing after the first records to move
    }
    const uint32_t length = LengthOf(attributeRecord);
    const uint32_t pairs = Get<uint16_t>(attributeRecord, attr::kPairsOffset);
    RunList head = RunList::Decode(attributeRecord + pairs, length - pairs, 0, highest);
    // Measured before SplitAt shortens the list; the difference to the size afterwards gives the
    // new record length.
    const uint32_t headBefore = head.EncodedSize();
    RunList tail = head.SplitAt(cut);

    const uint32_t nameLength = attributeRecord[attr::kNameLength];
    const uint32_t nameAt = 64;
    // Name behind a header of 64 bytes, then the pairs at the next multiple of eight. Without a
    // name the pairs start at 64, and 10 bytes of them give a record of 80.
    const uint32_t pairsAt = (nameAt + 2 * nameLength + 7) & ~7u;
    const uint32_t builtLength = (pairsAt + tail.EncodedSize() + 7) & ~7u;
    std::vector<uint8_t> built(builtLength, 0);
    Put<uint32_t>(built.data(), attr::kType, kData);
    Put<uint32_t>(built.data(), attr::kLength, builtLength);
    built[attr::kNonResident] = 1;
    built[attr::kNameLength] = static_cast<uint8_t>(nameLength);
    Put<uint16_t>(built.data(), attr::kNameOffset, static_cast<uint16_t>(nameAt));
    Put<uint16_t>(built.data(), attr::kFlags, Get<uint16_t>(attributeRecord, attr::kFlags));
    Put<uint64_t>(built.data(), attr::kLowestVcn, cut);
    Put<uint64_t>(built.data(), attr::kHighestVcn, highest);
    Put<uint16_t>(built.data(), attr::kPairsOffset, static_cast<uint16_t>(pairsAt));
    std::memcpy(built.data() + nameAt,
                attributeRecord + Get<uint16_t>(attributeRecord, attr::kNameOffset),
                2 * nameLength);
    (void)tail.Encode(built.data() + pairsAt);

    // Asked before the extension is placed, as it decides below between adding one entry and
    // building a list.
    const bool hadList = MutableAttributeList() != nullptr;
    MftReference reference;
    uint8_t* ext = PlaceInExtension(built.data(), builtLength, reference);
    // The base record keeps VCN 0 to cut - 1.
    const uint32_t headAfter = head.EncodedSize();
    // A record of 104 bytes whose pairs shrink from 30 to 9 gives 83, rounded up to 88.
    const uint32_t newLength = (length - (headBefore - headAfter) + 7) & ~7u;
    // Cleared before encoding so that nothing of the longer old pairs is left behind the new ones.
    std::memset(attributeRecord + pairs, 0, length - pairs);
    (void)head.Encode(attributeRecord + pairs);
    Put<uint64_t>(attributeRecord, attr::kHighestVcn, cut - 1);
    // Shorter than before: shrinking a record never fails.
    (void)ResizeAttributeRecord(attributeRecord, newLength, false);
    // Resizing rebinds the records behind this one, not this one itself, and its highest VCN and
    // runs have changed.
    if (Attribute* object = ObjectOf(attributeRecord)) {
        object->Rebind(attributeRecord);
    }
    // The base record's entry stays as it is, because its type, id and lowest VCN are the same;
    // only the tail needs a new one.
    if (hadList) {
        MutableAttributeList()->Insert(AttributeList::MakeEntry(reference, FirstAttribute(ext)));
        WriteAttributeList();
    } else {
        AdoptAttributeList(BuildAttributeList());
    }
    volume.WriteFileRecord(0);
}

// The cache of open records.

FileRecordCache::~FileRecordCache() {
    // Destroys the records still held, whatever their use counts. Their destructors call the
    // driver, so it has to be working still.
    entries_.clear();
}

// One object per record number, shared by all who ask; each call needs a matching Release. Opening
// failures pass through to the caller.
BaseFileRecordImpl& FileRecordCache::Get(uint64_t number) {
    auto it = entries_.find(number);
    if (it != entries_.end()) {
        ++it->second.uses;
    } else {
        it = entries_.try_emplace(number).first;
        try {
            it->second.record.emplace(driver_, number);
        } catch (...) {
            // An entry without a record must not stay, or the next call would find it and hand out
            // nothing.
            entries_.erase(it);
            throw;
        }
        it->second.uses = 1;
    }
    it->second.record->MarkOpened();
    return *it->second.record;
}

// Makes an entry for a newly allocated record, with one use for the caller. As it is marked
// opened, it is deleted again at the last release if its link count is zero then, for instance
// because giving it a name failed.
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

// The last use destroys the record, and with it the file itself if no link is left. The reference
// passed in is dead after that. A record not in the cache is ignored.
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
    // Emptied so that only one of the two handles gives the record back.
    other.record_ = nullptr;
}

// The record held so far is released before the other is taken over; without the test, moving a
// handle onto itself would release it and then keep it.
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
    // Comes before the new values are stored, since the old record has to go back through its own
    // driver.
    Reset();
    driver_ = &driver;
    record_ = record;
    release_ = release;
}

void FileRecordHandle::Reset() noexcept {
    // A handle made without release only looks at the record and gives nothing back.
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
    // Moving onto itself must do nothing, as the reset would release the attribute that is to be
    // kept.
    if (this != &other) {
        Reset();
        attribute_ = other.attribute_;
        release_ = other.release_;
        record_ = other.record_;
        other.attribute_ = nullptr;
    }
    return *this;
}

// Lets go of the former attribute first, so one handle can serve a whole loop. The file record
// given must outlive the hold, as the release goes through it.
void AttributeHandle::Set(Attribute* attribute, bool release, BaseFileRecord* record) noexcept {
    Reset();
    attribute_ = attribute;
    release_ = release;
    record_ = record;
}

// May be called again without effect, since the pointer is cleared. For an attribute marked for
// deletion, this can be the release that removes its record.
void AttributeHandle::Reset() noexcept {
    if (attribute_ != nullptr && release_ && record_ != nullptr) {
        record_->ReleaseAttribute(attribute_);
    }
    attribute_ = nullptr;
}

}  // namespace ntfs
