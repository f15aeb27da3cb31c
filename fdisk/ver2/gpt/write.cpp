// Writing a table: the primary header and array where the header in force puts them, then the
// backup header at the alternate location with the same array right before it. The remover
// writes zeros over both headers instead.
#include <algorithm>

#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/gpt/gpt_partitions.h"

namespace Fdisk::Gpt {

namespace {

// Each write has a tag of its own, which WriteSectors puts on the error it throws, so a failure
// shows which structure was being written.
constexpr uint64_t kTagPrimaryHeader = 0x6770745457000001ull;
constexpr uint64_t kTagPrimaryArray = 0x6770745457000002ull;
constexpr uint64_t kTagBackupHeader = 0x6770745457000003ull;
constexpr uint64_t kTagBackupArray = 0x6770745457000004ull;
constexpr uint64_t kTagEraseHeader = 0x6770745457000005ull;
constexpr uint64_t kTagEraseAlternate = 0x6770745457000006ull;

// The header's sector: its 92 bytes followed by zeros, with the checksum put in (into the header
// too).
std::vector<uint8_t> HeaderSector(GptHeader& header, uint32_t sectorSize) {
    std::vector<uint8_t> sector(sectorSize, 0);
    // The checksum covers its own field, which has to count as zero, so the field is cleared
    // before the sum is taken and the sector is filled again once it is known.
    header.SetHeaderCrc(0);
    std::copy(header.Bytes().begin(), header.Bytes().end(), sector.begin());
    // Keeps the summed length inside the sector whatever the size field says: with 512-byte
    // sectors, 0 becomes 92 and 5000 becomes 512.
    const uint32_t size =
        std::clamp<uint32_t>(header.GetHeaderSize(), GptHeader::kSize, sectorSize);
    header.SetHeaderCrc(HeaderCrc(sector.data(), size));
    std::copy(header.Bytes().begin(), header.Bytes().end(), sector.begin());
    return sector;
}

}  // namespace

std::vector<uint8_t> GptPartitions::ArrayImage() const {
    std::vector<uint8_t> image(GetArraySectors() * device_->GetSectorSize(), 0);
    // Entries past the header's count are left out, and slots without an entry stay zero.
    const uint64_t slots = std::min<uint64_t>(entries_.size(), header_.GetEntryCount());
    for (uint64_t i = 0; i < slots; ++i)
        std::copy(entries_[i].Bytes().begin(), entries_[i].Bytes().end(),
                  image.begin() + static_cast<std::ptrdiff_t>(i * GptEntry::kSize));
    return image;
}

void GptPartitions::WriteSectors(uint64_t lba, const std::vector<uint8_t>& bytes, uint64_t tag) {
    const uint32_t sectorSize = device_->GetSectorSize();
    if (bytes.empty())
        return;
    AlignedBuffer buffer(static_cast<uint32_t>(bytes.size()), SectorAlignment(sectorSize));
    std::copy(bytes.begin(), bytes.end(), buffer.GetData());
    const Error written =
        device_->IoOp(SimpleDisk::kWrite, lba, buffer.GetData(), bytes.size() / sectorSize);
    if (written) {
        // The device's code is kept under the caller's tag, with the full error as the cause. The
        // throw also ends Write, so the structures that come later are not written.
        Error raised(tag, written.GetCode());
        raised.SetCause(written);
        throw raised;
    }
}

void GptPartitions::WriteZeroSector(uint64_t lba, uint64_t tag) {
    WriteSectors(lba, std::vector<uint8_t>(device_->GetSectorSize(), 0), tag);
}

void GptPartitions::Write() {
    if (!modified_)
        return;
    const uint32_t sectorSize = device_->GetSectorSize();
    const std::vector<uint8_t> array = ArrayImage();
    // This must come before HeaderSector, because the header's checksum covers the array's
    // checksum.
    header_.SetArrayCrc(Crc32(array.data(), header_.GetArrayBytes()));
    const std::vector<uint8_t> primary = HeaderSector(header_, sectorSize);
    WriteSectors(header_.GetMyLba(), primary, kTagPrimaryHeader);
    WriteSectors(header_.GetEntryLba(), array, kTagPrimaryArray);

    // The array checksum carries over with the copy, but the changed addresses need a new header
    // checksum, which HeaderSector computes for the copy.
    GptHeader backup = header_;
    backup.SetMyLba(header_.GetAlternateLba());
    backup.SetAlternateLba(header_.GetMyLba());
    // With the backup header at sector 20479 and an array of 32 sectors, the array takes 20447 to
    // 20478.
    backup.SetEntryLba(backup.GetMyLba() - GetArraySectors());
    WriteSectors(backup.GetMyLba(), HeaderSector(backup, sectorSize), kTagBackupHeader);
    WriteSectors(backup.GetEntryLba(), array, kTagBackupArray);
}

// Does not look at modified_, and leaves the entry arrays as they are.
void GptPartitionsRemover::Write() {
    WriteZeroSector(GetPrimaryLba(), kTagEraseHeader);
    WriteZeroSector(GetAlternateLba(), kTagEraseAlternate);
}

// Copies as a remover, so that Write on the clone still erases.
std::unique_ptr<GptPartitions> GptPartitionsRemover::Clone() const {
    return std::make_unique<GptPartitionsRemover>(*this);
}

}  // namespace Fdisk::Gpt
