/*
 * Loads the "$EFS" attribute of a file record and checks its structure down to each key and
 * certificate hash. Create builds the reader and fails at once without the attribute; GetKey then
 * reads the whole value into memory, checks the header and walks the decryption list before the
 * recovery list. Offsets in the blob are untrusted, so each range is checked before it is read. A
 * damaged blob ends in corrupted, a sound one in access_denied.
 */
#include "file/filesys/ntfs/efs/efs.h"

#include "file/filesys/ntfs/ntfs_attribute.h"
#include "file/filesys/ntfs/ntfs_errors.h"
#include "file/filesys/ntfs/ntfs_format.h"
#include "file/filesys/ntfs/ntfs_record.h"

namespace ntfs {
namespace {

// The low half is zero so that each check can or in its own number, which tells from the error
// code which one failed.
constexpr uint64_t kTag = 0x4E54461100000000ull;
constexpr uint32_t kEfsType = 0x100;

// Every read of the walk stays inside the blob: [offset, offset + length) must lie within it.
void CheckInside(uint64_t offset, uint64_t length, uint64_t size, uint64_t tag) {
    // Written without offset + length, which could wrap. With size 100 and offset 90, length 10
    // passes and 11 raises; the first test keeps size - offset from wrapping.
    if (offset > size || length > size - offset) {
        Raise(kTag | tag, file_error::corrupted);
    }
}

class EFSDataImpl final : public EFSData {
public:
    EFSDataImpl(NTFSDriver& driver, BaseFileRecord& record) {
        (void)driver;
        efs_.Set(record.FindAttribute(kEfsType, 0, u"$EFS"), true, record.MarkOpened());
        if (!efs_) {
            Raise(kTag | 1, file_error::corrupted);
        }
    }

    std::vector<uint8_t> GetKey() override {
        const uint64_t size = efs_->GetDataSize();
        // The lower bound makes the fixed header fields readable. The upper one lets offsets
        // within the blob be narrowed to 32 bits without loss, here and in WalkList.
        if (size < efsblob::kHeaderSize || size > 0xFFFFFFFFu) {
            Raise(kTag | 2, file_error::corrupted);
        }
        std::vector<uint8_t> blob(size);
        if (efs_->Read(0, static_cast<uint32_t>(size), blob.data()) != size) {
            Raise(kTag | 3, file_error::corrupted);
        }
        const uint32_t decryption = Get<uint32_t>(blob.data(), efsblob::kDecryptionList);
        const uint32_t recovery = Get<uint32_t>(blob.data(), efsblob::kRecoveryList);
        // The stored length must equal the attribute's size, and at least one list must be
        // present. An offset of 0 means no list, so it is not walked.
        if (Get<uint32_t>(blob.data(), efsblob::kLength) != size ||
            (decryption == 0 && recovery == 0) || decryption >= size || recovery >= size) {
            Raise(kTag | 4, file_error::corrupted);
        }
        std::vector<uint8_t> key;
        // Damage in the decryption list raises from within the walk, so the recovery list is not
        // reached in that case.
        if (decryption != 0 && WalkList(blob, decryption, key)) {
            return key;
        }
        if (recovery != 0 && WalkList(blob, recovery, key)) {
            return key;
        }
        Raise(kTag | 5, file_error::access_denied);
    }

private:
    // Takes each entry's encrypted key and certificate hash; accepts none of them.
    static bool WalkList(const std::vector<uint8_t>& blob, uint32_t list,
                         std::vector<uint8_t>& key) {
        const uint64_t size = blob.size();
        const uint8_t* b = blob.data();
        CheckInside(list, efsblob::kListEntries, size, 6);
        const uint32_t count = Get<uint32_t>(b, list + efsblob::kListCount);
        uint64_t entry = uint64_t{list} + efsblob::kListEntries;
        // The count itself is not checked against the size. Each entry advances by at least 16
        // bytes, so an excessive count soon runs off the blob and raises with number 7.
        for (uint32_t i = 0; i < count; ++i) {
            CheckInside(entry, efsblob::kEntrySize, size, 7);
            const uint32_t length = Get<uint32_t>(b, static_cast<uint32_t>(entry));
            // A zero length would have the walk read the same entry for ever.
            if (length < efsblob::kEntrySize) {
                Raise(kTag | 8, file_error::corrupted);
            }
            CheckInside(entry, length, size, 9);
            const auto at = static_cast<uint32_t>(entry);
            // Offsets in an entry count from its own start: an entry at 0x50 with 0x30 here has
            // its key at 0x80. The sum is 64-bit, so it cannot wrap before the check.
            const uint64_t keyOffset = entry + Get<uint32_t>(b, at + efsblob::kEntryKeyOffset);
            const uint32_t keyLength = Get<uint32_t>(b, at + efsblob::kEntryKeyLength);
            CheckInside(keyOffset, keyLength, size, 10);
            const std::vector<uint8_t> encrypted(b + keyOffset, b + keyOffset + keyLength);
            const uint64_t info = entry + Get<uint32_t>(b, at + efsblob::kEntryKeyInfo);
            // Covers the fields up to and including the type, 12 bytes. The hash header offset
            // lies further on and is needed for type 3 only, hence the second, longer check of 20
            // bytes below.
            CheckInside(info, efsblob::kInfoType + 4, size, 11);
            if (Get<uint32_t>(b, static_cast<uint32_t>(info + efsblob::kInfoType)) ==
                efsblob::kCertificateHash) {
                CheckInside(info, efsblob::kInfoHashHeader + 4, size, 12);
                const uint64_t header =
                    info + Get<uint32_t>(b, static_cast<uint32_t>(info + efsblob::kInfoHashHeader));
                CheckInside(header, 8, size, 13);
                // The chain is relative at each step: information at 0x90 with offset 0x20 puts
                // the header at 0xB0, and a hash offset of 8 puts the hash at 0xB8.
                const uint64_t hash =
                    header + Get<uint32_t>(b, static_cast<uint32_t>(header + efsblob::kHashOffset));
                const uint32_t hashLength =
                    Get<uint32_t>(b, static_cast<uint32_t>(header + efsblob::kHashLength));
                CheckInside(hash, hashLength, size, 14);
                const std::vector<uint8_t> certificate(b + hash, b + hash + hashLength);
                // No certificate store is consulted: the entry cannot be opened.
                (void)certificate;
            }
            (void)encrypted;
            entry += length;
        }
        // Reached for an empty list too, so the caller gets false and an empty key whatever the
        // list held.
        key.clear();
        return false;
    }

    AttributeHandle efs_;
};

}  // namespace

EFSData::~EFSData() = default;

std::unique_ptr<EFSData> EFSData::Create(NTFSDriver& driver, BaseFileRecord& record) {
    return std::make_unique<EFSDataImpl>(driver, record);
}

}  // namespace ntfs
