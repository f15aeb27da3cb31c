#include "fdisk/ver2/mbr/ps_mbr_driver.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>

#include "fdisk/ver2/driver_visitor.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/mbr/chain_walker.h"
#include "fdisk/ver2/mbr/driver_keys.h"
#include "fdisk/ver2/mbr/location_visitors.h"
#include "fdisk/ver2/mbr/log.h"
#include "fdisk/ver2/profile.h"
#include "fdisk/ver2/raw_location_visitor.h"

namespace Fdisk {

namespace {

constexpr uint64_t kTagCreateNoTable = 0x6D62724456000001ull;
constexpr uint64_t kTagNoSuchPortion = 0x6D62724456000002ull;
constexpr uint64_t kTagTargetNoTable = 0x6D62724456000003ull;
constexpr uint64_t kTagCreateBadType = 0x6D62724456000004ull;
constexpr uint64_t kTagChangeBadType = 0x6D62724456000005ull;
constexpr uint64_t kTagBeyondDisk = 0x6D62724456000006ull;

// The source the check points of this driver are keyed by.
constexpr const char* kSource = "fdisk/ver2/mbr/ps_mbr_driver";

constexpr uint64_t kMaxType = 0xFF;

// An id read from a variable names nothing when it does not fit the 32 bits of ids.
std::optional<uint32_t> IdOf(unsigned long value) {
    if (value > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

uint32_t CheckedType(unsigned long type, uint64_t tag) {
    if (type > kMaxType)
        throw Mbr::Error(tag, Mbr::Codes::kBadType);
    return static_cast<uint32_t>(type);
}

// The disk of a whole-disk portion, or none.
std::optional<uint32_t> WholeDiskId(const PSPortion& portion) {
    GetRawLocationVisitor raw;
    portion.GetLocation().Accept(raw);
    if (!raw.IsFound())
        return std::nullopt;
    return raw.GetDiskId();
}

}  // namespace

struct PSMbrDriver::Target {
    PSPortion& portion;
    Mbr::DiskTable& table;
    uint32_t diskId;
    uint64_t first;
    uint64_t length;
};

PSMbrDriver::PSMbrDriver() : stored_(std::make_unique<StoreMbrLocation>(tables_, headLayer_)) {}

PSMbrDriver::~PSMbrDriver() {
    Reset();
}

void PSMbrDriver::Accept(PSDriverVisitor& visitor) {
    visitor.Visit(*this);
}

void PSMbrDriver::Reset() {
    tables_.clear();
    erased_.clear();
    index_.clear();
    portions_.clear();
    deployed_.clear();
}

Error PSMbrDriver::ProcessDisks(const PortionMap&, const PortionMap& headLayer) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "ProcessDisks");
    Reset();
    ClearDiskErrors();
    Mbr::Log("Enter to process disks in Mbr Driver (id = %d)", static_cast<int>(GetId()));
    headLayer_ = headLayer;
    for (const auto& [id, portion] : headLayer_) {
        const std::optional<uint32_t> diskId = WholeDiskId(portion);
        SimpleDisk* device = diskId ? portion.GetLocation().GetDisk() : nullptr;
        if (device == nullptr) {
            portions_.emplace(id, portion);
            continue;
        }
        auto table = std::make_unique<Mbr::DiskTable>(*device);
        const Error loaded = table->Load();
        if (loaded) {
            // A disk whose sector 0 carries a table that could not be read whole (or that cannot
            // be read at all) is one nothing may be written to on the strength of what was read.
            if (table->GetImage().table.HasSignature() ||
                loaded.GetCode() == Mbr::Codes::kSectorZeroIo)
                SetDiskError(*diskId, loaded);
            portions_.emplace(id, portion);
            continue;
        }
        tables_[*diskId] = std::move(table);
    }
    Rebuild();
    Mbr::Log("Exit from process disks in Mbr Driver (id = %d)", static_cast<int>(GetId()));
    return Error();
}

void PSMbrDriver::Rebuild() {
    PortionMap fresh;
    Index freshIndex;
    for (const auto& [diskId, table] : tables_) {
        const auto old = index_.find(diskId);
        std::map<uint64_t, uint32_t>& starts = freshIndex[diskId];
        SimpleDisk& device = table->GetDevice();
        for (const Mbr::Entry& record : table->GetLayout()) {
            const uint64_t first = record.GetStart();
            const bool free = record.GetType() == 0;
            std::optional<uint32_t> kept;
            if (!free && old != index_.end()) {
                const auto hit = old->second.find(first);
                if (hit != old->second.end()) {
                    const auto portion = portions_.find(hit->second);
                    if (portion != portions_.end() && !portion->second.IsEmpty())
                        kept = hit->second;
                }
            }
            if (kept) {
                PSPortion& portion = fresh.emplace(*kept, portions_.at(*kept)).first->second;
                // The location stays; only its record of the entry's start field follows the
                // table.
                if (auto* mbr = dynamic_cast<MbrLocation*>(&portion.GetLocation()))
                    mbr->SetRelativeStart(record.GetStartField());
                starts[first] = *kept;
                continue;
            }
            // A partition whose entry counts sectors beyond the disk's end is seen only as far
            // as the disk reaches; the disk is named, so that nothing is written there on the
            // strength of a table that describes another disk. A GPT protective partition is
            // not one: tools write it with the largest count on any disk, and the GPT above it
            // says where its partitions lie.
            const uint64_t count = record.GetCount();
            const uint64_t sectors = device.GetLastSector() + 1;
            const uint64_t left = first < sectors ? sectors - first : 0;
            if (!free && count > left && record.GetType() != MbrLocation::kGptProtectiveType)
                SetDiskError(diskId, Mbr::Error(kTagBeyondDisk, Mbr::Codes::kBeyondDisk));
            PSPortion portion(
                GetId(),
                std::make_unique<MbrLocation>(diskId, first, std::min(count, left), count,
                                              record.GetStartField(), record.GetType(), &device),
                free, kViewFull);
            starts[first] = portion.GetId();
            fresh.emplace(portion.GetId(), std::move(portion));
        }
    }
    for (const auto& [id, portion] : portions_) {
        if (portion.GetDriverId() != GetId())
            fresh.emplace(id, portion);
    }
    portions_.swap(fresh);
    index_.swap(freshIndex);
}

Mbr::DiskTable& PSMbrDriver::TableOf(uint32_t diskId, uint64_t tag) {
    const auto it = tables_.find(diskId);
    if (it == tables_.end())
        throw Mbr::Error(tag, Mbr::Codes::kNoTable);
    return *it->second;
}

PSMbrDriver::Target PSMbrDriver::FindTarget(const NamedVars::VarContainer& vars) {
    const std::optional<uint32_t> id = IdOf(vars.GetRequired(Keys::PortionID));
    const auto it = id ? portions_.find(*id) : portions_.end();
    Mbr::GetLocationVisitor where;
    if (it != portions_.end() && it->second.GetDriverId() == GetId())
        it->second.GetLocation().Accept(where);
    if (!where.IsFound())
        throw Mbr::Error(kTagNoSuchPortion, Mbr::Codes::kNoPortion);
    return {it->second, TableOf(where.GetDiskId(), kTagTargetNoTable), where.GetDiskId(),
            where.GetFirst(), where.GetLength()};
}

CreateResult PSMbrDriver::CreatePortion(const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "CreatePortion");
    try {
        const bool primary = vars.GetRequired(Mbr::Keys::PrimaryFlag);
        const unsigned long type = vars.GetRequired(Mbr::Keys::Type);
        const unsigned long long size = vars.GetRequired(Mbr::Keys::Size);
        const unsigned long long start = vars.GetRequired(Mbr::Keys::Start);
        const std::optional<uint32_t> diskId = IdOf(vars.GetRequired(Keys::DiskID));
        const bool aligned = vars.GetDefault(Mbr::Keys::BeginAligned, true);
        if (!diskId)
            throw Mbr::Error(kTagCreateNoTable, Mbr::Codes::kNoTable);
        Mbr::DiskTable& table = TableOf(*diskId, kTagCreateNoTable);
        const Mbr::Entry created =
            table.CreateEntry(start, size, primary, CheckedType(type, kTagCreateBadType), aligned);
        PSPortion portion(GetId(),
                          std::make_unique<MbrLocation>(
                              *diskId, created.GetStart(), created.GetCount(), created.GetCount(),
                              created.GetStartField(), created.GetType(), &table.GetDevice()),
                          false, kViewFull);
        const uint32_t portionId = portion.GetId();
        index_[*diskId][created.GetStart()] = portionId;
        portions_.insert_or_assign(portionId, std::move(portion));
        Rebuild();
        return {Error(), portionId};
    } catch (const Error& error) {
        return {error, 0};
    }
}

Error PSMbrDriver::DeletePortion(const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "DeletePortion");
    try {
        const Target target = FindTarget(vars);
        (void)target.table.DeleteEntry(target.first);
        index_[target.diskId].erase(target.first);
        portions_.erase(target.portion.GetId());
        Rebuild();
        return Error();
    } catch (const Error& error) {
        return error;
    }
}

Error PSMbrDriver::ChangePortion(const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "ChangePortion");
    try {
        const Target target = FindTarget(vars);
        // Every step runs on a copy of the table; the table and the portion change only once
        // all of them succeeded.
        Mbr::DiskTable copy(target.table);
        uint64_t first = target.first;
        uint64_t length = target.length;
        const uint64_t newFirst = vars.GetDefault(Mbr::Keys::Start, first);
        const uint64_t newLength = vars.GetDefault(Mbr::Keys::Size, length);
        if (newFirst != first || newLength != length) {
            first = newFirst;
            length = newLength;
            (void)copy.MoveEntry(target.first, first, length);
        }
        std::optional<uint32_t> type;
        if (vars.Has(Mbr::Keys::Type)) {
            type = CheckedType(vars.Get(Mbr::Keys::Type), kTagChangeBadType);
            (void)copy.ChangeType(first, *type);
        }
        if (vars.Has(Mbr::Keys::HiddenFlag))
            (void)copy.SetHiddenMode(first, vars.Get(Mbr::Keys::HiddenFlag));
        if (vars.Has(Mbr::Keys::PrimaryFlag)) {
            const Mbr::Entry converted = copy.ConvertEntry(first, vars.Get(Mbr::Keys::PrimaryFlag));
            first = converted.GetStart();
            length = converted.GetCount();
        }

        target.table.swap(copy);
        if (first != target.first || length != target.length) {
            Mbr::ChangeLocationVisitor move(first, length);
            target.portion.GetLocation().Accept(move);
            std::map<uint64_t, uint32_t>& starts = index_[target.diskId];
            starts.erase(target.first);
            starts[first] = target.portion.GetId();
        }
        if (type) {
            Mbr::ChangeTypeVisitor retype(*type);
            target.portion.GetLocation().Accept(retype);
        }
        Rebuild();
        return Error();
    } catch (const Common::Error& error) {
        return error;
    }
}

Error PSMbrDriver::Commit() {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Commit");
    std::set<uint32_t> disks;
    for (const auto& [diskId, table] : erased_)
        disks.insert(diskId);
    for (const auto& [diskId, table] : tables_)
        disks.insert(diskId);
    for (const uint32_t diskId : disks) {
        // A table taken off the disk is erased before a new one is written there.
        if (const auto erased = erased_.find(diskId); erased != erased_.end()) {
            const Error written = erased->second->Commit();
            if (written)
                return written;
            erased_.erase(erased);
        }
        if (const auto table = tables_.find(diskId); table != tables_.end()) {
            const Error written = table->second->Commit();
            if (written)
                return written;
        }
    }
    return Error();
}

Error PSMbrDriver::Deploy(PSDriverFactory&, const DiskMap& disks, const PortionMap&,
                          const NamedVars::VarContainer&) {
    for (const auto& [diskId, disk] : disks) {
        SimpleDisk* device = disk != nullptr ? disk->GetSimpleDisk() : nullptr;
        if (tables_.count(diskId) != 0 || device == nullptr)
            continue;
        auto table = std::make_unique<Mbr::DiskTable>(*device);
        table->InitEmpty();
        tables_[diskId] = std::move(table);
        DropWholeDisk(diskId);
    }
    Rebuild();
    return Error();
}

Error PSMbrDriver::Deploy(PSDriverFactory&, const PortionMap&, const PortionMap& portions,
                          const NamedVars::VarContainer&) {
    for (const auto& [diskId, portion] : portions) {
        if (tables_.count(diskId) != 0)
            continue;
        // The table reads and writes through the view of a copy the driver keeps.
        deployed_.push_back(std::make_unique<PSPortion>(portion));
        auto table = std::make_unique<Mbr::DiskTable>(deployed_.back()->GetDisk());
        table->InitEmpty();
        tables_[diskId] = std::move(table);
    }
    return Error();
}

Error PSMbrDriver::Remove(PSDriverFactory&, const DiskMap& disks, const PortionMap&,
                          const NamedVars::VarContainer&) {
    for (const auto& [diskId, disk] : disks)
        RemoveTable(diskId);
    Rebuild();
    return Error();
}

Error PSMbrDriver::Remove(PSDriverFactory&, const PortionMap&, const PortionMap& portions,
                          const NamedVars::VarContainer&) {
    std::set<uint32_t> disks;
    for (const auto& [id, portion] : portions) {
        if (const std::optional<uint32_t> diskId = WholeDiskId(portion)) {
            disks.insert(*diskId);
            continue;
        }
        Mbr::GetLocationVisitor where;
        if (portion.GetDriverId() == GetId())
            portion.GetLocation().Accept(where);
        if (where.IsFound())
            disks.insert(where.GetDiskId());
    }
    for (const uint32_t diskId : disks)
        RemoveTable(diskId);
    Rebuild();
    return Error();
}

void PSMbrDriver::RemoveTable(uint32_t diskId) {
    const auto it = tables_.find(diskId);
    if (it == tables_.end())
        return;
    it->second->Erase();
    erased_[diskId] = std::move(it->second);
    tables_.erase(it);
    index_.erase(diskId);
    std::erase_if(portions_, [&](const auto& item) {
        Mbr::GetLocationVisitor where;
        if (item.second.GetDriverId() == GetId())
            item.second.GetLocation().Accept(where);
        return where.IsFound() && where.GetDiskId() == diskId;
    });
    if (const PSPortion* whole = WholeDisk(diskId))
        portions_.emplace(whole->GetId(), *whole);
}

const PSPortion* PSMbrDriver::WholeDisk(uint32_t diskId) const {
    for (const auto& [id, portion] : headLayer_) {
        if (WholeDiskId(portion) == diskId)
            return &portion;
    }
    return nullptr;
}

void PSMbrDriver::DropWholeDisk(uint32_t diskId) {
    std::erase_if(portions_, [&](const auto& item) {
        return item.second.GetDriverId() != GetId() && WholeDiskId(item.second) == diskId;
    });
}

std::map<uint32_t, const PSPortion*> PSMbrDriver::StoreMbrLocation::WholeDisks() const {
    std::map<uint32_t, const PSPortion*> disks;
    for (const auto& [id, portion] : headLayer_) {
        if (const std::optional<uint32_t> diskId = WholeDiskId(portion))
            disks.emplace(*diskId, &portion);
    }
    return disks;
}

PortionMap PSMbrDriver::StoreMbrLocation::GetPortions() const {
    PortionMap portions;
    for (const auto& [diskId, portion] : WholeDisks()) {
        if (tables_.count(diskId) != 0)
            portions.emplace(portion->GetId(), *portion);
    }
    return portions;
}

std::map<uint32_t, std::vector<uint64_t>> PSMbrDriver::StoreMbrLocation::GetContext() const {
    std::map<uint32_t, std::vector<uint64_t>> context;
    for (const auto& [diskId, portion] : WholeDisks()) {
        const auto table = tables_.find(diskId);
        if (table == tables_.end())
            continue;
        // The chain as the disk holds it, read afresh through a table of its own.
        Mbr::DiskTable reader(table->second->GetDevice());
        std::vector<uint64_t>& sectors = context[portion->GetId()];
        for (Mbr::ChainWalker walker(reader); !walker.AtEnd(); walker.Advance()) {
            const Mbr::Entry& e = walker.Current();
            if (e.IsLink())
                sectors.push_back(e.GetStart());
        }
        std::sort(sectors.begin(), sectors.end());
    }
    return context;
}

}  // namespace Fdisk
