// Loading a table: both headers are read and checked, the primary copy wins when it and its
// array are sound, else the alternate copy is taken and reshaped into a primary header. Every
// field a later Write relies on is checked here, so that nothing is ever written on the strength
// of a damaged header.
#include <algorithm>
#include <iterator>

#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/gpt/gpt_partitions.h"
#include "fdisk/ver2/gpt/log.h"

namespace Fdisk::Gpt {

namespace {

constexpr uint64_t kTagNoTable = 0x677074544C000001ull;
constexpr uint64_t kTagHeaderUnreadable = 0x677074544C000002ull;
constexpr uint64_t kTagNoSignature = 0x677074544C000003ull;
constexpr uint64_t kTagHeaderCrc = 0x677074544C000004ull;
constexpr uint64_t kTagHeaderFields = 0x677074544C000005ull;
constexpr uint64_t kTagArrayUnreadable = 0x677074544C000006ull;
constexpr uint64_t kTagArrayCrc = 0x677074544C000007ull;
constexpr uint64_t kTagEntriesOutOfRange = 0x677074544C000008ull;
// The warning of a table read from its alternate copy (the tag it has always had).
constexpr uint64_t kTagPrimaryDamaged = 0x6770744456000008ull;

constexpr const char* kPrimaryDamagedText =
    "the primary GPT header or its partition array is damaged; the backup copy is in use and "
    "the primary copy is rewritten at the next change";

// The largest partition array accepted from a disk: 8192 entries of 128 bytes.
constexpr uint64_t kMaxArrayBytes = 1u << 20;

uint64_t SectorsFor(uint64_t bytes, uint32_t sectorSize) {
    return (bytes + sectorSize - 1) / sectorSize;
}

// Whether [first, first + count) holds sector x.
bool Holds(uint64_t first, uint64_t count, uint64_t x) {
    return x >= first && x - first < count;
}

// Whether [aFirst, aLast] and [bFirst, bFirst + count) share a sector.
bool Meets(uint64_t aFirst, uint64_t aLast, uint64_t bFirst, uint64_t count) {
    return count > 0 && bFirst <= aLast && bFirst + (count - 1) >= aFirst;
}

// The fields of a header read at lba that a Write would use: the header is where it says, its
// entries have the held size, its array is bounded, lies on the disk and not over the header,
// and the usable range leaves it alone. Write puts the header in force and its array where it
// says, the backup header at its alternate location and the backup array right before that; the
// header in force is this one when it is read as the primary copy, else the primary header made
// from it (the array right after it). Those four runs of sectors must lie on the disk past
// sector 0, clear of one another and of the usable range.
bool FieldsAreSound(const GptHeader& header, uint64_t lba, bool primary, uint64_t lastSector,
                    uint32_t sectorSize) {
    if (header.GetMyLba() != lba || header.GetEntrySize() != GptEntry::kSize)
        return false;
    if (header.GetArrayBytes() > kMaxArrayBytes)
        return false;
    const uint64_t k = SectorsFor(header.GetArrayBytes(), sectorSize);
    const uint64_t array = header.GetEntryLba();
    if (array == 0 || array > lastSector || (k > 0 && k - 1 > lastSector - array) ||
        Holds(array, k, lba))
        return false;
    const uint64_t other = header.GetAlternateLba();
    if (other == 0 || other == lba || other > lastSector)
        return false;
    const uint64_t first = header.GetFirstUsableLba();
    const uint64_t last = header.GetLastUsableLba();
    if (first > last || last > lastSector || Meets(first, last, array, k))
        return false;
    const uint64_t inForce = primary ? lba : other;
    const uint64_t backup = primary ? other : lba;
    if (backup <= k)
        return false;
    const struct {
        uint64_t first;
        uint64_t count;
    } written[] = {{inForce, 1}, {primary ? array : other + 1, k}, {backup, 1}, {backup - k, k}};
    for (size_t i = 0; i < std::size(written); ++i) {
        const auto& run = written[i];
        if (run.count == 0)
            continue;
        if (run.first == 0 || run.first > lastSector || run.count - 1 > lastSector - run.first ||
            Meets(first, last, run.first, run.count))
            return false;
        for (size_t j = i + 1; j < std::size(written); ++j) {
            if (Meets(run.first, run.first + (run.count - 1), written[j].first, written[j].count))
                return false;
        }
    }
    return true;
}

}  // namespace

bool GptPartitions::ReadHeader(uint64_t lba, bool primary, GptHeader& header) {
    const uint32_t sectorSize = device_->GetSectorSize();
    if (sectorSize < GptHeader::kSize || lba > device_->GetLastSector()) {
        refusal_ = Error(kTagHeaderUnreadable, Codes::kNoTable, "GPT header beyond the disk");
        return false;
    }
    AlignedBuffer sector(sectorSize, SectorAlignment(sectorSize));
    if (Error read = device_->IoOp(SimpleDisk::kRead, lba, sector.GetData(), 1)) {
        refusal_ = Error(kTagHeaderUnreadable, Codes::kNoTable, "GPT header unreadable");
        refusal_.SetCause(read);
        return false;
    }
    std::copy_n(sector.GetData(), GptHeader::kSize, header.Bytes().begin());
    if (!header.HasSignature()) {
        refusal_ = Error(kTagNoSignature, Codes::kNoTable, "no GPT header signature");
        return false;
    }
    Log("Gpt Disk %s LBA=%lli ALBA=%lli", Common::guid_to_string(header.GetDiskGuid()).c_str(),
        static_cast<long long>(header.GetMyLba()),
        static_cast<long long>(header.GetAlternateLba()));
    // The checksum covers HeaderSize bytes of the sector; a size outside the held header and the
    // sector cannot be checked.
    const uint32_t size = header.GetHeaderSize();
    if (size < GptHeader::kSize || size > sectorSize ||
        HeaderCrc(sector.GetData(), size) != header.GetHeaderCrc()) {
        Log("Gpt crc corrupt!");
        refusal_ = Error(kTagHeaderCrc, Codes::kNoTable, "GPT header checksum wrong");
        return false;
    }
    if (!FieldsAreSound(header, lba, primary, device_->GetLastSector(), sectorSize)) {
        Log("Gpt header fields out of range!");
        refusal_ = Error(kTagHeaderFields, Codes::kNoTable, "GPT header fields out of range");
        return false;
    }
    return true;
}

bool GptPartitions::ReadArray(const GptHeader& header, std::vector<GptEntry>& entries) {
    const uint32_t sectorSize = device_->GetSectorSize();
    const uint64_t bytes = header.GetArrayBytes();
    const uint64_t sectors = SectorsFor(bytes, sectorSize);
    AlignedBuffer buffer(static_cast<uint32_t>(std::max<uint64_t>(sectors, 1) * sectorSize),
                         SectorAlignment(sectorSize));
    if (sectors > 0) {
        if (Error read =
                device_->IoOp(SimpleDisk::kRead, header.GetEntryLba(), buffer.GetData(), sectors)) {
            refusal_ =
                Error(kTagArrayUnreadable, Codes::kNoTable, "GPT partition array unreadable");
            refusal_.SetCause(read);
            return false;
        }
    }
    if (Crc32(buffer.GetData(), bytes) != header.GetArrayCrc()) {
        Log("Gpt arrays crc corrupt!");
        refusal_ = Error(kTagArrayCrc, Codes::kNoTable, "GPT partition array checksum wrong");
        return false;
    }
    std::vector<GptEntry> read;
    for (uint64_t i = 0; i < header.GetEntryCount(); ++i) {
        GptEntry entry;
        std::copy_n(buffer.GetData() + i * GptEntry::kSize, GptEntry::kSize, entry.Bytes().begin());
        if (!entry.IsUnused())
            read.push_back(entry);
    }
    std::stable_sort(read.begin(), read.end(), [](const GptEntry& a, const GptEntry& b) {
        return a.GetFirstLba() < b.GetFirstLba();
    });
    // The held table keeps its entries disjoint and inside the usable range; an array that
    // breaks this is a damaged copy (a partition running backwards would get a wrapped length,
    // and free space would be laid over partitions).
    for (size_t i = 0; i < read.size(); ++i) {
        const GptEntry& e = read[i];
        const bool overlaps = i + 1 < read.size() && read[i + 1].GetFirstLba() <= e.GetLastLba();
        if (e.GetFirstLba() > e.GetLastLba() || e.GetFirstLba() < header.GetFirstUsableLba() ||
            e.GetLastLba() > header.GetLastUsableLba() || overlaps) {
            Log("Gpt partition entries out of range!");
            refusal_ = Error(kTagEntriesOutOfRange, Codes::kNoTable,
                             "GPT partition entries out of range or overlapping");
            return false;
        }
    }
    entries = std::move(read);
    return true;
}

Error GptPartitions::Load() {
    uint64_t alternate = regionStart_ + regionLength_ - 1;
    Log("Try to load Alternate Header from %lli ", static_cast<long long>(alternate));
    GptHeader header;
    refusal_ = Error();
    primaryRefusal_ = Error();
    Error alternateRefusal;
    if (regionLength_ == 0 || !ReadHeader(alternate, false, header)) {
        alternateRefusal = refusal_;
        Log("Warning: alternate header damaged");
        alternate = 0;
    }
    Log("try to loading Header from %lli", static_cast<long long>(regionStart_));
    std::vector<GptEntry> entries;
    bool fromAlternate = false;
    // The primary copy wins when it and its array are sound; the header in force carries the
    // alternate location from then on.
    if (!ReadHeader(regionStart_, true, header) || !ReadArray(header, entries)) {
        primaryRefusal_ = refusal_;
        if (alternate == 0 || !ReadHeader(alternate, false, header) ||
            !ReadArray(header, entries)) {
            if (alternate != 0)
                alternateRefusal = refusal_;
            // Why neither copy was taken: the primary's reason, then the alternate's.
            Error reasons = primaryRefusal_;
            if (alternateRefusal)
                reasons.SetCause(alternateRefusal);
            Error none(kTagNoTable, Codes::kNoTable);
            none.SetCause(reasons);
            return none;
        }
        Log("Primary header damaged. using Alternate table.");
        fromAlternate = true;
        const uint64_t mine = header.GetMyLba();
        header.SetMyLba(header.GetAlternateLba());
        header.SetAlternateLba(mine);
        header.SetEntryLba(header.GetMyLba() + 1);
        std::vector<uint8_t> sector(header.GetHeaderSize(), 0);
        std::copy(header.Bytes().begin(), header.Bytes().end(), sector.begin());
        header.SetHeaderCrc(HeaderCrc(sector.data(), header.GetHeaderSize()));
    }
    header_ = header;
    firstUsable_ = header.GetFirstUsableLba();
    lastUsable_ = header.GetLastUsableLba();
    entries_ = std::move(entries);
    modified_ = false;
    fromAlternate_ = fromAlternate;
    return Error();
}

Error GptPartitions::GetPrimaryDamagedWarning() const {
    if (!fromAlternate_)
        return Error();
    Error warning(kTagPrimaryDamaged, Codes::kPrimaryDamaged, kPrimaryDamagedText);
    warning.SetCause(primaryRefusal_);
    return warning;
}

}  // namespace Fdisk::Gpt
