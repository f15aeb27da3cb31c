/*
 * Carries boot references over from the layout before the operations to the layout after them.
 * collect_info has to run first: it fills grub_ and the snapshot offline_, and without both
 * restore_boot only traces that nothing was collected. A reference in a boot entry is resolved
 * against the old disk in the snapshot, mapped to a partition of the present layout and rewritten
 * where it differs. Disk signatures are settled before boot files and GRUB, and the registry hives
 * come last, once that has been done for all local computers.
 */
#include "products/oss/restore/boot_restore_impl.h"

#include <string>
#include <vector>

#include "common/file/dir.h"
#include "products/oss/boot/nt_boot_entry.h"
#include "products/oss/cfg/bootini_parser.h"
#include "products/oss/cfg/grub_info.h"
#include "products/oss/cfg/vista_bmgr_parser.h"
#include "products/oss/helpers/boot_reference.h"
#include "products/oss/helpers/os_kinds.h"
#include "products/oss/helpers/oss_text.h"
#include "products/oss/helpers/oss_trace.h"
#include "products/oss/helpers/workspace_text.h"
#include "products/oss/os_enum/os_info.h"
#include "products/oss/registry/raw_reg_key.h"
#include "products/oss/restore/guarded_step.h"
#include "products/oss/restore/hive_repair.h"
#include "products/oss/restore/partition_mapping.h"
#include "products/oss/workspace/offline_workspace.h"

namespace oss {

namespace {

// DA file-system codes of the partitions that may hold boot.ini or a boot-manager store.
constexpr uint32_t kFsNtfs = 7;

// A trace scope that closes on every way out, an exception included.
struct trace_scope {
    // Declared before oss_trace_begin is called with it, so the same string reaches oss_trace_end
    // when the scope is left.
    std::string line;
    ~trace_scope() { oss_trace_end(line); }
};

// A missing identifier matches nothing, so two disks without identifiers count as different.
bool same(disk_identifier* a, disk_identifier* b) {
    return a != nullptr && b != nullptr && a->matches(*b);
}

// Null disks are skipped. The disk passed to the visitor is held only for that call, so a visitor
// that needs it longer clones it, as unique_signatures does.
template <typename Visit>
void each_disk(computer_info& computer, Visit visit) {
    for (auto disks = computer.disks(); disks->valid(); disks->next())
        if (auto disk = disks->current())
            visit(*disk);
}

// One reference of an entry, read and written through the entry's own fields.
struct reference_fields {
    int which;
    bool signature(nt_boot_entry& e, uint32_t& v) const {
        return which == kOsDevice ? e.os_device_signature(v) : e.app_device_signature(v);
    }
    bool set_signature(nt_boot_entry& e, uint32_t v) const {
        return which == kOsDevice ? e.set_os_device_signature(v) : e.set_app_device_signature(v);
    }
    bool offset(nt_boot_entry& e, uint64_t& v) const {
        return which == kOsDevice ? e.os_device_offset(v) : e.app_device_offset(v);
    }
    bool set_offset(nt_boot_entry& e, uint64_t v) const {
        return which == kOsDevice ? e.set_os_device_offset(v) : e.set_app_device_offset(v);
    }
    bool partition(nt_boot_entry& e, uint32_t& v) const {
        return which == kOsDevice ? e.os_device_partition(v) : e.app_device_partition(v);
    }
    bool set_partition(nt_boot_entry& e, uint32_t v) const {
        return which == kOsDevice ? e.set_os_device_partition(v) : e.set_app_device_partition(v);
    }
};

// Points the reference at the live partition now: signature, start and number where the entry
// holds them and they differ.
void point_reference(nt_boot_entry& entry, const reference_fields& f, partition_info& now,
                     uint32_t scheme) {
    auto disk = now.disk();
    if (!disk)
        return;
    uint32_t signature = 0;
    if (f.signature(entry, signature) && signature != disk->nt_signature()) {
        oss_trace("Signature %08X becomes %08X", signature, disk->nt_signature());
        if (!f.set_signature(entry, disk->nt_signature()))
            oss_trace("Signature not written");
    }
    uint64_t start = 0;
    if (f.offset(entry, start) && start != now.start()) {
        oss_trace("Partition start %llu becomes %llu", static_cast<unsigned long long>(start),
                  static_cast<unsigned long long>(now.start()));
        if (!f.set_offset(entry, now.start()))
            oss_trace("Partition start not written");
    }
    uint32_t number = 0;
    if (f.partition(entry, number) && number != now.number(scheme)) {
        oss_trace("Partition number %u becomes %u", number, now.number(scheme));
        if (!f.set_partition(entry, now.number(scheme)))
            oss_trace("Partition number not written");
    }
}

}  // namespace

std::unique_ptr<boot_restore> boot_restore::create() {
    return std::make_unique<boot_restore_impl>();
}

// The snapshot workspace is released before the data it stands on is reset, so the order of these
// calls matters.
boot_restore_impl::~boot_restore_impl() {
    offline_.reset();
    oss_reset_offline_snapshot();
    grub_.reset();
}

void boot_restore_impl::collect_info(computers_workspace& workspace) {
    trace_scope scope;
    oss_trace_begin(scope.line, "Collect boot info");
    // Each call starts with a new, empty record, so nothing from an earlier collection is mixed
    // in.
    grub_ = make_grub_info();
    for (auto computers = workspace.computers(); computers->valid(); computers->next()) {
        auto computer = computers->current();
        if (!computer)
            break;
        each_disk(*computer, [&](disk_info& disk) {
            // Each disk is a step of its own, and repair_grub later goes through the disks in the
            // same way with the object filled here.
            guarded_step("GRUB info", [&] { grub_->AddGrubInfo(*computer, disk); });
        });
    }
    // The old snapshot goes before the new one replaces the layout data it stands on.
    offline_.reset();
    offline_ = oss_offline_workspace(workspace);
}

void boot_restore_impl::restore_boot(computers_workspace& workspace) {
    trace_scope scope;
    oss_trace_begin(scope.line, "Restore boot");
    // Saved before the guard below exists, because the guard's destructor restores the selection
    // and needs a saved one to restore.
    workspace.save_selection();
    // The selection comes back and the live pointer goes on every way out.
    struct restore_on_exit {
        computers_workspace& workspace;
        computers_workspace*& live;
        ~restore_on_exit() {
            live = nullptr;
            workspace.restore_selection();
        }
    } restore{workspace, live_};
    live_ = &workspace;
    workspace.suspend_recording();
    // Either pointer is null when collect_info has not run or did not get that far; the helpers
    // below use both without testing them.
    if (offline_ && grub_) {
        // The local computers are kept in a list because two passes go over them; computers that
        // are not local are left alone.
        std::vector<std::unique_ptr<computer_info>> locals;
        for (auto computers = workspace.computers(); computers->valid(); computers->next()) {
            auto computer = computers->current();
            if (!computer)
                break;
            if (computer->is_local())
                locals.push_back(std::move(computer));
        }
        for (auto& computer : locals) {
            // Comes first because point_reference copies the disk's signature into the boot
            // entries: a signature changed later would leave them pointing at the old value.
            guarded_step("Disk signatures", [&] { unique_signatures(*computer); });
            repair_boot_files(*computer);
            repair_grub(*computer);
        }
        // A separate pass, so that the systems are looked up only after the boot files of all the
        // local computers have been repaired.
        for (auto& computer : locals)
            repair_registry(*computer);
    } else {
        oss_trace("No boot info collected");
    }
}

// A copy whose disk signature is 0 or another disk's would leave Windows and the references
// below unable to tell the disks apart: such a disk gets a signature of its own first.
void boot_restore_impl::unique_signatures(computer_info& computer) {
    // Each disk is compared with all the others, so clones are kept beyond the visit.
    std::vector<std::unique_ptr<disk_info>> disks;
    each_disk(computer, [&](disk_info& disk) { disks.push_back(disk.clone()); });
    for (auto& disk : disks) {
        // Only a disk with a source, that is a copy, may get a new signature. When an original and
        // its copy both carry 1A2B3C4D, the original is skipped here and the copy is changed.
        if (!disk->source_identifier())
            continue;
        const uint32_t signature = disk->nt_signature();
        bool shared = signature == 0;
        // An equal signature counts only between disks with different identifiers, so a disk that
        // is listed twice does not clash with itself.
        for (auto& other : disks)
            if (other != disk && other->nt_signature() == signature &&
                !same(other->identifier().get(), disk->identifier().get()))
                shared = true;
        if (!shared)
            continue;
        const uint32_t now = disk->make_signature_unique();
        oss_trace("%s: signature %08X becomes %08X", disk_text(*disk).c_str(), signature, now);
    }
}

void boot_restore_impl::repair_boot_files(computer_info& computer) {
    // All partitions are gathered before the first one is repaired, so no disk or partition
    // iterator is still open while boot files are written.
    std::vector<std::unique_ptr<partition_info>> parts;
    each_disk(computer, [&](disk_info& disk) {
        for (auto it = disk.partitions(); it->valid(); it->next())
            if (auto part = it->current())
                parts.push_back(std::move(part));
    });
    for (auto& part : parts) {
        const uint32_t fs = part->fs_type();
        if (fs != kFsNtfs && fs != kFsFat16 && fs != kFsFat32)
            continue;
        guarded_step("Boot files", [&] {
            std::unique_ptr<rio_dir> root = part->root_dir();
            if (!root)
                return;
            auto disk = part->disk();
            // Falls back to 512 bytes when the partition gives no disk to ask.
            const uint32_t sectorSize = disk ? disk->sector_size() : 512;
            std::unique_ptr<nt_boot_parser> bootini(open_bootini_parser(root.get()));
            std::unique_ptr<nt_boot_parser> store(open_vista_bmgr_parser(root.get(), sectorSize));
            // The null parsers below say it; the directory is cleared for the steps that follow
            (void)root->take_error();
            if (!bootini && !store)
                return;
            trace_scope scope;
            oss_trace_begin(scope.line, "Boot files of %s", partition_text(*part).c_str());
            // Both lookups search the old layout: self is this partition as it was before the
            // operations, and source is the one it was copied from. Either may be null, and
            // repair_parser chooses between them.
            auto self = find_partition(*offline_, part->identifier().get());
            auto source = find_partition(*offline_, part->source_identifier().get());
            for (nt_boot_parser* parser : {bootini.get(), store.get()}) {
                if (parser != nullptr)
                    guarded_step("Boot entries",
                                 [&] { repair_parser(*parser, *part, self.get(), source.get()); });
            }
            // Both parsers must be gone before the control call and the error check below. The
            // store writes back only when it is destroyed, and an error from that write would
            // otherwise go unnoticed.
            bootini.reset();
            store.reset();  // writes the store back
            uint32_t request[8] = {};
            root->control(request);
            if (const Common::Error flushed = root->take_error(); !flushed.IsEmpty())
                oss_trace("Boot files not written back: error 0x%08X", flushed.GetCode());
        });
    }
}

// If the partition was there before, its references are read against its old disk and followed to
// the same objects now. Only when it was not there is the source used, with the new partition and
// its disk given to the mapping so that it can look among the copies. With neither, or when a
// reference cannot be resolved or mapped, the entry stays as it is.
void boot_restore_impl::repair_parser(nt_boot_parser& parser, partition_info& part,
                                      partition_info* self, partition_info* source) {
    const uint32_t scheme = parser.loader_generation();
    std::unique_ptr<nt_boot_iterator> entries(parser.entries());
    for (; entries && entries->valid(); entries->next()) {
        std::unique_ptr<nt_boot_entry> entry(entries->current());
        if (!entry)
            continue;
        // The two references are mapped separately, since they may name different partitions, such
        // as a loader on one and Windows on another.
        for (int which : {kOsDevice, kAppDevice}) {
            const reference_fields fields{which};
            std::unique_ptr<partition_info> now;
            if (self != nullptr) {
                auto from = self->disk();
                auto old = from ? resolve_boot_reference(*entry, which, *from, scheme) : nullptr;
                auto computer = part.disk() ? part.disk()->computer() : nullptr;
                if (old && computer)
                    now =
                        map_partition(*computer, *old, mapping_mode::same_object, nullptr, nullptr);
            } else if (source != nullptr) {
                auto from = source->disk();
                auto old = from ? resolve_boot_reference(*entry, which, *from, scheme) : nullptr;
                auto disk = part.disk();
                auto computer = disk ? disk->computer() : nullptr;
                if (old && computer)
                    now = map_partition(*computer, *old, mapping_mode::copy, &part, disk.get());
            }
            if (now)
                point_reference(*entry, fields, *now, scheme);
        }
    }
}

void boot_restore_impl::repair_grub(computer_info& computer) {
    each_disk(computer, [&](disk_info& disk) {
        guarded_step("GRUB repair", [&] { grub_->RestoreGrubInfo(computer, disk); });
    });
}

void boot_restore_impl::repair_registry(computer_info& computer) {
    std::unique_ptr<os_iterator> systems;
    guarded_step("System detection", [&] { systems = make_os_iterator(computer); });
    // Several boot entries may name the same installation; its hive is repaired once.
    std::vector<std::pair<std::unique_ptr<partition_identifier>, UString>> repaired;
    // If detection failed, systems is null and the loop does not run.
    for (; systems && systems->valid(); systems->next()) {
        os_info& system = systems->current();
        // Systems of other kinds, or without a known system partition, are passed over.
        if (!is_nt_kind(system.kind()) || system.system_partition() == nullptr)
            continue;
        auto id = system.system_partition()->identifier();
        bool seen = false;
        // An installation is known by its partition and root folder, compared without regard to
        // case: \WINDOWS and \Windows on one partition are the same. Without an identifier it can
        // neither be recognised nor recorded, so it is repaired each time it appears.
        for (auto& [done, root] : repaired)
            if (id && done->matches(*id) && equal_nocase(root, system.system_root()))
                seen = true;
        if (seen)
            continue;
        // Recorded before the repair, so a second entry for the same installation does not start
        // another attempt after a failure. The identifier is moved away here, which is why the
        // step below asks the partition for it again.
        if (id)
            repaired.emplace_back(std::move(id), system.system_root());
        guarded_step("Registry repair", [&] {
            partition_info& now = *system.system_partition();
            // The same choice as in repair_parser: the partition's own old self if the snapshot
            // has it, otherwise the partition it was copied from, and the mode tells repair_hive
            // which of the two applies.
            mapping_mode mode = mapping_mode::same_object;
            auto old = find_partition(*offline_, now.identifier().get());
            if (!old) {
                mode = mapping_mode::copy;
                old = find_partition(*offline_, now.source_identifier().get());
            }
            auto oldDisk = old ? old->disk() : nullptr;
            auto oldComputer = oldDisk ? oldDisk->computer() : nullptr;
            auto disk = now.disk();
            // oldComputer is null if any link of the chain is missing, be it partition, disk or
            // computer, so this one test covers them all.
            if (!oldComputer || !disk)
                return;
            trace_scope scope;
            oss_trace_begin(scope.line, "Registry of %s", to_narrow(system.name()).c_str());
            const UString path = system.system_root() + u"\\SYSTEM32\\CONFIG\\system";
            std::unique_ptr<rio_dir> root = now.root_dir();
            // open_path_dir gets the address of this pointer, and last then serves as the hive's
            // name within config. It points into path, so path must stay alive and unchanged until
            // the last hive open.
            const char16_t* last = path.c_str();
            std::unique_ptr<rio_dir> config(root ? root->open_path_dir(&last) : nullptr);
            if (root)
                // The null answer below says it; the directory is cleared for its next call
                (void)root->take_error();
            if (!config) {
                oss_trace("No SYSTEM32\\CONFIG");
                return;
            }
            const hive_repair_target target{computer, *oldComputer, now,
                                            *disk,    mode,         system.kind()};
            // Read first: a hive that the repair would not change is not written at all.
            bool changes = false;
            {
                // The block ends before the second open, so the read-only hive is closed by the
                // time the file is opened for writing. The final false asks repair_hive only
                // whether it would change something.
                auto hive = OpenHiveRootKey(config.get(), last, true);
                changes = hive && repair_hive(*hive, target, false);
            }
            if (changes) {
                auto hive = OpenHiveRootKey(config.get(), last, false);
                // The answer is dropped because the first pass has already shown that there is
                // something to change.
                if (hive)
                    (void)repair_hive(*hive, target, true);
                else
                    oss_trace("Hive cannot be opened for writing");
            } else {
                oss_trace("Nothing to change");
            }
            // The hive's own opens answered above; the folder is only cleared for later use.
            (void)config->take_error();
        });
    }
}

}  // namespace oss
