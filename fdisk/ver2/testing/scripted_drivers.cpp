/*
 * Implements partition drivers whose answers are steered by one shared DriverScript, and the
 * encoder for the small table format they read. Each driver turns the portions given to
 * ProcessDisks into its own map, which GetPortions hands out. The table driver also keeps the
 * parsed tables: edits change them in memory and mark them dirty, and Commit writes the dirty ones
 * to sector 0. The makers and drivers hold the script by reference, so it must outlive them, and a
 * test can change its settings between calls.
 */
#include "fdisk/ver2/testing/scripted_drivers.h"

#include <algorithm>
#include <cstring>

#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/raw_location_visitor.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fakes.h"

namespace Fdisk::Testing {

namespace {

// Base of the error tags. Each place that makes an error adds its own offset, so a failed test
// shows where it came from: 1 to 4 for pass-through refusals, 10 to 13 for edits, 20 and 21 for
// table reading, 30 for the portion lookup.
constexpr uint64_t kTag = 0x7E57000000000300ull;
constexpr size_t kHeader = 8;
// After the 8-byte header a 512-byte sector has room for (512 - 8) / 24 = 21 entries.
constexpr size_t kEntrySize = 24;

// Works from the highest byte down, so the result does not depend on the host's byte order or on
// alignment: bytes 00 08 followed by six zeros give 2048.
uint64_t Load64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

uint32_t Load32(const uint8_t* p) {
    // Each byte is widened before its shift; a plain byte would become a signed int, and a high
    // one shifted by 24 would not fit it.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Store64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void Store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Owned portions of a driver, as its stored state.
class OwnPortionsState : public PSDriver::Location {
public:
    // Keeps a reference, so each query sees the driver's current portions and its current id, even
    // after SetId.
    explicit OwnPortionsState(const PSDriver& driver) : driver_(driver) {}
    PortionMap GetPortions() const override {
        PortionMap own;
        for (const auto& [id, portion] : driver_.GetPortions()) {
            // Portions passed on from a lower layer carry another driver's id and are left out.
            if (portion.GetDriverId() == driver_.GetId())
                own.emplace(id, portion);
        }
        return own;
    }
    std::map<uint32_t, std::vector<uint64_t>> GetContext() const override { return {}; }

private:
    const PSDriver& driver_;
};

// Notes a removal request without carrying it out. Flags missing from the parameters are recorded
// as false.
void Record(DriverScript& script, const char* driver, const PortionMap& portions,
            const NamedVars::VarContainer& vars) {
    DriverScript::Removal removal;
    removal.driver = driver;
    for (const auto& [id, portion] : portions)
        removal.portions.push_back(id);
    removal.realOperation = vars.GetDefault(Keys::RealOperation, false);
    removal.removeCleanup = vars.GetDefault(Keys::RemoveCleanup, false);
    script.removals.push_back(removal);
}

// Base of the scripted drivers for one scheme class. It shows the layer below unchanged and
// refuses edits and commits with a returned error, so a derived driver overrides just what its
// test needs.
template <typename Kind>
class PassDriver : public Kind {
public:
    using Params = NamedVars::VarContainer;
    PassDriver() : state_(*this) {}

    // Copies head, the layer below, and ignores raw, so a portion keeps its id and its owner's
    // driver id on the way through.
    [[nodiscard]] Error ProcessDisks(const PortionMap& raw, const PortionMap& head) override {
        portions_ = head;
        return Error();
    }
    using Kind::ProcessDisks;
    const PortionMap& GetPortions() const override { return portions_; }
    const PSDriver::Location* GetLocation() const override { return &state_; }
    CreateResult CreatePortion(const Params&) override {
        return {Error(kTag + 1, Codes::kNotImplemented), 0};
    }
    [[nodiscard]] Error DeletePortion(const Params&) override {
        return Error(kTag + 2, Codes::kNotImplemented);
    }
    [[nodiscard]] Error ChangePortion(const Params&) override {
        return Error(kTag + 3, Codes::kNotImplemented);
    }
    [[nodiscard]] Error Commit() override { return Error(kTag + 4, Codes::kNotImplemented); }

protected:
    PortionMap portions_;
    OwnPortionsState state_;
};

// Forms the bottom layer: the portions it is given plus one non-empty portion for each disk in the
// map.
class RawDriver : public PassDriver<PSRawDriver> {
public:
    using PassDriver<PSRawDriver>::ProcessDisks;
    [[nodiscard]] Error ProcessDisks(const DiskMap& disks, const PortionMap& portions) override {
        portions_ = portions;
        for (const auto& [id, disk] : disks) {
            PSPortion portion(GetId(), std::make_unique<TestRawLocation>(id, disk->GetSimpleDisk()),
                              false, kViewFull);
            portions_.emplace(portion.GetId(), portion);
        }
        return Error();
    }
    // A raw disk has no table behind it, so there is no stored state to show.
    const PSDriver::Location* GetLocation() const override { return nullptr; }
};

// Keeps two views in step: tables_ has the entries as they will be written, and portions_ has what
// they look like as partitions and free spaces, beside portions of other drivers. After entries
// are added or removed, Rebuild must run to derive the second view from the first.
class TableDriver : public PassDriver<PSMbrDriver> {
public:
    explicit TableDriver(DriverScript& script) : script_(script) {}

    // Starts from the disks again: edits that were not committed are lost, and partitions get new
    // ids because the slots that Read makes have none. A damaged disk does not stop the others
    // from being processed.
    [[nodiscard]] Error ProcessDisks(const PortionMap& raw, const PortionMap& head) override {
        portions_.clear();
        tables_.clear();
        Error first;
        for (const auto& [id, portion] : head) {
            GetRawLocationVisitor finder;
            portion.GetLocation().Accept(finder);
            // Not a whole raw disk, so it belongs to another layer and passes through.
            if (!finder.IsFound()) {
                portions_.emplace(id, portion);
                continue;
            }
            Table table;
            table.diskId = finder.GetDiskId();
            table.disk = portion.GetLocation().GetDisk();
            table.raw = portion;
            bool present = false;
            const Error error = Read(table, present);
            // Must be tested before the error: a disk without the signature is no failure and goes
            // on to the next drivers, while a failed read comes back with present set and is
            // reported below.
            if (!present) {
                portions_.emplace(id, portion);
                continue;
            }
            if (error) {
                // The first error is the one returned; later damaged disks can still be told apart
                // through SetDiskError.
                if (first.IsEmpty())
                    first = error;
                if (script_.nameDamagedDisk)
                    SetDiskError(table.diskId, error);
                if (script_.damagedAsFree) {
                    // Covers the disk from sector 0, as no table is taken to be there. Nothing
                    // goes into tables_, so Commit leaves the damaged sector alone.
                    PSPortion free(
                        GetId(),
                        std::make_unique<TestMbrLocation>(table.diskId, table.disk, 0,
                                                          table.disk->GetLastSector() + 1),
                        true, kViewFull);
                    portions_.emplace(free.GetId(), free);
                } else {
                    portions_.emplace(id, portion);
                }
                continue;
            }
            // Rebuild writes portion ids into the slots, so it has to work on the stored table and
            // not on the local one that was moved from.
            auto& stored = tables_.emplace(table.diskId, std::move(table)).first->second;
            Rebuild(stored);
        }
        return first;
    }

    // Returns the new partition's id. A scripted refusal is returned, but a portion id that is not
    // one of this driver's free spaces makes FindOwn throw.
    CreateResult CreatePortion(const Params& vars) override {
        if (script_.createError)
            return {script_.createError, 0};
        auto [table, space] = FindOwn(vars, true);
        // Without a start the partition begins where the free space does.
        const uint64_t start = vars.GetDefault(kStartKey, FreeStart(*space));
        const uint64_t size = vars.GetRequired(kSizeKey);
        auto* location = static_cast<TestMbrLocation*>(&space->GetLocation());
        if (start < location->GetStart() || size == 0 ||
            size > location->GetStart() + location->GetLength() - start) {
            return {Error(kTag + 10, kScriptedRefusal, "does not fit"), 0};
        }
        table->entries.push_back({{start, size, vars.GetDefault(kTypeKey, 0x83u)}, 0});
        // Rebuild finds the gaps in one pass and so needs the entries in order of start.
        std::sort(table->entries.begin(), table->entries.end(),
                  [](const Slot& a, const Slot& b) { return a.entry.start < b.entry.start; });
        table->dirty = true;
        // This drops the free space that space and location point to, so neither may be used from
        // here on.
        Rebuild(*table);
        // Sorting may have moved the new entry and Rebuild has just given it an id, so it is found
        // again by its start.
        for (const Slot& slot : table->entries) {
            if (slot.entry.start == start)
                return {Error(), slot.portionId};
        }
        return {Error(kTag + 11, kScriptedRefusal), 0};
    }

    [[nodiscard]] Error DeletePortion(const Params& vars) override {
        // Thrown as the base error type and not returned, which lets a test exercise the caller's
        // handling of exceptions.
        if (script_.throwPlainOnDelete)
            throw Common::Error(kTag + 12, kScriptedRefusal);
        auto [table, portion] = FindOwn(vars, false);
        PSPortion* const deleted = portion;  // clang 14 cannot capture a structured binding
        std::erase_if(table->entries,
                      [&](const Slot& slot) { return slot.portionId == deleted->GetId(); });
        table->dirty = true;
        // The freed range merges with free space around it, since gaps are worked out anew. With
        // partitions at 100, 200 and 300 of 100 sectors each, deleting the middle one leaves a
        // free space at 200 with 100 sectors.
        Rebuild(*table);
        return Error();
    }

    [[nodiscard]] Error ChangePortion(const Params& vars) override {
        if (script_.throwPlainOnChange)
            throw Common::Error(kTag + 13, kScriptedRefusal);
        auto [table, portion] = FindOwn(vars, false);
        const unsigned int type = vars.GetRequired(kTypeKey);
        // Only the stored entry changes. The portion is built without the type, so no Rebuild is
        // needed and its id stays.
        for (Slot& slot : table->entries) {
            if (slot.portionId == portion->GetId())
                slot.entry.type = type;
        }
        table->dirty = true;
        return Error();
    }

    // Writes one sector per changed table and stops at the first failure. Tables written before
    // that stay written; the failed one and those after it keep their dirty mark, so another
    // Commit tries them again.
    [[nodiscard]] Error Commit() override {
        if (script_.commitError)
            return script_.commitError;
        for (auto& [diskId, table] : tables_) {
            if (!table.dirty)
                continue;
            std::vector<TableEntry> entries;
            for (const Slot& slot : table.entries)
                entries.push_back(slot.entry);
            std::vector<uint8_t> sector = EncodeTable(entries, table.disk->GetSectorSize());
            const Error written = table.disk->IoOp(SimpleDisk::kWrite, 0, sector.data(), 1);
            if (written)
                return written;
            table.dirty = false;
        }
        // Reached when no write failed, so a commit with nothing to write is recorded as well.
        script_.commits.push_back(GetId());
        return Error();
    }

    [[nodiscard]] Error SetDisks(const PortionMap& raw) override {
        if (script_.setDisksError)
            return script_.setDisksError;
        return PSDriver::SetDisks(raw);
    }

    // Wipes the table of every disk among the given portions and shows those disks whole again.
    [[nodiscard]] Error Remove(PSDriverFactory&, const PortionMap& raw, const PortionMap& portions,
                               const Params&) override {
        if (script_.removeError)
            return script_.removeError;
        // A set, so a disk named by several of its portions is wiped once.
        std::set<uint32_t> disks;
        for (const auto& [id, portion] : portions) {
            // The cast below holds for this driver's own portions, so others must be skipped
            // first.
            if (portion.GetDriverId() != GetId())
                continue;
            disks.insert(static_cast<const MbrLocation&>(portion.GetLocation()).GetDiskId());
        }
        for (uint32_t diskId : disks) {
            auto it = tables_.find(diskId);
            if (it == tables_.end())
                continue;
            // Zeroing sector 0 removes the signature, so the next ProcessDisks passes the disk on
            // as one without a table. The write happens at once, without waiting for Commit, and
            // leaves the partitions' contents alone.
            std::vector<uint8_t> zero(it->second.disk->GetSectorSize(), 0);
            const Error written = it->second.disk->IoOp(SimpleDisk::kWrite, 0, zero.data(), 1);
            if (written)
                return written;
            DropPortions(diskId);
            portions_.emplace(it->second.raw.GetId(), it->second.raw);
            // Comes last because the raw portion shown again is copied out of this table.
            tables_.erase(it);
        }
        return Error();
    }

private:
    struct Slot {
        TableEntry entry;
        // 0 means that no portion was made yet; Rebuild then assigns an id, and the slot keeps it
        // through later edits.
        uint32_t portionId;
    };
    struct Table {
        uint32_t diskId = 0;
        SimpleDisk* disk = nullptr;
        // The whole-disk portion this table replaced, kept so that Remove can show it again.
        PSPortion raw;
        std::vector<Slot> entries;
        bool dirty = false;
        // A portion cannot be made without a location, so raw gets a placeholder until
        // ProcessDisks assigns the real one.
        Table()
            : raw(0, std::make_unique<TestUnsupportedLocation>(std::vector<uint32_t>{}), true,
                  kViewNoIo) {}
    };

    // Reads and checks the table; present is false when sector 0 holds no table of ours.
    Error Read(Table& table, bool& present) {
        const uint32_t size = table.disk->GetSectorSize();
        std::vector<uint8_t> sector(size);
        const Error read = table.disk->IoOp(SimpleDisk::kRead, 0, sector.data(), 1);
        if (read) {
            // Whether a table exists is unknown here; saying so makes the caller report the error
            // instead of passing the disk on as unused.
            present = true;
            return read;
        }
        present = std::memcmp(sector.data(), "TST1", 4) == 0;
        if (!present)
            return Error();
        const uint32_t count = Load32(sector.data() + 4);
        // Bounds the loop below to the sector: with 512 bytes, 21 entries pass and 22 are damage.
        if (count > (size - kHeader) / kEntrySize)
            return Error(kTag + 20, kDamagedTable, "count");
        const uint64_t sectors = table.disk->GetLastSector() + 1;
        uint64_t next = 1;  // sector 0 holds the table
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* at = sector.data() + kHeader + i * kEntrySize;
            TableEntry entry{Load64(at), Load64(at + 8), Load32(at + 16)};
            // Entries must be in order, must not overlap or be empty, and must end on the disk.
            // The length is compared with what is left after start, which cannot overflow: on 1000
            // sectors an entry at 900 may have at most 100. The start check has to come before
            // that subtraction.
            if (entry.start < next || entry.length == 0 || entry.start >= sectors ||
                entry.length > sectors - entry.start) {
                table.entries.clear();
                return Error(kTag + 21, kDamagedTable, "entry");
            }
            next = entry.start + entry.length;
            table.entries.push_back({entry, 0});
        }
        return Error();
    }

    // Removes this driver's portions on one disk. The driver id is compared first, since the cast
    // is valid for its own portions alone; passed-through portions stay.
    void DropPortions(uint32_t diskId) {
        std::erase_if(portions_, [&](const auto& item) {
            const PSPortion& portion = item.second;
            return portion.GetDriverId() == GetId() &&
                   static_cast<const MbrLocation&>(portion.GetLocation()).GetDiskId() == diskId;
        });
    }

    // With keepId 0 the portion keeps the id it was made with, as free spaces do. Partitions pass
    // their slot's id, so callers can go on using it after an edit elsewhere on the disk.
    void Add(Table& table, uint64_t start, uint64_t length, bool empty, uint32_t keepId) {
        PSPortion portion(
            GetId(), std::make_unique<TestMbrLocation>(table.diskId, table.disk, start, length),
            empty, kViewFull);
        if (keepId != 0)
            portion.SetId(keepId);
        portions_.emplace(portion.GetId(), portion);
    }

    // Lays out the disk from sector 1, filling each gap with a free space; entries must be sorted
    // by start. On 1000 sectors, partitions at 100 (length 200) and 300 (length 100) give free 1
    // to 99, both partitions with nothing between them, and free 400 to 999.
    void Rebuild(Table& table) {
        DropPortions(table.diskId);
        const uint64_t sectors = table.disk->GetLastSector() + 1;
        uint64_t next = 1;
        for (Slot& slot : table.entries) {
            if (slot.entry.start > next)
                Add(table, next, slot.entry.start - next, true, 0);
            if (slot.portionId == 0)
                slot.portionId = IdObject::NewId();
            Add(table, slot.entry.start, slot.entry.length, false, slot.portionId);
            next = slot.entry.start + slot.entry.length;
        }
        if (next < sectors)
            Add(table, next, sectors - next, true, 0);
    }

    static uint64_t FreeStart(const PSPortion& portion) {
        return static_cast<TestMbrLocation&>(portion.GetLocation()).GetStart();
    }

    // Finds the portion named in the parameters and the table of its disk. wantFree picks the
    // kind: creating needs a free space, deleting and changing need a partition. A wrong kind, an
    // unknown id and another driver's portion all throw the same error. The pointers hold until
    // the next Rebuild of that disk.
    std::pair<Table*, PSPortion*> FindOwn(const Params& vars, bool wantFree) {
        const auto id = static_cast<uint32_t>(vars.GetRequired(Keys::PortionID));
        auto it = portions_.find(id);
        if (it == portions_.end() || it->second.GetDriverId() != GetId() ||
            it->second.IsEmpty() != wantFree) {
            throw Error(kTag + 30, Codes::kNoPortion);
        }
        const uint32_t diskId =
            static_cast<const MbrLocation&>(it->second.GetLocation()).GetDiskId();
        return {&tables_.at(diskId), &it->second};
    }

    DriverScript& script_;
    std::map<uint32_t, Table> tables_;
};

class GptDriver : public PassDriver<PSGptDriver> {
public:
    explicit GptDriver(DriverScript& script) : script_(script) {}
    [[nodiscard]] Error ProcessDisks(const PortionMap& raw, const PortionMap& head) override {
        // Taken when the driver runs, so lastMbrId is that of the MBR driver made most recently by
        // then.
        if (script_.gptTakesMbrId)
            SetId(script_.lastMbrId);
        return PassDriver<PSGptDriver>::ProcessDisks(raw, head);
    }

private:
    DriverScript& script_;
};

// Hands every portion on under a new id, so the layers never settle.
class RestlessDriver : public PassDriver<PSAppleDriver> {
public:
    [[nodiscard]] Error ProcessDisks(const PortionMap& raw, const PortionMap& head) override {
        portions_.clear();
        for (const auto& [id, portion] : head) {
            // The copy gets the new id while the layer below keeps its own, so two runs over the
            // same input never show the same ids.
            PSPortion renamed = portion;
            renamed.SetId(IdObject::NewId());
            portions_.emplace(renamed.GetId(), renamed);
        }
        return Error();
    }
};

class MdDriver : public PassDriver<PSMDDriver> {
public:
    explicit MdDriver(DriverScript& script) : script_(script) {}
    [[nodiscard]] Error Remove(PSDriverFactory&, const PortionMap&, const PortionMap& portions,
                               const Params& vars) override {
        Record(script_, "md", portions, vars);
        return Error();
    }
    [[nodiscard]] Error ProcessDisks(const PortionMap& raw, const PortionMap& head) override {
        portions_ = head;
        if (script_.mdMembers.empty())
            return Error();
        // An array already in the layer below is not joined by a second one, even if the script
        // still names members.
        for (const auto& [id, portion] : head) {
            if (dynamic_cast<const MDLocation*>(&portion.GetLocation()))
                return Error();
        }
        std::vector<TestMdMember> members;
        for (const auto& [diskId, role] : script_.mdMembers)
            members.push_back({diskId, role});
        PSPortion array(GetId(), std::make_unique<TestMdLocation>(members), false, kViewFull);
        portions_.emplace(array.GetId(), array);
        return Error();
    }

private:
    DriverScript& script_;
};

// The dynamic-disk driver's kind with the core's answers to everything the scripted drivers do not
// script, as the other kinds have them.
class LdmKind : public PSLdmDriver {
public:
    using Params = NamedVars::VarContainer;
    std::unique_ptr<PSDriver> Clone() const override { return PSDriver::Clone(); }
    using PSLdmDriver::ProcessDisks;
    [[nodiscard]] Error ProcessDisks(const DiskMap& disks, const PortionMap& head) override {
        return PSDriver::ProcessDisks(disks, head);
    }
    // Calls the virtual ProcessDisks, so a refresh runs the derived driver's scripted version.
    [[nodiscard]] Error Refresh(const PortionMap& raw, const PortionMap& head) override {
        return ProcessDisks(raw, head);
    }
    [[nodiscard]] Error SetDisks(const PortionMap& raw) override { return PSDriver::SetDisks(raw); }
    [[nodiscard]] Error Deploy(PSDriverFactory& f, const DiskMap& d, const PortionMap& p,
                               const Params& v) override {
        return PSDriver::Deploy(f, d, p, v);
    }
    [[nodiscard]] Error Deploy(PSDriverFactory& f, const PortionMap& r, const PortionMap& p,
                               const Params& v) override {
        return PSDriver::Deploy(f, r, p, v);
    }
    [[nodiscard]] Error Remove(PSDriverFactory& f, const DiskMap& d, const PortionMap& p,
                               const Params& v) override {
        return PSDriver::Remove(f, d, p, v);
    }
    [[nodiscard]] Error Remove(PSDriverFactory& f, const PortionMap& r, const PortionMap& p,
                               const Params& v) override {
        return PSDriver::Remove(f, r, p, v);
    }
    bool IsModified() const override { return PSDriver::IsModified(); }
};

class LdmDriver : public PassDriver<LdmKind> {
public:
    explicit LdmDriver(DriverScript& script) : script_(script) {}
    [[nodiscard]] Error Remove(PSDriverFactory&, const PortionMap&, const PortionMap& portions,
                               const Params& vars) override {
        Record(script_, "ldm", portions, vars);
        return Error();
    }
    // The disks built in ProcessDisks are held as plain pointers, so the driver has to delete them
    // itself.
    ~LdmDriver() override {
        for (auto& [id, disk] : GetOwnDisks())
            delete disk;
    }
    [[nodiscard]] Error ProcessDisks(const PortionMap& raw, const PortionMap& head) override {
        portions_ = head;
        // The check for an empty map keeps it at one disk per driver, however often the driver
        // runs.
        if (script_.ldmBuildsDisk && GetOwnDisks().empty()) {
            auto* disk = new TestDisk(std::make_unique<MemoryDisk>(64));
            GetOwnDisks().emplace(disk->GetId(), disk);
        }
        if (script_.ldmVolumeDisks.empty())
            return Error();
        // As with the MD array, an existing dynamic volume in the layer below stops another from
        // being added.
        for (const auto& [id, portion] : head) {
            if (dynamic_cast<const LdmLocation*>(&portion.GetLocation()))
                return Error();
        }
        std::map<uint32_t, LdmLocation::Extent> extents;
        for (uint32_t diskId : script_.ldmVolumeDisks) {
            // The map's size before the insert is the key, so extents are numbered in script
            // order: disks 7 and 9 become extents 0 and 1, each with the same two numbers after
            // its disk id.
            extents.emplace(static_cast<uint32_t>(extents.size()),
                            LdmLocation::Extent{diskId, 2048, 4096});
        }
        PSPortion volume(GetId(), std::make_unique<TestLdmLocation>(extents), false, kViewFull);
        portions_.emplace(volume.GetId(), volume);
        return Error();
    }
    // Answers from the script alone; the groups need not agree with the disks of the scripted
    // volume.
    std::vector<std::set<uint32_t>> GetDiskGroupMembers() const override {
        return script_.ldmGroups;
    }

private:
    DriverScript& script_;
};

// A dynamic-disk driver that passes its layer through and has no disk groups.
class PassLdmDriver : public PassDriver<LdmKind> {
public:
    std::vector<std::set<uint32_t>> GetDiskGroupMembers() const override { return {}; }
};

}  // namespace

// Writes the entries as given, unsorted and unchecked, so a test can encode overlapping ones that
// the table driver then reports as damaged. The caller must keep the count to what the sector
// holds. Entry 1 starts at byte 8 + 24 = 32, and unused bytes stay zero.
std::vector<uint8_t> EncodeTable(const std::vector<TableEntry>& entries, uint32_t sectorSize) {
    std::vector<uint8_t> sector(sectorSize, 0);
    std::memcpy(sector.data(), "TST1", 4);
    Store32(sector.data() + 4, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* at = sector.data() + kHeader + i * kEntrySize;
        Store64(at, entries[i].start);
        Store64(at + 8, entries[i].length);
        Store32(at + 16, entries[i].type);
    }
    return sector;
}

void AddPassThroughDrivers(PSDriverMakers& makers) {
    // Makers that are already set are kept, so call this after filling in the real ones.
    if (!makers.gpt)
        makers.gpt = [] { return std::make_unique<PassDriver<PSGptDriver>>(); };
    if (!makers.apple)
        makers.apple = [] { return std::make_unique<PassDriver<PSAppleDriver>>(); };
    if (!makers.md)
        makers.md = [] { return std::make_unique<PassDriver<PSMDDriver>>(); };
    if (!makers.ldm)
        makers.ldm = [] { return std::make_unique<PassLdmDriver>(); };
}

void InstallScriptedDrivers(DriverScript& script) {
    PSDriverMakers makers;
    // Raw drivers are not logged in made.
    makers.raw = [] { return std::make_unique<RawDriver>(); };
    makers.mbr = [&script] {
        script.made.push_back("mbr");
        auto driver = std::make_unique<TableDriver>(script);
        // Saved as soon as the driver exists, for a GPT driver that is told to take over this id.
        script.lastMbrId = driver->GetId();
        return driver;
    };
    makers.gpt = [&script] {
        script.made.push_back("gpt");
        return std::make_unique<GptDriver>(script);
    };
    // The return type is spelled out because the two branches return pointers to different
    // classes. The restless setting is read each time a driver is made, not at installation.
    makers.apple = [&script]() -> std::unique_ptr<PSAppleDriver> {
        script.made.push_back("apple");
        if (script.restless)
            return std::make_unique<RestlessDriver>();
        return std::make_unique<PassDriver<PSAppleDriver>>();
    };
    makers.md = [&script] {
        script.made.push_back("md");
        return std::make_unique<MdDriver>(script);
    };
    makers.ldm = [&script] {
        script.made.push_back("ldm");
        return std::make_unique<LdmDriver>(script);
    };
    SetDriverMakers(std::move(makers));
}

}  // namespace Fdisk::Testing
