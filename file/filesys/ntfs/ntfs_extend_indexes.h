// The volume-wide indexes of $Extend on NTFS 3.0 and later: "$O" of $ObjId (object ids to
// files; this driver only takes ids out, when it deletes a file) and "$R" of $Reparse (every
// file with a reparse point, by tag). Both stay empty, and their operations do nothing, when
// $Extend or their file is missing.
#pragma once

#include <cstdint>
#include <memory>

#include "common/ustring.h"
#include "file/filesys/ntfs/ntfs_format.h"
#include "file/filesys/ntfs/ntfs_index.h"
#include "file/filesys/ntfs/ntfs_record.h"

namespace ntfs {

inline constexpr uint64_t kExtendRecord = 11;

// An index over a file of $Extend, found by name in $Extend's directory index.
class ExtendIndex {
public:
    ExtendIndex(NTFSDriver& driver, const UString& fileName, const UString& indexName,
                std::unique_ptr<IndexKey> key);
    ~ExtendIndex();
    ExtendIndex(const ExtendIndex&) = delete;
    ExtendIndex& operator=(const ExtendIndex&) = delete;

    [[nodiscard]] IndexTree* index() const noexcept { return index_.get(); }
    [[nodiscard]] uint64_t record_number() const noexcept { return number_; }

protected:
    // Removes the entry of the key when present.
    void RemoveKey(const uint8_t* key, uint32_t keyLength);

    FileRecordHandle record_;
    std::unique_ptr<IndexTree> index_;
    uint64_t number_ = 0;
};

class ObjectIdIndex final : public ExtendIndex {
public:
    explicit ObjectIdIndex(NTFSDriver& driver);
    void RemoveObjectId(const uint8_t* objectId);
};

class ReparseIndex final : public ExtendIndex {
public:
    explicit ReparseIndex(NTFSDriver& driver);
    // Enters the file under the tag; an entry already there stays as it is.
    void AddReparsePoint(uint32_t tag, const MftReference& file);
    void DeleteReparsePoint(uint32_t tag, const MftReference& file);
};

}  // namespace ntfs
