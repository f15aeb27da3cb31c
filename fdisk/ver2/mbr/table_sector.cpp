/*
 * Converts table sectors between raw bytes and their typed form, and keeps the hidden-type block's
 * marker and checksum consistent. Each public change to the block seals it first, then writes its
 * fields, then recomputes the checksum. The FromSector and FromBytes functions copy fixed ranges
 * without checking them, so callers test validity on the result.
 */
#include "fdisk/ver2/mbr/table_sector.h"

#include <cstring>
#include <numeric>

namespace Fdisk::Mbr {

namespace {
uint8_t Sum(const std::array<uint8_t, HiddenTypeBlock::kSize>& bytes) {
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}
}  // namespace

bool HiddenTypeBlock::IsValid() const {
    return Marker() == kMarker && Sum(bytes) == 0;
}

void HiddenTypeBlock::Seal() {
    // A valid block keeps its recorded types, so sealing again loses nothing.
    if (!IsValid()) {
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
            SetRecordedType(slot, 0);
    }
    SetU16(kMarkerAt, kMarker);
    UpdateChecksum();
}

void HiddenTypeBlock::Record(uint32_t slot, uint8_t type) {
    Seal();
    // This changes the sum that Seal has just balanced, hence the second checksum update.
    SetRecordedType(slot, type);
    UpdateChecksum();
}

void HiddenTypeBlock::UpdateChecksum() {
    // The old checksum must not count in the new sum. With only the marker set, the bytes add up
    // to 14 and the checksum becomes 242, since 14 + 242 = 256; a sum of 0 gives 0x100, which the
    // cast cuts to 0.
    bytes[kChecksumAt] = 0;
    bytes[kChecksumAt] = static_cast<uint8_t>(0x100 - Sum(bytes));
}

void HiddenTypeBlock::SetBootEntry(uint32_t sector, uint8_t drive, uint8_t extra0, uint8_t extra1) {
    Seal();
    SetU32(kBootSectorAt, sector);
    bytes[kBootDriveAt] = drive;
    bytes[kBootExtraAt] = extra0;
    bytes[kBootExtraAt + 1] = extra1;
    UpdateChecksum();
}

HiddenTypeBlockB HiddenTypeBlockB::FromSector(const uint8_t* sector) {
    HiddenTypeBlockB block;
    std::memcpy(block.bytes.data(), sector + kOffsetInSector, kSize);
    return block;
}

bool HiddenTypeBlockB::IsValid() const {
    const auto sum = std::accumulate(bytes.begin(), bytes.end(), 0u);
    return U16(kMarkerAt) == kMarker && static_cast<uint8_t>(sum) == 0;
}

HiddenTypeBlockC HiddenTypeBlockC::FromSector(const uint8_t* sector) {
    HiddenTypeBlockC block;
    std::memcpy(block.bytes.data(), sector + kOffsetInSector, kSize);
    return block;
}

TableImage TableImage::Fresh() {
    TableImage image;
    little_endian::PutLe16(image.signature.data(), kTableSignature);
    return image;
}

TableSector TableSector::FromBytes(const uint8_t* bytes) {
    TableSector sector;
    // Copying straight into the struct relies on the size and offset assertions in the header.
    std::memcpy(&sector, bytes, sizeof(sector));
    return sector;
}

void TableSector::ToBytes(uint8_t* bytes) const {
    std::memcpy(bytes, this, sizeof(*this));
}

}  // namespace Fdisk::Mbr
