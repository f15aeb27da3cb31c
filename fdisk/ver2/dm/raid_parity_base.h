// Fdisk::DM::RaidParityBase: the I/O object of a parity plex (RAID 4 and RAID 5). The volume is
// spread over N members in chunks; each stripe holds N - 1 data chunks and one parity chunk, the
// XOR of the data chunks. Reads go to the member that holds the data and, when it is missing or
// fails, rebuild the data from the other members. Writes gather in a one-stripe cache and are
// flushed with freshly computed parity: the untouched sectors of the touched rows are read from
// the other data members (reconstruct-write), so a full stripe is written without any read.
// The derived classes choose where parity lies.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/mutex.h"
#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/dm/chunk_index.h"
#include "fdisk/ver2/dm/extent.h"
#include "fdisk/ver2/dm/plex_io.h"
#include "fdisk/ver2/dm/stripe_cache.h"

namespace Fdisk::DM {

class RaidParityBase : public PlexIO {
public:
    // Reads "PlexStatus", "ChunkSize" (sectors, 128 when absent) and "LayoutName" (0 when
    // absent).
    RaidParityBase(const NamedVars::VarContainer& vars, const SubDiskMap* subDisks, uint32_t plexId,
                   std::unique_ptr<ChunkIndex> chunkIndex);
    ~RaidParityBase() override;

    // Reads (2) and writes (3); other operations succeed without I/O. Requests are carried out
    // one at a time, whatever the number of threads that send them. A plex that cannot map a
    // sector refuses every request with 0x11ADB8: members not numbered 0 to N - 1, fewer than
    // two members, chunks of 0 sectors, a layout the plex kind does not define, or a stripe too
    // large to hold in memory. A plex with status 2 refuses writes (0x11ADB8) but still reads.
    [[nodiscard]] Error Io(int32_t operation, uint64_t first, void* buffer,
                           uint64_t count) override;

    // Rewrites the parity of the stripe that holds plex sector sector from what the data members
    // hold on disk. Fails when a data member cannot be read or the parity cannot be written.
    [[nodiscard]] Error RecalculateStripe(uint64_t sector);

    // The data sectors of one stripe, (N - 1) x chunk; 0 when the plex cannot map a sector.
    uint64_t GetStripeDataSectors() const;
    uint32_t GetChunk() const { return chunk_; }
    LayoutType GetLayout() const { return layout_; }
    const SubDiskMap& GetSubDisks() const { return *subDisks_; }

private:
    // Members and data members of the plex as it is now; members is 0 when it cannot map.
    struct Shape {
        uint32_t members = 0;
        uint32_t data = 0;
    };
    Shape GetShape() const;
    ChunkResult Locate(const Shape& shape, uint64_t sector);
    DeviceMapperIO& Member(uint32_t m) const;

    [[nodiscard]] Error Read(const Shape& shape, uint64_t first, uint8_t* buffer, uint64_t count);
    [[nodiscard]] Error ReconstructRead(const Shape& shape, uint64_t memberSector, uint8_t* buffer,
                                        uint64_t count, const ChunkResult& at);
    [[nodiscard]] Error Write(const Shape& shape, uint64_t first, const uint8_t* buffer,
                              uint64_t count);
    // The cache for the plex's present shape, made on first use.
    StripeCache& Cache(const Shape& shape);
    [[nodiscard]] Error SelectStripe(uint64_t stripe);
    [[nodiscard]] Error Flush();
    [[nodiscard]] Error LoadMember(uint32_t m, const std::vector<bool>& rows);
    [[nodiscard]] Error RebuildFailedMember(uint32_t failed, uint32_t parity,
                                            const std::vector<bool>& rows);
    [[nodiscard]] Error WriteMember(uint32_t m);
    // The parity of the given rows from the cached chunks of the data members, marked dirty.
    void ComputeParity(uint32_t parity, const std::vector<bool>& rows);
    uint32_t ParityOfCachedStripe();
    // A scratch chunk, made on first use.
    uint8_t* Scratch();

    const SubDiskMap* subDisks_;  // the plex's: members 0 to N - 1
    uint32_t chunk_;
    LayoutType layout_;
    std::unique_ptr<ChunkIndex> chunkIndex_;
    std::unique_ptr<StripeCache> cache_;
    std::unique_ptr<AlignedBuffer> scratch_;
    // The stripe cache and the scratch chunk serve one request at a time; the volume's range
    // locks let requests on disjoint ranges through together.
    Common::Mutex requests_;
};

}  // namespace Fdisk::DM
