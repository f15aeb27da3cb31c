/*
 * Finds the index files under $Extend and adds or removes entries in them. The base constructor
 * looks the file name up in the directory index of record 11, opens the record found and builds an
 * IndexTree over it, while the derived classes supply the names, the key type and the key bytes.
 * If $Extend cannot be opened or lacks the file, index_ stays null, which adding and removing both
 * test for. Changes start with a Find, so a duplicate or a missing key is not an error.
 */
#include "file/filesys/ntfs/ntfs_extend_indexes.h"

#include <cstring>
#include <vector>

#include "file/filesys/ntfs/ntfs_driver.h"

namespace ntfs {

namespace {

// The 16-byte key block of "$R": tag, file reference, 4 zero bytes.
std::vector<uint8_t> ReparseKeyOf(uint32_t tag, const MftReference& file) {
    std::vector<uint8_t> key(16, 0);
    Put(key.data(), 0, tag);
    file.Store(key.data() + 4);
    return key;
}

}  // namespace

ExtendIndex::ExtendIndex(NTFSDriver& driver, const UString& fileName, const UString& indexName,
                         std::unique_ptr<IndexKey> key) {
    BaseFileRecordImpl* extend = nullptr;
    try {
        extend = &driver.GetFileRecord(kExtendRecord);
    } catch (const Common::Error&) {
        return;  // no $Extend: the index stays absent
    }
    // Declared before the tree, so the record of $Extend is released only after the tree over it
    // is gone.
    FileRecordHandle extendHandle(driver, extend, true);
    uint64_t number = 0;
    {
        IndexTree directory(driver, *extend, u"$I30",
                            std::make_unique<FileNameKey>(driver.GetUpcaseTable()));
        const std::vector<uint8_t> search = FileNameKey::SearchKey(fileName);
        auto found = directory.Find(search.data(), static_cast<uint32_t>(search.size()));
        if (found == nullptr) {
            return;
        }
        // Only the low 32 bits of the reference are read, so the sequence number in its top 16
        // bits is left out.
        number = Get<uint32_t>(found->entry(), indexentry::kReference);
    }
    record_.Set(driver, &driver.GetFileRecord(number), true);
    index_ = std::make_unique<IndexTree>(driver, *record_.get(), indexName, std::move(key));
    number_ = number;
}

ExtendIndex::~ExtendIndex() {
    index_.reset();
    record_.Reset();
}

void ExtendIndex::RemoveKey(const uint8_t* key, uint32_t keyLength) {
    if (!index_) {
        return;
    }
    if (auto found = index_->Find(key, keyLength)) {
        index_->Remove(std::move(found));
    }
}

ObjectIdIndex::ObjectIdIndex(NTFSDriver& driver)
    : ExtendIndex(driver, u"$ObjId", u"$O", std::make_unique<ObjectIdKey>()) {}

void ObjectIdIndex::RemoveObjectId(const uint8_t* objectId) {
    std::vector<uint8_t> key(72, 0);
    std::memcpy(key.data(), objectId, 16);
    RemoveKey(key.data(), static_cast<uint32_t>(key.size()));
}

ReparseIndex::ReparseIndex(NTFSDriver& driver)
    : ExtendIndex(driver, u"$Reparse", u"$R", std::make_unique<ReparseKey>()) {}

void ReparseIndex::AddReparsePoint(uint32_t tag, const MftReference& file) {
    if (!index_) {
        return;
    }
    const std::vector<uint8_t> key = ReparseKeyOf(tag, file);
    // 12 bytes are looked up: 4 of tag and 8 of reference, without the 4 zero bytes.
    if (index_->Find(key.data(), 12) != nullptr) {
        return;
    }
    // The 12-byte key starts at 0x10 and ends at 0x1C; the entry is padded to 0x20, a multiple of
    // 8, and its data length stays zero.
    std::vector<uint8_t> entry(0x20, 0);
    Put<uint16_t>(entry.data(), indexentry::kDataOffset, 0x1C);
    Put<uint16_t>(entry.data(), indexentry::kLength, 0x20);
    Put<uint16_t>(entry.data(), indexentry::kKeyLength, 0x0C);
    std::memcpy(entry.data() + indexentry::kKey, key.data(), 12);
    (void)index_->Insert(entry.data());
}

void ReparseIndex::DeleteReparsePoint(uint32_t tag, const MftReference& file) {
    const std::vector<uint8_t> key = ReparseKeyOf(tag, file);
    RemoveKey(key.data(), 12);
}

}  // namespace ntfs
