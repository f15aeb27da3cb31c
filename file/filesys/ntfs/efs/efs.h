// The key blob of an encrypted NTFS file: the "$EFS" attribute with its data-decryption and
// data-recovery key lists. The reader checks the blob and walks both lists; no entry yields a
// key here, so a request for the key always ends in an error (0x40014 for a sound blob).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ntfs {

class BaseFileRecord;
class NTFSDriver;

// Layout of the "$EFS" value as read here (offsets relative to the structure named).
namespace efsblob {
inline constexpr uint32_t kLength = 0;             // header: u32, the whole value's length
inline constexpr uint32_t kDecryptionList = 0x40;  // header: u32 offset, 0 = none
inline constexpr uint32_t kRecoveryList = 0x44;    // header: u32 offset, 0 = none
inline constexpr uint32_t kHeaderSize = 0x48;
inline constexpr uint32_t kListCount = 0;  // list: u32, then the entries
inline constexpr uint32_t kListEntries = 4;
inline constexpr uint32_t kEntryLength = 0;      // entry: u32
inline constexpr uint32_t kEntryKeyInfo = 4;     // entry: u32 offset of the key information
inline constexpr uint32_t kEntryKeyLength = 8;   // entry: u32
inline constexpr uint32_t kEntryKeyOffset = 12;  // entry: u32
inline constexpr uint32_t kEntrySize = 16;
inline constexpr uint32_t kInfoType = 8;         // key information: u32, 3 = certificate hash
inline constexpr uint32_t kInfoHashHeader = 16;  // key information (type 3): u32 offset
inline constexpr uint32_t kHashOffset = 0;       // hash header: u32
inline constexpr uint32_t kHashLength = 4;       // hash header: u32
inline constexpr uint32_t kCertificateHash = 3;
}  // namespace efsblob

class EFSData {
public:
    // The reader of the record's "$EFS" attribute (0x4000d without one).
    [[nodiscard]] static std::unique_ptr<EFSData> Create(NTFSDriver& driver,
                                                         BaseFileRecord& record);
    virtual ~EFSData();
    // The file's key; raises 0x4000d for a damaged blob and 0x40014 when no entry gives one.
    [[nodiscard]] virtual std::vector<uint8_t> GetKey() = 0;

protected:
    EFSData() = default;
};

}  // namespace ntfs
