#include "fdisk/ver2/gpt/ps_gpt_driver.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>

#include "fdisk/ver2/advanced_locus.h"
#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/driver_visitor.h"
#include "fdisk/ver2/gpt/driver_keys.h"
#include "fdisk/ver2/gpt/location_visitors.h"
#include "fdisk/ver2/gpt/log.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/mbr/driver_keys.h"
#include "fdisk/ver2/profile.h"
#include "fdisk/ver2/raw_location_visitor.h"

namespace Fdisk {

namespace {

constexpr uint64_t kTagLoadNoDevice = 0x6770744456000001ull;
constexpr uint64_t kTagCreateNoTable = 0x6770744456000002ull;
constexpr uint64_t kTagDeleteNoPortion = 0x6770744456000003ull;
constexpr uint64_t kTagDeleteNoTable = 0x6770744456000004ull;
constexpr uint64_t kTagChangeNoPortion = 0x6770744456000005ull;
constexpr uint64_t kTagChangeNoTable = 0x6770744456000006ull;
constexpr uint64_t kTagDeployNoDevice = 0x6770744456000007ull;

constexpr const char* kSource = "fdisk/ver2/gpt/ps_gpt_driver";

// The largest count of an MBR entry; a protective partition of a disk beyond it records this.
constexpr uint64_t kMaxMbrCount = 0xFFFFFFFF;

std::optional<uint32_t> IdOf(unsigned long value) {
    if (value > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

// The disk a portion of the raw, MBR or GPT layers lies on.
std::optional<uint32_t> DiskOf(const PSPortion& portion) {
    GetRawLocationVisitor raw;
    portion.GetLocation().Accept(raw);
    if (raw.IsFound())
        return raw.GetDiskId();
    IsEfiTypeVisitor scheme;
    portion.GetLocation().Accept(scheme);
    if (dynamic_cast<const MbrLocation*>(&portion.GetLocation()) != nullptr ||
        dynamic_cast<const GptLocation*>(&portion.GetLocation()) != nullptr)
        return scheme.GetDiskId();
    return std::nullopt;
}

// The disk's geometry for the protective partition: its "AdvancedLocus", or the device's own
// geometry when the property holds nothing.
AdvancedLocus LocusOf(Disk& disk, const SimpleDisk& device) {
    const AdvancedLocus locus = disk.GetVars().GetDefault(Keys::AdvancedLocusKey, AdvancedLocus());
    if (locus.GetLastSector() != 0)
        return locus;
    return AdvancedLocus(device.GetSectorsPerTrack(), device.GetMaxHead(), device.GetLastSector());
}

}  // namespace

struct PSGptDriver::Target {
    PSPortion& portion;
    Gpt::GptPartitions& table;
    Common::Guid unique;
    uint64_t first;
    uint64_t length;
};

PSGptDriver::PSGptDriver() : stored_(std::make_unique<StoreGptContext>(tables_, rawLayer_)) {}

PSGptDriver::~PSGptDriver() {
    Reset();
}

void PSGptDriver::Accept(PSDriverVisitor& visitor) {
    visitor.Visit(*this);
}

void PSGptDriver::Reset() {
    tables_.clear();
    pendingMbr_.clear();
    portions_.clear();
    devices_.clear();
    ClearDiskWarnings();
}

Error PSGptDriver::ProcessDisks(const PortionMap& rawLayer, const PortionMap& headLayer) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "ProcessDisks");
    Reset();
    Gpt::Log("Enter to process disks in Gpt Driver (id = %d)", static_cast<int>(GetId()));
    rawLayer_ = rawLayer;
    headLayer_ = headLayer;
    portions_ = headLayer_;
    for (const auto& [id, portion] : rawLayer_) {
        GetRawLocationVisitor raw;
        portion.GetLocation().Accept(raw);
        if (raw.IsFound())
            devices_[raw.GetDiskId()] = &portion.GetDisk();
    }
    const Error result = Rebuild();
    Gpt::Log("Exit from process disks in Gpt Driver (id = %d)", static_cast<int>(GetId()));
    return result;
}

Error PSGptDriver::Rebuild() {
    PortionMap fresh;
    std::set<uint32_t> seen;
    std::set<uint32_t> taken;
    std::set<uint32_t> refresh;
    for (const auto& [id, portion] : portions_) {
        IsEfiTypeVisitor kind;
        portion.GetLocation().Accept(kind);
        if (kind.GetKind() != IsEfiTypeVisitor::kProtective)
            continue;
        // One set of partitions per disk, however many protective entries its MBR holds.
        if (!seen.insert(kind.GetDiskId()).second)
            continue;
        if (LoadDisk(fresh, kind.GetDiskId(), kind.GetFirst(), kind.GetTableCount()))
            fresh.emplace(id, portion);
        else
            taken.insert(kind.GetDiskId());
    }
    for (const auto& [id, portion] : portions_) {
        IsEfiTypeVisitor kind;
        portion.GetLocation().Accept(kind);
        if (kind.GetKind() == IsEfiTypeVisitor::kProtective)
            continue;
        if (kind.GetKind() == IsEfiTypeVisitor::kFreeGpt && portion.GetDriverId() == GetId()) {
            refresh.insert(kind.GetDiskId());
            continue;
        }
        // A disk whose GPT was taken is a GPT disk only, as the kernel and the partitioning
        // tools read it: the other entries of a hybrid MBR mirror GPT partitions, and the MBR's
        // free spaces may lie inside them, so none of them is a portion of its own. They stay
        // on the disk as they are; nothing here writes sector 0.
        if (const auto* mbr = dynamic_cast<const MbrLocation*>(&portion.GetLocation());
            mbr != nullptr && taken.count(mbr->GetDiskId()) != 0)
            continue;
        fresh.emplace(id, portion);
    }
    for (const uint32_t diskId : refresh) {
        const auto table = tables_.find(diskId);
        if (table != tables_.end())
            AddLayout(fresh, diskId, *table->second, true);
    }
    portions_.swap(fresh);
    return Error();
}

Error PSGptDriver::LoadDisk(PortionMap& fresh, uint32_t diskId, uint64_t start, uint64_t length) {
    auto it = tables_.find(diskId);
    if (it == tables_.end()) {
        const auto device = devices_.find(diskId);
        if (device == devices_.end())
            return Error(kTagLoadNoDevice, Gpt::Codes::kNoDiskTable);
        auto table = std::make_unique<Gpt::GptPartitions>(*device->second, start, length);
        Error loaded = table->Load();
        // A protective partition that stops short of the disk's end (ours ends on a cylinder
        // end, and on a disk beyond 2^32 sectors no count reaches the end) does not say where
        // the alternate header is: when the primary copy fails, the alternate is looked for on
        // the last sector, where every table puts it.
        if (loaded &&
            table->GetRegionStart() + table->GetRegionLength() <= device->second->GetLastSector()) {
            table = std::make_unique<Gpt::GptPartitions>(*device->second, start, kMaxMbrCount);
            loaded = table->Load();
        }
        if (loaded)
            return loaded;
        // The partitions are sound, but the user is told that the primary copy was damaged, as
        // the partitioning tools do.
        if (const Error warning = table->GetPrimaryDamagedWarning())
            SetDiskWarning(diskId, warning);
        it = tables_.emplace(diskId, std::move(table)).first;
    }
    AddLayout(fresh, diskId, *it->second, false);
    return Error();
}

PSPortion PSGptDriver::MakePortion(uint32_t diskId, const Gpt::GptEntry& record,
                                   SimpleDisk* device) const {
    const uint64_t first = record.GetFirstLba();
    return PSPortion(
        GetId(),
        std::make_unique<GptLocation>(diskId, first, record.GetLastLba() - first + 1,
                                      record.GetUniqueGuid(), record.GetTypeGuid(), device),
        Gpt::GptPartitions::IsFreeRecord(record), kViewFull);
}

void PSGptDriver::AddLayout(PortionMap& map, uint32_t diskId, const Gpt::GptPartitions& table,
                            bool freeOnly) {
    for (const Gpt::GptEntry& record : table.GetLayout()) {
        if (freeOnly && !Gpt::GptPartitions::IsFreeRecord(record))
            continue;
        PSPortion portion = MakePortion(diskId, record, &table.GetDevice());
        const uint32_t id = portion.GetId();
        map.emplace(id, std::move(portion));
    }
}

Gpt::GptPartitions& PSGptDriver::TableOf(uint32_t diskId, uint64_t tag) {
    const auto it = tables_.find(diskId);
    if (it == tables_.end())
        throw Gpt::Error(tag, Gpt::Codes::kNoDiskTable);
    return *it->second;
}

PSGptDriver::Target PSGptDriver::FindTarget(const NamedVars::VarContainer& vars,
                                            uint64_t portionTag, uint64_t tableTag) {
    const std::optional<uint32_t> id = IdOf(vars.GetRequired(Keys::PortionID));
    const auto it = id ? portions_.find(*id) : portions_.end();
    GetGptIdVisitor where;
    if (it != portions_.end() && it->second.GetDriverId() == GetId())
        it->second.GetLocation().Accept(where);
    if (!where.IsFound())
        throw Gpt::Error(portionTag, Gpt::Codes::kNoEntry);
    return {it->second, TableOf(where.GetDiskId(), tableTag), where.GetUnique(), where.GetFirst(),
            where.GetLength()};
}

CreateResult PSGptDriver::CreatePortion(const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "CreatePortion");
    try {
        const std::optional<uint32_t> diskId = IdOf(vars.GetRequired(Keys::DiskID));
        if (!diskId)
            throw Gpt::Error(kTagCreateNoTable, Gpt::Codes::kNoDiskTable);
        Gpt::GptPartitions& table = TableOf(*diskId, kTagCreateNoTable);
        const uint64_t start = vars.GetRequired(Mbr::Keys::Start);
        const uint64_t size = vars.GetRequired(Mbr::Keys::Size);
        const Common::Guid type = vars.GetRequired(Gpt::Keys::PartitionType);
        const UString name =
            vars.GetDefault(Gpt::Keys::FriendlyName, UString(u"Basic data partition"));
        const Common::Guid unique = table.CreateEntry(start, size, type, name);
        PSPortion portion(
            GetId(),
            std::make_unique<GptLocation>(*diskId, start, size, unique, type, &table.GetDevice()),
            false, kViewFull);
        const uint32_t portionId = portion.GetId();
        portions_.emplace(portionId, std::move(portion));
        (void)Rebuild();
        return {Error(), portionId};
    } catch (const Common::Error& error) {
        return {error, 0};
    }
}

Error PSGptDriver::DeletePortion(const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "DeletePortion");
    try {
        const Target target = FindTarget(vars, kTagDeleteNoPortion, kTagDeleteNoTable);
        target.table.DeleteEntry(target.unique);
        portions_.erase(target.portion.GetId());
        return Rebuild();
    } catch (const Common::Error& error) {
        return error;
    }
}

Error PSGptDriver::ChangePortion(const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "ChangePortion");
    try {
        const Target target = FindTarget(vars, kTagChangeNoPortion, kTagChangeNoTable);
        const uint64_t start = vars.GetDefault(Mbr::Keys::Start, target.first);
        const uint64_t size = vars.GetDefault(Mbr::Keys::Size, target.length);
        if (start != target.first || size != target.length)
            target.table.MoveEntry(target.unique, start, size);
        ChangeGptLocation move(start, size);
        target.portion.GetLocation().Accept(move);
        if (vars.Has(Gpt::Keys::PartitionType)) {
            const Common::Guid type = vars.Get(Gpt::Keys::PartitionType);
            target.table.SetEntryType(target.unique, type);
            // The portion shows the new type at once, not only after the next refresh.
            ChangeGptType retype(type);
            target.portion.GetLocation().Accept(retype);
        }
        if (vars.Has(Gpt::Keys::FriendlyName))
            target.table.SetEntryName(target.unique, vars.Get(Gpt::Keys::FriendlyName));
        if (vars.Has(Gpt::Keys::FlagPartitionAsHardwarePart))
            target.table.SetEntryRequired(target.unique,
                                          vars.Get(Gpt::Keys::FlagPartitionAsHardwarePart));
        return Rebuild();
    } catch (const Common::Error& error) {
        return error;
    }
}

Error PSGptDriver::Commit() {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Commit");
    // The protective MBRs go first; a disk whose MBR could not be written gets no GPT. A write
    // error is returned whether the MBR's table or a GPT's raises it.
    try {
        while (!pendingMbr_.empty()) {
            const Error written = pendingMbr_.front()->Commit();
            if (written)
                return written;
            pendingMbr_.erase(pendingMbr_.begin());
        }
        for (const auto& [diskId, table] : tables_)
            table->Write();
    } catch (const Common::Error& error) {
        return error;
    }
    // A removed table has been erased: the disk has no table of this driver any more.
    std::erase_if(tables_, [](const auto& item) {
        return dynamic_cast<const Gpt::GptPartitionsRemover*>(item.second.get()) != nullptr;
    });
    return Error();
}

Error PSGptDriver::Deploy(PSDriverFactory& factory, const DiskMap& disks,
                          const PortionMap& portions, const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Deploy");
    auto mbr = std::make_unique<PSMbrDriver>();
    (void)mbr->Deploy(factory, disks, portions, vars);
    TableMap made;
    for (const auto& [diskId, disk] : disks) {
        SimpleDisk* device = disk != nullptr ? disk->GetSimpleDisk() : nullptr;
        if (device == nullptr)
            return Error(kTagDeployNoDevice, Fdisk::Codes::kIoRefused);
        Gpt::GptPartitions* table = nullptr;
        if (const auto existing = tables_.find(diskId); existing != tables_.end()) {
            table = existing->second.get();
        } else {
            auto fresh = std::make_unique<Gpt::GptPartitions>(*device, 1, kMaxMbrCount);
            table = fresh.get();
            made.emplace(diskId, std::move(fresh));
        }
        (void)table->Create();
        // The protective partition runs from sector 1 to the disk's last track end, or as far
        // as the 32-bit count of an MBR entry reaches.
        NamedVars::VarContainer protective;
        (void)protective.Set(Keys::DiskID, static_cast<unsigned long>(diskId));
        (void)protective.Set(Mbr::Keys::Start, 1ull);
        (void)protective.Set(Mbr::Keys::Size,
                             static_cast<unsigned long long>(std::min(
                                 LocusOf(*disk, *device).GetLastTrackEnd(), kMaxMbrCount)));
        (void)protective.Set(Mbr::Keys::PrimaryFlag, true);
        (void)protective.Set(Mbr::Keys::Type,
                             static_cast<unsigned long>(MbrLocation::kGptProtectiveType));
        (void)protective.Set(Mbr::Keys::BeginAligned, false);
        const CreateResult created = mbr->CreatePortion(protective);
        if (created.error)
            return created.error;
    }
    for (auto& [diskId, table] : made)
        tables_[diskId] = std::move(table);
    // The deployed disks show only what the new tables hold: the whole-disk and MBR portions
    // that the layers below gave for them, and this driver's earlier portions there, go.
    std::erase_if(portions_, [&](const auto& item) {
        const std::optional<uint32_t> diskId = DiskOf(item.second);
        return diskId && disks.count(*diskId) != 0;
    });
    for (const auto& [id, portion] : mbr->GetPortions()) {
        if (portion.GetDriverId() == mbr->GetId() && !portion.IsEmpty())
            portions_.emplace(id, portion);
    }
    pendingMbr_.push_back(std::move(mbr));
    for (const auto& [diskId, disk] : disks)
        devices_[diskId] = disk->GetSimpleDisk();
    (void)Rebuild();
    return Error();
}

Error PSGptDriver::Deploy(PSDriverFactory&, const PortionMap&, const PortionMap&,
                          const NamedVars::VarContainer&) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Deploy");
    return Error();
}

Error PSGptDriver::Remove(PSDriverFactory& factory, const DiskMap& disks,
                          const PortionMap& portions, const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Remove");
    std::map<uint32_t, SimpleDisk*> devices;
    for (const auto& [diskId, disk] : disks)
        devices.emplace(diskId, disk != nullptr ? disk->GetSimpleDisk() : nullptr);
    RemoveTables(factory, devices, portions, vars);
    return Error();
}

Error PSGptDriver::Remove(PSDriverFactory& factory, const PortionMap&, const PortionMap& portions,
                          const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Remove");
    std::map<uint32_t, SimpleDisk*> devices;
    for (const auto& [id, portion] : portions) {
        const std::optional<uint32_t> diskId = DiskOf(portion);
        if (!diskId)
            continue;
        const auto device = devices_.find(*diskId);
        devices.emplace(*diskId, device != devices_.end() ? device->second : nullptr);
    }
    RemoveTables(factory, devices, portions, vars);
    return Error();
}

void PSGptDriver::RemoveTables(PSDriverFactory& factory,
                               const std::map<uint32_t, SimpleDisk*>& disks,
                               const PortionMap& portions, const NamedVars::VarContainer& vars) {
    // The MBR driver of the removal must hold the disks' MBR tables, or its Remove would leave
    // the protective partitions in place: it reads them from the whole-disk portions first.
    DiskMap withTables;
    PortionMap wholeDisks;
    for (const auto& [diskId, device] : disks) {
        if (tables_.count(diskId) == 0)
            continue;
        withTables.emplace(diskId, nullptr);
        for (const auto& [id, portion] : rawLayer_) {
            GetRawLocationVisitor raw;
            portion.GetLocation().Accept(raw);
            if (raw.IsFound() && raw.GetDiskId() == diskId)
                wholeDisks.emplace(id, portion);
        }
        const uint32_t disk = diskId;  // lambdas capture no structured binding in this clang
        if (device != nullptr &&
            std::none_of(wholeDisks.begin(), wholeDisks.end(),
                         [&](const auto& item) { return DiskOf(item.second) == disk; })) {
            PSPortion whole(GetId(), std::make_unique<RawLocation>(diskId, device), false,
                            kViewFull);
            const uint32_t id = whole.GetId();
            wholeDisks.emplace(id, std::move(whole));
        }
    }
    auto mbr = std::make_unique<PSMbrDriver>();
    (void)mbr->ProcessDisks(rawLayer_, wholeDisks);
    (void)mbr->Remove(factory, withTables, portions, vars);
    for (const auto& [diskId, disk] : withTables) {
        std::unique_ptr<Gpt::GptPartitions>& table = tables_.at(diskId);
        table = std::make_unique<Gpt::GptPartitionsRemover>(*table);
        // The disk shows whole again: its partitions and free spaces leave the output, and its
        // whole-disk portion takes their place.
        const uint32_t removed = diskId;
        std::erase_if(portions_, [&](const auto& item) {
            return item.second.GetDriverId() == GetId() && DiskOf(item.second) == removed;
        });
        for (const auto& [id, portion] : wholeDisks) {
            if (DiskOf(portion) == diskId && portion.GetDriverId() != GetId())
                portions_.emplace(id, portion);
        }
    }
    pendingMbr_.push_back(std::move(mbr));
}

PortionMap PSGptDriver::StoreGptContext::GetPortions() const {
    PortionMap portions;
    for (const auto& [id, portion] : rawLayer_) {
        GetRawLocationVisitor raw;
        portion.GetLocation().Accept(raw);
        if (raw.IsFound() && tables_.count(raw.GetDiskId()) != 0)
            portions.emplace(id, portion);
    }
    return portions;
}

std::map<uint32_t, std::vector<uint64_t>> PSGptDriver::StoreGptContext::GetContext() const {
    std::map<uint32_t, std::vector<uint64_t>> context;
    for (const auto& [id, portion] : rawLayer_) {
        GetRawLocationVisitor raw;
        portion.GetLocation().Accept(raw);
        const auto table = raw.IsFound() ? tables_.find(raw.GetDiskId()) : tables_.end();
        if (table == tables_.end())
            continue;
        std::vector<uint64_t>& sectors = context[id];
        const uint64_t n = table->second->GetArraySectors();
        for (uint64_t i = 0; i < n; ++i) {
            sectors.push_back(table->second->GetPrimaryLba() + i);
            sectors.push_back(table->second->GetAlternateLba() - i);
        }
    }
    return context;
}

}  // namespace Fdisk
