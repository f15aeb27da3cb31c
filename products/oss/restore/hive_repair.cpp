#include "products/oss/restore/hive_repair.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/reg_key.h"
#include "products/oss/helpers/oss_numbers.h"
#include "products/oss/helpers/oss_text.h"
#include "products/oss/helpers/oss_trace.h"
#include "products/oss/restore/reg_helpers.h"
#include "products/oss/restore/volume_name.h"
#include "products/oss/workspace/computers_workspace.h"

namespace oss {

namespace {

constexpr int kKindVista = 22;
constexpr uint32_t kLastControlSet = 999;

uint32_t bytes_per_sector(disk_info& disk) {
    const uint32_t size = disk.sector_size();
    return size != 0 ? size : 512;
}

// The snapshot partition that a signature and a byte offset name: the disk of the old computer
// with that signature, its partition starting at offset in that disk's sectors.
std::unique_ptr<partition_info> old_partition(computer_info& old, uint32_t signature,
                                              uint64_t offset) {
    auto disk = old.disk_by_signature(signature);
    if (!disk)
        return nullptr;
    const uint32_t sector = bytes_per_sector(*disk);
    if (offset % sector != 0)
        return nullptr;
    return disk->partition_by_start(offset / sector);
}

std::unique_ptr<partition_info> live_counterpart(const hive_repair_target& t, partition_info& old) {
    return map_partition(t.live, old, t.mode, &t.system, &t.system_disk);
}

UString four_digits(uint32_t number) {
    char text[8];
    std::snprintf(text, sizeof(text), "%04u", number % 10000);
    return to_wide(text);
}

// Makes volume key b from key a under volumes, with a new class instance copied from "0000".
void create_volume_key(Fdisk::RegKey& volumes, Fdisk::RegKey& classes, const UString& a,
                       const UString& b) {
    uint32_t largest = 0;
    for (const UString& name : subkey_names(classes)) {
        uint64_t number = 0;
        if (parse_number(to_narrow(name), 10, number) && (number & 0xFFFF) > largest)
            largest = static_cast<uint32_t>(number & 0xFFFF);
    }
    const UString instance = four_digits(largest + 1);
    if (!copy_subkey(classes, u"0000", instance, false))
        oss_trace("Class instance %s cannot be made", to_narrow(instance).c_str());
    if (!copy_subkey(volumes, a, b, false)) {
        oss_trace("Volume key %s cannot be copied", to_narrow(a).c_str());
        return;
    }
    auto key = volumes.OpenKey(b.c_str());
    auto driver = key ? key->GetValue(u"Driver") : nullptr;
    if (!driver || !write_string(*driver, UString(kVolumeClass) + u"\\" + instance))
        oss_trace("Driver of volume key %s not written", to_narrow(b).c_str());
    else
        oss_trace("Volume key %s made, class instance %s", to_narrow(b).c_str(),
                  to_narrow(instance).c_str());
}

// The volume keys of the old partitions under their new names; true when a name changed.
bool rename_volume_keys(Fdisk::RegKey& volumes, Fdisk::RegKey& classes, const hive_repair_target& t,
                        bool apply) {
    bool changed = false;
    for (const UString& name : subkey_names(volumes)) {
        const volume_numbers was = read_volume_name(name);
        auto oldDisk = t.old.disk_by_signature(was.signature);
        if (!oldDisk)
            continue;
        const uint32_t oldSector = bytes_per_sector(*oldDisk);
        if (was.offset % oldSector != 0)
            continue;
        auto old = oldDisk->partition_by_start(was.offset / oldSector);
        if (!old || old->size() * oldSector != was.length)
            continue;
        auto now = live_counterpart(t, *old);
        auto disk = now ? now->disk() : nullptr;
        if (!disk || disk->nt_signature() == 0)
            continue;
        const uint32_t sector = bytes_per_sector(*disk);
        const volume_numbers is{disk->nt_signature(), now->start() * sector, now->size() * sector};
        const UString renamed = write_volume_name(name, is);
        if (renamed == name)
            continue;
        changed = true;
        oss_trace("Volume key %s becomes %s", to_narrow(name).c_str(), to_narrow(renamed).c_str());
        if (apply)
            create_volume_key(volumes, classes, name, renamed);
    }
    return changed;
}

// A key for every partition of the live computer that has none, made from the first key.
void add_volume_keys(Fdisk::RegKey& volumes, Fdisk::RegKey& classes, const hive_repair_target& t) {
    const UString pattern = first_subkey_name(volumes);
    if (pattern.empty())
        return;
    for (auto disks = t.live.disks(); disks->valid(); disks->next()) {
        auto disk = disks->current();
        if (!disk || disk->nt_signature() == 0)
            continue;
        const uint32_t signature = disk->nt_signature();
        const uint32_t sector = bytes_per_sector(*disk);
        for (auto parts = disk->partitions(); parts->valid(); parts->next()) {
            auto part = parts->current();
            if (!part)
                continue;
            const UString name = write_volume_name(
                pattern, {signature, part->start() * sector, part->size() * sector});
            if (!has_subkey(volumes, name))
                create_volume_key(volumes, classes, pattern, name);
        }
    }
}

std::vector<UString> value_names(Fdisk::RegKey& key) {
    std::vector<UString> names;
    for (auto values = key.GetValues(); values && values->IsValid(); values->Next())
        if (auto value = values->Current())
            names.push_back(value->GetName());
    return names;
}

// The 12-byte entries of "MountedDevices"; true when one differs from the disks now.
bool repair_mounted_devices(Fdisk::RegKey& root, const hive_repair_target& t, bool apply) {
    auto mounted = root.OpenKey(u"MountedDevices");
    if (!mounted)
        return false;
    bool changed = false;
    for (const UString& name : value_names(*mounted)) {
        auto value = mounted->GetValue(name.c_str());
        if (!value)
            continue;
        const auto entry = read_mounted_entry(*value);
        if (!entry)
            continue;
        auto old = old_partition(t.old, entry->signature, entry->offset);
        auto now = old ? live_counterpart(t, *old) : nullptr;
        auto disk = now ? now->disk() : nullptr;
        if (!disk)
            continue;
        const mounted_entry is{disk->nt_signature(), now->start() * bytes_per_sector(*disk)};
        if (is.signature == entry->signature && is.offset == entry->offset)
            continue;
        changed = true;
        oss_trace("MountedDevices %s: signature %08X offset %llu", to_narrow(name).c_str(),
                  is.signature, static_cast<unsigned long long>(is.offset));
        if (apply && !write_mounted_entry(*value, is))
            oss_trace("MountedDevices %s not written", to_narrow(name).c_str());
    }
    return changed;
}

bool same_partition(partition_info& a, partition_info& b) {
    auto x = a.identifier();
    auto y = b.identifier();
    return x && y && x->matches(*y);
}

// The snapshot's partition of the old computer that is the same object as part; null when none.
std::unique_ptr<partition_info> old_same_object(computer_info& old, partition_info& part) {
    auto id = part.identifier();
    if (!id)
        return nullptr;
    for (auto disks = old.disks(); disks->valid(); disks->next())
        if (auto disk = disks->current())
            for (auto parts = disk->partitions(); parts->valid(); parts->next())
                if (auto p = parts->current();
                    p && p->identifier() && p->identifier()->matches(*id))
                    return p;
    return nullptr;
}

struct lettered_partition {
    uint8_t letter = 0;  // 'C' to 'Z', 0 for none
    std::unique_ptr<partition_info> part;
};

// Where the layer gives the system's partition no letter (a computer whose letters it does not
// manage), the system keeps the letter its hive gives the partition it was copied from (or the
// copy itself), else C when no other partition has it.
void system_letter(Fdisk::RegKey& mounted, const hive_repair_target& t,
                   std::vector<lettered_partition>& parts) {
    lettered_partition* system = nullptr;
    for (lettered_partition& l : parts)
        if (system == nullptr && same_partition(*l.part, t.system))
            system = &l;
    if (system == nullptr || system->letter != 0)
        return;
    const auto taken = [&](uint8_t letter) {
        for (const lettered_partition& l : parts)
            if (l.letter == letter)
                return true;
        return false;
    };
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        char text[24];
        std::snprintf(text, sizeof(text), "\\DosDevices\\%c:", letter);
        auto value = mounted.GetValue(to_wide(text).c_str());
        const auto entry = value ? read_mounted_entry(*value) : std::nullopt;
        if (!entry || taken(static_cast<uint8_t>(letter)))
            continue;
        auto old = old_partition(t.old, entry->signature, entry->offset);
        auto now = old ? live_counterpart(t, *old) : nullptr;
        auto disk = t.live.disk_by_signature(entry->signature);
        auto self =
            disk ? disk->partition_by_start(entry->offset / bytes_per_sector(*disk)) : nullptr;
        if ((now && same_partition(*now, t.system)) || (self && same_partition(*self, t.system))) {
            system->letter = static_cast<uint8_t>(letter);
            return;
        }
    }
    if (!taken('C'))
        system->letter = 'C';
}

// The drive letters of the live computer as a copied system sees them when it starts from its
// copy: each copy takes the letter of the partition it was copied from (the copy the mapping
// picks for this system), and that partition has none, so the copied system finds its own
// volumes under the letters it knew and no letter of it names the disks it came from.
std::vector<lettered_partition> copied_system_letters(Fdisk::RegKey& mounted,
                                                      const hive_repair_target& t) {
    std::vector<lettered_partition> parts;
    for (auto disks = t.live.disks(); disks->valid(); disks->next())
        if (auto disk = disks->current())
            for (auto it = disk->partitions(); it->valid(); it->next())
                if (auto part = it->current()) {
                    const uint8_t letter = part->letter();
                    parts.push_back(
                        {letter >= 'C' && letter <= 'Z' ? letter : uint8_t{0}, std::move(part)});
                }
    std::vector<uint8_t> letters(parts.size(), 0);
    for (size_t i = 0; i < parts.size(); ++i)
        letters[i] = parts[i].letter;
    std::vector<std::pair<size_t, size_t>> handed;  // source, copy
    for (size_t i = 0; i < parts.size(); ++i) {
        auto old = old_same_object(t.old, *parts[i].part);
        auto copy = old ? map_partition(t.live, *old, mapping_mode::copy, &t.system, &t.system_disk)
                        : nullptr;
        for (size_t j = 0; copy && j < parts.size(); ++j)
            if (j != i && same_partition(*copy, *parts[j].part))
                handed.emplace_back(i, j);
    }
    for (auto [source, copy] : handed)
        parts[source].letter = 0;
    for (auto [source, copy] : handed)
        parts[copy].letter = letters[source];
    system_letter(mounted, t, parts);
    return parts;
}

// The "\DosDevices\X:" entries of a copied system from C to Z: a letter its volumes have names
// that volume (the entry made when missing), a letter none has loses an entry that names a disk
// of this computer; entries of another form stay. True when an entry differs.
bool assign_drive_letters(Fdisk::RegKey& root, const hive_repair_target& t, bool apply) {
    auto mounted = root.OpenKey(u"MountedDevices");
    if (!mounted)
        return false;
    const std::vector<lettered_partition> letters = copied_system_letters(*mounted, t);
    bool lettered = false;
    for (const lettered_partition& l : letters)
        lettered = lettered || (l.letter != 0 && same_partition(*l.part, t.system));
    if (!lettered) {
        // Without a letter for the system itself the layer gave no usable letters: the entries
        // stay as the mapping left them rather than lose the system's own.
        oss_trace("No drive letter for the system's partition");
        return false;
    }
    const std::vector<UString> names = value_names(*mounted);
    bool changed = false;
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        char text[24];
        std::snprintf(text, sizeof(text), "\\DosDevices\\%c:", letter);
        const UString name = to_wide(text);
        bool exists = false;
        for (const UString& n : names)
            exists = exists || equal_nocase(n, name);
        partition_info* part = nullptr;
        for (const lettered_partition& l : letters)
            if (part == nullptr && l.letter == static_cast<uint8_t>(letter))
                part = l.part.get();
        auto value = exists ? mounted->GetValue(name.c_str()) : nullptr;
        const auto entry = value ? read_mounted_entry(*value) : std::nullopt;
        if (part == nullptr) {
            if (!entry || !t.live.disk_by_signature(entry->signature))
                continue;
            changed = true;
            oss_trace("MountedDevices %s: no volume has the letter", text);
            if (apply)
                mounted->DeleteValue(name.c_str());
            continue;
        }
        if (exists && !entry)
            continue;
        auto disk = part->disk();
        if (!disk)
            continue;
        // A missing entry counts as signature 0 at offset 0, and is made.
        const mounted_entry was = entry.value_or(mounted_entry{});
        const mounted_entry is{disk->nt_signature(), part->start() * bytes_per_sector(*disk)};
        if (exists && was.signature == is.signature && was.offset == is.offset)
            continue;
        changed = true;
        oss_trace("MountedDevices %s: signature %08X offset %llu", text, is.signature,
                  static_cast<unsigned long long>(is.offset));
        if (!apply)
            continue;
        auto target = mounted->GetValue(name.c_str());
        if (!target || !write_mounted_entry(*target, is))
            oss_trace("MountedDevices %s not written", text);
    }
    return changed;
}

}  // namespace

bool repair_hive(Fdisk::RegKey& root, const hive_repair_target& t, bool apply) {
    auto select = root.OpenKey(u"Select");
    auto currentValue = select ? select->GetValue(u"Current") : nullptr;
    const auto current = currentValue ? read_dword(*currentValue) : std::nullopt;
    if (!current) {
        oss_trace("No Select\\Current");
        return false;
    }
    if (*current < 1 || *current > kLastControlSet) {
        oss_trace("Select\\Current is %u: no such control set", *current);
        return false;
    }
    char setName[24];
    std::snprintf(setName, sizeof(setName), "ControlSet%03u", *current);
    auto controlSet = root.OpenKey(to_wide(setName).c_str());
    if (!controlSet) {
        oss_trace("No %s", setName);
        return false;
    }
    bool changed = false;
    if (t.kind != kKindVista) {
        auto volumes = controlSet->OpenKey(u"Enum\\STORAGE\\Volume");
        auto classes = controlSet->OpenKey((UString(u"Control\\Class\\") + kVolumeClass).c_str());
        if (!volumes || !classes) {
            oss_trace("No volume keys in %s", setName);
            return false;
        }
        changed = rename_volume_keys(*volumes, *classes, t, apply);
        if (apply)
            add_volume_keys(*volumes, *classes, t);
    }
    changed = repair_mounted_devices(root, t, apply) || changed;
    // A copied system starts from its copy: its letters are given to the copies. The system
    // left in place (or moved) keeps the letters it has.
    if (t.mode == mapping_mode::copy)
        changed = assign_drive_letters(root, t, apply) || changed;
    return changed;
}

}  // namespace oss
