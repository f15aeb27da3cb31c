// Writing a disk group's LDM database back: the VBLK slots of the primary disk, its VMDB,
// PRIVHEAD copies, TOCBLOCKs and KLOG, and the copy of the primary's config area onto every other
// member. Every failure is returned (the first one, naming the disk and the sector); a store that
// is cut short leaves the VMDB it wrote first marked inconsistent.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"
#include "fdisk/ver2/ldm/ldm_objects.h"

namespace Fdisk {

// The VMDB state a store writes before its first slot and replaces by 1 after its last.
inline constexpr uint16_t kLdmVmdbStoring = 2;
inline constexpr uint32_t kLdmNoSlot = 0xFFFFFFFF;

// An error of one sector of one disk: the code, the text followed by ": disk D sector S", and the
// device's error (when there is one) as its cause.
Error LdmSectorError(uint64_t tag, uint32_t code, const char* what, const LdmDisk& disk,
                     uint64_t sector, const Error& cause);

// The VMDB the group keeps (its first sector) and the highest valid slot it names.
Ldm::Vmdb GroupVmdb(const LdmDiskGroup& group);
void SetGroupVmdb(LdmDiskGroup& group, const Ldm::Vmdb& vmdb);
uint32_t HighestSlot(const LdmDiskGroup& group);

// One 128-byte slot of the primary's config area (index 4 .. highest slot).
[[nodiscard]] Error ReadVBLK(const LdmDiskGroup& group, uint32_t index, uint8_t* out);
[[nodiscard]] Error WriteVBLK(const LdmDiskGroup& group, uint32_t index, const uint8_t* slot);
// The slot of fragment f of the record with group number g, slots 4 up to and including the
// highest; kLdmNoSlot when none.
uint32_t FindFragmentSlot(const LdmDiskGroup& group, uint32_t groupNumber, uint16_t fragment);

// The disk's PRIVHEAD copies, and its kept copy, get the time stamp (now when 0) and sequence.
[[nodiscard]] Error UpdatePrivHeads(LdmDisk& disk, uint64_t timeStamp, uint64_t sequence);
// Every TOCBLOCK copy that holds one becomes the disk's primary TOC with the sequence; a sector
// that holds no TOCBLOCK is left as it is.
[[nodiscard]] Error UpdateTocBlocks(const LdmDisk& disk, uint64_t sequence);
// Both KLOG sectors: store mark 3, transactions t - 1 and t, the rest after 0x29 cleared.
[[nodiscard]] Error ResetKlog(const LdmDisk& disk, uint64_t transaction);

// Packs every record into consecutive slots of the primary, from slot 4 on.
[[nodiscard]] Error PackAndStoreDB(LdmDiskGroup& group);
// Copies the primary's config area onto a dynamic member and brings its headers up to the
// primary's sequence.
[[nodiscard]] Error ReplicateDB(LdmDiskGroup& group, LdmDisk& target);
// PackAndStoreDB, and when it succeeded ReplicateDB to every other dynamic member in list order.
// A group without a primary stores nothing and succeeds.
[[nodiscard]] Error StoreGroup(LdmDiskGroup& group);

}  // namespace Fdisk
