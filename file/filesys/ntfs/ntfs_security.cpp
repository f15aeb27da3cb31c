#include "file/filesys/ntfs/ntfs_security.h"

#include <cstring>

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_driver.h"
#include "file/filesys/ntfs/ntfs_errors.h"

namespace ntfs {

namespace {

constexpr uint64_t kTag = 0x4E54460B00000000ull;

// The "$SDS" entry header, also the data of both index entries.
constexpr uint32_t kHash = 0;
constexpr uint32_t kId = 4;
constexpr uint32_t kOffset = 8;
constexpr uint32_t kLength = 16;

// The copy of the "$SDS" header an index entry carries: inside the entry, after a key of at
// least `keyLength` bytes (0x4000d otherwise).
const uint8_t* DataOf(const uint8_t* entry, uint32_t keyLength) {
    const uint32_t offset = Get<uint16_t>(entry, indexentry::kDataOffset);
    if (IndexEntry::KeyLength(entry) < keyLength || offset < indexentry::kKey + keyLength ||
        offset + 20 > IndexEntry::Length(entry)) {
        Raise(kTag | 10, file_error::corrupted);
    }
    return entry + offset;
}

}  // namespace

SecurityStore::Placement SecurityStore::Place(uint64_t dataSize, uint32_t length) noexcept {
    const uint64_t start = static_cast<uint32_t>(dataSize) & ~uint64_t{kBlock};
    const uint64_t a = start + 15;
    uint64_t offset = a & ~uint64_t{15};
    uint64_t fillEnd = offset;
    if (((a % kBlock) & ~uint64_t{15}) + length + kHeader > kBlock) {
        offset = (a & ~uint64_t{kBlock - 1}) + 2 * uint64_t{kBlock};
        fillEnd = offset - kBlock;
    }
    return {start, offset, fillEnd};
}

uint32_t SecurityStore::ComputeHash(const uint8_t* descriptor, uint32_t size) noexcept {
    uint32_t hash = 0;
    for (uint32_t at = 0; at + 4 <= size; at += 4) {
        hash = ((hash << 3) | (hash >> 29)) + Get<uint32_t>(descriptor, at);
    }
    return hash;
}

SecurityStore::SecurityStore(NTFSDriver& driver) {
    record_.Set(driver, &driver.GetFileRecord(kSecureRecord), true);
    if (Attribute* stream = record_->FindAttribute(kData, 0, u"$SDS")) {
        stream_.Set(stream, true, record_.get());
    }
    ids_ = std::make_unique<IndexTree>(driver, *record_.get(), u"$SII",
                                       std::make_unique<SecurityIdKey>());
    hashes_ = std::make_unique<IndexTree>(driver, *record_.get(), u"$SDH",
                                          std::make_unique<SecurityHashKey>());
    const uint32_t all = 0xFFFFFFFF;
    if (auto last = ids_->FindLast(reinterpret_cast<const uint8_t*>(&all), 4)) {
        nextId_ = Get<uint32_t>(last->entry(), indexentry::kKey) + 1;
    }
}

SecurityStore::~SecurityStore() {
    hashes_.reset();
    ids_.reset();
    stream_.Reset();
    record_.Reset();
}

Attribute& SecurityStore::Stream() {
    if (!stream_) {
        Raise(kTag | 1, file_error::corrupted);
    }
    return *stream_.get();
}

std::vector<uint8_t> SecurityStore::ReadEntry(const uint8_t* header) {
    const uint32_t length = Get<uint32_t>(header, kLength);
    if (length < kHeader || length > kBlock) {
        Raise(kTag | 2, file_error::corrupted);
    }
    std::vector<uint8_t> entry(length);
    if (Stream().Read(Get<uint64_t>(header, kOffset), length, entry.data()) != length) {
        Raise(kTag | 3, file_error::corrupted);
    }
    return entry;
}

std::vector<uint8_t> SecurityStore::GetDescriptor(uint32_t id) {
    (void)Stream();
    auto found = ids_->Find(reinterpret_cast<const uint8_t*>(&id), 4);
    if (found == nullptr) {
        Raise(kTag | 4, file_error::not_found);
    }
    std::vector<uint8_t> entry = ReadEntry(DataOf(found->entry(), 4));
    entry.erase(entry.begin(), entry.begin() + kHeader);
    return entry;
}

uint32_t SecurityStore::AddDescriptor(const uint8_t* descriptor, uint32_t size) {
    if (size == 0 || descriptor == nullptr) {
        return 0;
    }
    Attribute& stream = Stream();
    if (size > kBlock - 2 * kHeader) {
        Raise(kTag | 5, file_error::disk_full);  // no block holds it
    }
    const uint32_t hash = ComputeHash(descriptor, size);
    const uint32_t probe[2] = {hash, 0};
    if (auto it = hashes_->FindAtLeast(reinterpret_cast<const uint8_t*>(probe), 8)) {
        do {
            const uint8_t* e = it->entry();
            const uint8_t* header = DataOf(e, 8);
            if (Get<uint32_t>(e, indexentry::kKey) != hash) {
                break;
            }
            if (Get<uint32_t>(header, kLength) == size + kHeader) {
                const std::vector<uint8_t> stored = ReadEntry(header);
                if (std::memcmp(stored.data(), header, kHeader) != 0) {
                    Raise(kTag | 6, file_error::corrupted);
                }
                if (std::memcmp(stored.data() + kHeader, descriptor, size) == 0) {
                    return Get<uint32_t>(header, kId);
                }
            }
        } while (it->Advance());
    }

    const uint32_t id = nextId_++;
    const uint32_t length = size + kHeader;
    const Placement place = Place(stream.GetDataSize(), length);
    const uint64_t end = place.offset + kBlock + length;
    if (stream.SetSize(end, true) != end) {
        Raise(kTag | 7, file_error::disk_full);
    }
    for (const uint64_t mirror : {uint64_t{0}, uint64_t{kBlock}}) {
        const uint32_t gap = static_cast<uint32_t>(place.fillEnd - place.start);
        if (gap != 0 && stream.Write(place.start + mirror, gap, nullptr) != gap) {
            Raise(kTag | 8, file_error::write);
        }
    }
    std::vector<uint8_t> entry(length);
    Put<uint32_t>(entry.data(), kHash, hash);
    Put<uint32_t>(entry.data(), kId, id);
    Put<uint64_t>(entry.data(), kOffset, place.offset);
    Put<uint32_t>(entry.data(), kLength, length);
    std::memcpy(entry.data() + kHeader, descriptor, size);
    for (const uint64_t mirror : {uint64_t{0}, uint64_t{kBlock}}) {
        if (stream.Write(place.offset + mirror, length, entry.data()) != length) {
            Raise(kTag | 9, file_error::write);
        }
    }

    std::vector<uint8_t> byId(0x28, 0);
    Put<uint16_t>(byId.data(), indexentry::kDataOffset, 0x14);
    Put<uint16_t>(byId.data(), indexentry::kDataLength, 0x14);
    Put<uint16_t>(byId.data(), indexentry::kLength, 0x28);
    Put<uint16_t>(byId.data(), indexentry::kKeyLength, 4);
    Put<uint32_t>(byId.data(), indexentry::kKey, id);
    std::memcpy(byId.data() + 0x14, entry.data(), kHeader);
    (void)ids_->Insert(byId.data());

    std::vector<uint8_t> byHash(0x30, 0);
    Put<uint16_t>(byHash.data(), indexentry::kDataOffset, 0x18);
    Put<uint16_t>(byHash.data(), indexentry::kDataLength, 0x14);
    Put<uint16_t>(byHash.data(), indexentry::kLength, 0x30);
    Put<uint16_t>(byHash.data(), indexentry::kKeyLength, 8);
    Put<uint32_t>(byHash.data(), indexentry::kKey, hash);
    Put<uint32_t>(byHash.data(), indexentry::kKey + 4, id);
    std::memcpy(byHash.data() + 0x18, entry.data(), kHeader);
    std::memcpy(byHash.data() + 0x2C, "I\0I\0", 4);
    (void)hashes_->Insert(byHash.data());
    return id;
}

}  // namespace ntfs
