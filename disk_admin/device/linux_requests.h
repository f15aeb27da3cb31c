// The Linux control requests of the device layer that the C library headers do not all carry,
// and the argument records they take.
#pragma once

#include <cstdint>

namespace LinuxRequests {

// Raw character devices bound to block devices (2.4 kernels), on the raw control node.
inline constexpr unsigned long kRawSetBind = 0xAC00;
inline constexpr unsigned long kRawGetBind = 0xAC01;
struct raw_config_request {
    int32_t raw_minor;
    uint64_t block_major;
    uint64_t block_minor;
};
static_assert(sizeof(raw_config_request) == 24);

// The block layer's access to the last sector of a device whose ordinary transfers cannot reach
// it.
inline constexpr unsigned long kBlkGetLastSect = 0x126C;
inline constexpr unsigned long kBlkSetLastSect = 0x126D;
struct blk_user_sector {
    uint64_t block;
    uint32_t content_length;
    void* content;
};

// The snapshot driver's requests on the snapshot channel (request type '*').
inline constexpr unsigned long kSnapAnnounceDescriptor = 0x40042A0C;
inline constexpr unsigned long kSnapQueryDevice = 0x40142A07;
inline constexpr unsigned long kSnapPending = 0x40082A0B;
inline constexpr unsigned long kSnapAnnounceWrite = 0x40082A09;

// The ataraid request: up to eight 16-bit device numbers of the set's members.
inline constexpr unsigned long kAtaraidMembers = 0x80108800;
// The most member slots an MD array's answer is taken to have.
inline constexpr int kMdMostDisks = 4096;

// MD partitionable devices: a 64-byte name.
inline constexpr unsigned long kMdpName = 0x80400985;

}  // namespace LinuxRequests
