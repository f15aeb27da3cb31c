// Reading a disk's LDM database: classification, the PRIVHEAD copies, the TOC and VMDB, the
// partitional area and the free spaces.
#include <array>
#include <cstring>

#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_log.h"
#include "fdisk/ver2/ldm/ldm_lower_layer_visitor.h"
#include "fdisk/ver2/ldm/ldm_objects.h"
#include "fdisk/ver2/ldm/ldm_read.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/scheme_constants.h"

namespace Fdisk {

namespace {

constexpr uint64_t kReadTag = 0x4C444D5244420001ull;

// Whether [start, start + length) lies within [0, limit) without wrapping.
bool Within(uint64_t start, uint64_t length, uint64_t limit) {
    return start <= limit && length <= limit - start;
}

bool Overlap(uint64_t a, uint64_t an, uint64_t b, uint64_t bn) {
    return an != 0 && bn != 0 && a < b + bn && b < a + an;
}

}  // namespace

int PrimaryTocCopy(const std::array<Ldm::TocBlock, 4>& tocs, const std::array<bool, 4>& kept) {
    int primary = -1;
    for (int i = 0; i < 4; ++i) {
        if (kept[i] && (primary < 0 || tocs[i].GetSequence() > tocs[primary].GetSequence()))
            primary = i;
    }
    return primary;
}

Error LdmDisk::Classify() {
    uint8_t sector0[Ldm::kSectorSize];
    const Error read = ReadSector(0, sector0);
    if (!read.IsEmpty())
        return read;
    if (sector0[510] != 0x55 || sector0[511] != 0xAA) {
        LdmLog("Uninitialized disk");
        type = kLdmDiskUninitialized;
        return Error();
    }
    gpt = false;
    for (size_t entry : {450, 466, 482, 498}) {
        if (sector0[entry] == 0xEE)
            gpt = true;
    }
    const uint32_t id = GetDiskId();
    type = kLdmDiskBasic;
    if (gpt) {
        LdmLog("GPT disk");
        for (const auto& [portionId, portion] : context->headLayer) {
            LdmLowerLayerVisitor visitor(portion);
            const GptLocation* g = visitor.gptLocation;
            if (!visitor.gptFlag || g->GetDiskId() != id || portion.IsEmpty() ||
                g->GetTypeGuid() != Gpt::kLdmMetadataType)
                continue;
            type = kLdmDiskDynamic;
            privateStart = g->GetStart();
            privateSize = g->GetSize();
        }
        if (type == kLdmDiskBasic) {
            LdmLog("GPT basic disk");
            return Error();
        }
        LdmLog("Look like GPT Dynamic disk");
    } else {
        LdmLog("MBR disk");
        for (const auto& [portionId, portion] : context->headLayer) {
            LdmLowerLayerVisitor visitor(portion);
            if (visitor.mbr && visitor.mbrLocation->GetDiskId() == id && !portion.IsEmpty() &&
                visitor.mbrLocation->GetType() == 0x42)
                type = kLdmDiskDynamic;
        }
        if (type == kLdmDiskBasic) {
            LdmLog("MBR Basic disk");
            return Error();
        }
        LdmLog("Look like MBR Dynamic disk");
    }
    LdmLog("Look like dynamic disk");
    const Error head = ReadPrivHead();
    if (!head.IsEmpty()) {
        // Partitions of the LDM types alone make no dynamic disk: a GPT disk whose metadata
        // partition holds nothing of a database is a basic disk with those partitions.
        if (gpt && head.GetCode() == Ldm::Codes::kBadSignature && HoldsNoDatabase()) {
            LdmLog("GPT disk without LDM database");
            type = kLdmDiskBasic;
            privateStart = privateSize = 0;
            return Error();
        }
        return head;
    }
    type = kLdmDiskDynamic;
    if (privHead.GetVersionMajor() != 2 ||
        (privHead.GetVersionMinor() != 11 && privHead.GetVersionMinor() != 12)) {
        LdmLog("VERITAS LDM disk");
        type = kLdmDiskIncompatible;
        return Error();
    }
    // The regions the disk claims must lie on it, and the public region must stay clear of the
    // private one; otherwise nothing of the database can be trusted.
    const uint64_t sectors = SectorCount();
    const uint64_t pubStart = privHead.GetPublicStart(), pubSize = privHead.GetPublicSize();
    const uint64_t privStart = privHead.GetPrivateStart(), privSize = privHead.GetPrivateSize();
    if (!Within(privStart, privSize, sectors) || privSize < Ldm::kPrivateRegionSize ||
        !Within(pubStart, pubSize, sectors) || Overlap(pubStart, pubSize, privStart, privSize)) {
        LdmLog("PRIVHEAD regions do not fit the disk");
        type = kLdmDiskCorrupted;
        return Error(kReadTag + 1, Ldm::Codes::kDatabaseCorrupt);
    }
    diskGuid = privHead.GetDiskGuid();
    hostGuid = privHead.GetHostGuid();
    groupGuid = privHead.GetGroupGuid();
    groupName = privHead.GetGroupName();
    privateStart = privStart;
    privateSize = privSize;
    publicStart = pubStart;
    publicSize = pubSize;
    LdmLog("Disk Group = '%s'", groupName.c_str());
    LdmLog("Disk GUID  = '%s'", diskGuid.c_str());
    LdmLog("Dg   GUID  = '%s'", groupGuid.c_str());
    LdmLog("Host GUID  = '%s'", hostGuid.c_str());
    LdmLog("Priv Start = %llx", (unsigned long long)privateStart);
    LdmLog("Priv Len   = %llx", (unsigned long long)privateSize);
    LdmLog("Pub  Start = %llx", (unsigned long long)publicStart);
    LdmLog("Pub  Len   = %llx", (unsigned long long)publicSize);
    return Error();
}

bool LdmDisk::HoldsNoDatabase() const {
    if (privateSize == 0)
        return false;
    uint8_t sector[Ldm::kSectorSize];
    const auto holds = [&](uint64_t at, const char* magic) {
        // A sector that cannot be read may hold anything.
        if (!ReadSector(at, sector).IsEmpty())
            return true;
        return std::memcmp(sector, magic, std::strlen(magic)) == 0;
    };
    if (holds(privateStart + privateSize - 1, Ldm::PrivHead::kMagic))
        return false;
    for (uint64_t at : Ldm::kTocSectors) {
        if (at < privateSize && holds(privateStart + at, Ldm::TocBlock::kMagic))
            return false;
    }
    return true;
}

Error LdmDisk::ReadPrivHead() {
    const uint64_t first = gpt ? privateStart + privateSize - 1 : Ldm::kMbrPrivHeadSector;
    privHeadLocations[2] = first;
    Ldm::PrivHead head;
    if ((gpt && privateSize == 0) || !ReadSector(first, head.Bytes().data()).IsEmpty()) {
        LdmLog("ReadPrivHead: Load PRIVHEAD at sector 6 error");
        return Error(kReadTag + 2, Ldm::Codes::kPrivHeadIo);
    }
    if (!head.IsValid()) {
        LdmLog("ReadPrivHead: Sector 6 PRIVHEAD signature failed");
        return Error(kReadTag + 3, Ldm::Codes::kBadSignature);
    }
    const uint64_t start = head.GetPrivateStart(), size = head.GetPrivateSize();
    if (!Within(start, size, SectorCount()) || size == 0 || head.GetLastCopy() >= size ||
        head.GetSecondCopy() >= size) {
        LdmLog("ReadPrivHead: private region off the disk");
        type = kLdmDiskCorrupted;
        return Error(kReadTag + 4, Ldm::Codes::kDatabaseCorrupt);
    }
    Ldm::PrivHead last;
    if (!ReadSector(start + size - 1, last.Bytes().data()).IsEmpty()) {
        LdmLog("ReadPrivHead: Load PRIVHEAD at end of DB error");
        return Error(kReadTag + 5, Ldm::Codes::kPrivHeadIo);
    }
    if (!last.IsValid()) {
        LdmLog("ReadPrivHead: End DB PRIVHEAD signature failed");
        return Error(kReadTag + 6, Ldm::Codes::kBadSignature);
    }
    privHeadLocations[0] = start + head.GetLastCopy();
    privHeadLocations[1] = start + head.GetSecondCopy();
    privHead = last;
    LdmLog("ReadPrivHead: success");
    return Error();
}

Error LdmDisk::ValidateDatabase() {
    LdmLog("Validate Database for disk '%s'", diskGuid.c_str());
    dbState = kLdmDbValidating;
    const uint64_t c = privateStart;
    std::array<Ldm::TocBlock, 4> tocs;
    std::array<bool, 4> kept{};
    for (int i = 0; i < 4; ++i) {
        LdmLog("Private Start = %llx", (unsigned long long)c);
        if (!ReadSector(c + Ldm::kTocSectors[i], tocs[i].Bytes().data()).IsEmpty()) {
            LdmLog("Read TOCBLOCK %d failed", i);
            continue;
        }
        if (!tocs[i].IsValid()) {
            LdmLog("TOCBLOCK signature %d failed", i);
            continue;
        }
        kept[i] = true;
        LdmLog("TOC %d preloaded", i);
        LdmHexDump("TOC", tocs[i].Data(), Ldm::kSectorSize);
    }
    LdmLog("Scanning database area");
    for (int i = 0; i < 4; ++i) {
        if (kept[i])
            LdmLog("Sequence 2 = %llx", (unsigned long long)tocs[i].GetSequence());
    }
    const int primary = PrimaryTocCopy(tocs, kept);
    if (primary < 0) {
        LdmLog("No primary TOC selected");
        type = kLdmDiskCorrupted;
        return Error(kReadTag + 7, Ldm::Codes::kDatabaseCorrupt);
    }
    LdmLog("TOC %d selected as primary", primary);
    const Ldm::TocBlock& toc = tocs[primary];
    primaryToc = toc;
    bool config = false, log = false;
    for (size_t e = 0; e < Ldm::TocBlock::kEntries; ++e) {
        const std::string name = toc.GetEntryName(e);
        // An area must lie inside the private region.
        const bool fits = Within(toc.GetEntryStart(e), toc.GetEntrySize(e), privateSize) &&
                          toc.GetEntrySize(e) > 0;
        if (name.rfind("config", 0) == 0) {
            configStart = c + toc.GetEntryStart(e);
            configSize = toc.GetEntrySize(e);
            config = fits;
        }
        if (name.rfind("log", 0) == 0) {
            logStart = c + toc.GetEntryStart(e);
            logSize = toc.GetEntrySize(e);
            log = fits;
            break;
        }
    }
    if (!config || !log) {
        LdmLog("Error in primary TOC Block");
        type = kLdmDiskCorrupted;
        return Error(kReadTag + 8, Ldm::Codes::kDatabaseCorrupt);
    }
    Ldm::Vmdb vmdb;
    if (!ReadSector(configStart, vmdb.Bytes().data()).IsEmpty()) {
        LdmLog("Error read VMDB");
        type = kLdmDiskCorrupted;
        return Error(kReadTag + 9, Ldm::Codes::kDatabaseCorrupt);
    }
    if (!vmdb.IsValid()) {
        LdmLog("VMDB Signature failed");
        type = kLdmDiskCorrupted;
        return Error(kReadTag + 10, Ldm::Codes::kDatabaseCorrupt);
    }
    if (vmdb.GetVersionMajor() != 4 || vmdb.GetVersionMinor() != 10) {
        LdmLog("VMDB database version mismatch");
        type = kLdmDiskIncompatible;
        return Error(kReadTag + 11, Ldm::Codes::kVersionMismatch);
    }
    // Every slot up to the highest must lie in the config area.
    if (uint64_t{vmdb.GetHighestSlot()} / Ldm::kSlotsPerSector >= configSize) {
        LdmLog("VMDB slots run past the config area");
        type = kLdmDiskCorrupted;
        return Error(kReadTag + 12, Ldm::Codes::kDatabaseCorrupt);
    }
    vmdbTimeStamp = vmdb.GetTimeStamp();
    if (vmdb.GetState() == 1) {
        LdmLog("Database is valid");
        dbState = kLdmDbValid;
    } else {
        LdmLog("VMDB is inconsistent");
        dbState = kLdmDbInconsistent;
    }
    return Error();
}

LdmDiskGroup& DetectDiskGroup(LdmContext& context, const LdmDisk& disk) {
    LdmLog("-------------------------------------");
    LdmLog("Detect Disk Group = '%s'", disk.groupName.c_str());
    // The first host GUID read becomes the context's, which new groups then take.
    if (!context.HasHostGuid() && !disk.hostGuid.empty())
        context.SetHostGuid(disk.hostGuid);
    return context.AddGroup(std::make_unique<LdmDiskGroup>(context, disk));
}

void LdmDisk::ComputePartitionalArea() {
    partitional.clear();
    const uint32_t id = GetDiskId();
    for (const auto& [portionId, portion] : context->headLayer) {
        LdmLowerLayerVisitor visitor(portion);
        uint64_t start = 0, length = 0;
        if (visitor.mbr && visitor.mbrLocation->GetDiskId() == id &&
            (portion.IsEmpty() || visitor.mbrLocation->GetType() == 0x42)) {
            start = visitor.mbrLocation->GetStart();
            length = visitor.mbrLocation->GetSize();
        } else if (visitor.gptFlag && visitor.gptLocation->GetDiskId() == id &&
                   (portion.IsEmpty() || visitor.gptLocation->GetTypeGuid() == Gpt::kLdmDataType)) {
            start = visitor.gptLocation->GetStart();
            length = visitor.gptLocation->GetSize();
        } else {
            continue;
        }
        const uint64_t from = std::max(start, publicStart);
        const uint64_t to = std::min(start + length, publicStart + publicSize);
        if (from < to)
            partitional.push_front({from, to - from});
    }
}

void CutRegion(LdmRegionList& regions, uint64_t a, uint64_t n) {
    LdmRegionList added;
    for (auto it = regions.begin(); it != regions.end();) {
        const uint64_t s = it->start, l = it->length;
        if (s >= a + n || s + l - 1 < a) {
            ++it;
            continue;
        }
        it = regions.erase(it);
        if (s < a) {
            LdmLog("CutRegion: Before subdisk");
            added.push_front({s, a - s});
        }
        if (s >= a && s + l <= a + n)
            LdmLog("CutRegion: Full overlapped");
        if (s + l > a + n) {
            LdmLog("CutRegion: After subdisk");
            added.push_front({a + n, s + l - (a + n)});
        }
    }
    // The pieces go to the head in the order they were made.
    for (auto it = added.rbegin(); it != added.rend(); ++it)
        regions.push_front(*it);
}

void LdmDisk::GetLdmFreeSpaces() {
    LdmLog("LdmDisk::GetLdmFreeSpaces() checkpoint 1");
    if (type != kLdmDiskDynamic)
        return;
    freeSpaces.clear();
    for (const LdmRegion& r : partitional)
        freeSpaces.push_front(r);
    LdmLog("LdmDisk::GetLdmFreeSpaces() checkpoint 2");
    if (group == nullptr)
        return;
    for (const auto& record : group->records) {
        if (record->type != kLdmPartitionRecord || record->subdisk.diskId != objectId)
            continue;
        const uint64_t start = record->subdisk.start, size = record->subdisk.size;
        // An extent that wraps or leaves the public region cuts nothing.
        if (size == 0 || !Within(start, size, publicSize))
            continue;
        LdmLog("CutRegion: %08llx size=%08llx", (unsigned long long)publicStart + start,
               (unsigned long long)size);
        CutRegion(freeSpaces, publicStart + start, size);
    }
}

uint64_t LdmDisk::GetTotalFreeSpace() const {
    uint64_t total = 0;
    for (const LdmRegion& r : freeSpaces)
        total += r.length;
    return total;
}

std::optional<LdmRegion> BestFit(const LdmRegionList& regions, uint64_t sectors) {
    const LdmRegion* smallest = nullptr;
    const LdmRegion* largest = nullptr;
    for (const LdmRegion& r : regions) {
        if (r.length >= sectors && (smallest == nullptr || r.length < smallest->length))
            smallest = &r;
        if (largest == nullptr || r.length > largest->length)
            largest = &r;
    }
    if (smallest != nullptr)
        return *smallest;
    if (largest != nullptr)
        return *largest;
    return std::nullopt;
}

std::optional<LdmRegion> LdmDisk::BestFit(uint64_t sectors) const {
    return Fdisk::BestFit(freeSpaces, sectors);
}

const LdmRegion* LdmDisk::FindFreeRegion(uint64_t start) const {
    for (const LdmRegion& r : freeSpaces) {
        if (r.start == start)
            return &r;
    }
    return nullptr;
}

}  // namespace Fdisk
