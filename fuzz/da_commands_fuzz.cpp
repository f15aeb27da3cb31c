// Fuzz target: scripts of numeric-id commands and property reads on an emulated computer over two
// small sfdisk images (the local computer of the layer), live or model-only. The images are made
// once in a temporary folder and read into memory; their disks refuse every write, which stops
// the run.
// Input: byte 0 bit 0 chooses real operations (live) or model-only, bits 1 and 2 the sizes the
// content stand-in answers to the edits' planning jobs. Then a list of steps:
//   op < 0xF0: da_set_value (op, argument), the argument given by the next byte:
//     0: 8 bytes, little-endian; 1: one byte; 2: the value of property (next byte); 3: a block of
//     (next byte) bytes cut from the input, zero-padded to an even size of at least 66 bytes and
//     ended by a zero unit, that the command owns when its entry would, else the script frees it
//     afterwards. A command that takes a block, text or object is given a block (or, for a path,
//     the layer's own path text of properties 82 to 84 and 174) whatever the input says: callers
//     pass real pointers;
//   op 0xF0: da_get_value of the 16-bit little-endian id that follows.
//   op 0xF1: da_rebuild at record level 1 + (next byte & 1); 0xF2 undo and 0xF3 redo, the next
//     byte's bit 0 for all and bits 1 and 2 the index; 0xF4 (real operations only) da_execute,
//     which ends the script: its writes go to an overlay of the image and must stay inside the
//     disk; the computer is made afresh over the unchanged images afterwards.
// Objects the input cannot make are given as the harness's own: a backup target that copies
// nothing, a user-interface object; the commands that make or remove computers are left out.
// Nothing may crash, leak or write to an image. With CORVALEN_FUZZ_WRITE_SEEDS naming a folder,
// the start writes there the scripts of the command tests as seeds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk_admin/api/da_command_groups.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/backup/da_backup.h"
#include "disk_admin/backup/da_backup_target.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/emulated_computer.h"
#include "disk_admin/computer/local_computer_access.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "fdisk/ver2/testing/sparse_disk.h"
#include "fuzz/da_image_computer.h"

namespace FuzzDa {

void Fail(const std::string& what) {
    std::fprintf(stderr, "da_commands fuzz: %s\n", what.c_str());
    std::abort();
}

}  // namespace FuzzDa

namespace {

using FuzzDa::Fail;
using FuzzDa::MemoryProvider;

class NullTarget : public da_backup_target {
public:
    void release() override {}
    void set_options(void*) override {}
    Common::Error finish() override { return Common::Error(); }
    void add_partition_info(da_fs_record*, const archive_partition_info&) override {}
    Common::Error begin() override { return Common::Error(); }
    Common::Error back_up_disk(const archive_disk_record&, stddisk&, const uint8_t*, uint64_t,
                               std::atomic<uint8_t>*, da_operation_step_callback, bool) override {
        return Common::Error();
    }
    Common::Error back_up_foreign_disk(const uint32_t*) override { return Common::Error(); }
    Common::Error back_up_sectors(da_fs_record*, const archive_partition_info&,
                                  da_operation_step_callback, bool) override {
        return Common::Error();
    }
    Common::Error back_up_files(rio_dir*, da_fs_record*, const archive_partition_info&,
                                da_operation_step_callback, bool) override {
        return Common::Error();
    }
    uint8_t needs_volume_locks() override { return 1; }
    uint32_t target_holder() override { return 0; }
    uint8_t excludes_own_holder() override { return 1; }
};

NullTarget null_target;
int ui_object = 0;

std::unique_ptr<MemoryProvider> pending;
// The images as read, for a computer made afresh after an execution.
std::vector<FuzzDa::Image> images;

void InstallComputerMaker() {
    (void)da_set_local_computer_maker(
        [](uint32_t) -> da_computer* { return new emulated_computer(std::move(pending)); });
}

// A new computer over the images: the layer reads them again (the overlays of the last one go).
void RemakeComputer() {
    da_shutdown();
    pending = std::make_unique<MemoryProvider>();
    pending->images = images;
    InstallComputerMaker();
    da_init(kDaInitReal);
}

// The sfdisk images: disk 1 with primaries, an extended partition and two logicals; disk 2 with
// one FAT32 partition.
void MakeComputer() {
    FuzzDa::write_refusal = "a command wrote to an image";
    images = FuzzDa::MakeImages("da_commands_fuzz");
    pending = std::make_unique<MemoryProvider>();
    pending->images = images;
    FuzzDa::UseSteppingMeterClock();
    InstallComputerMaker();
    da_init(kDaInitReal);
    if (da_local_computer() == nullptr || da_local_computer()->first_disk() == nullptr)
        Fail("no computer over the images");
}

// Commands whose argument is an object the input cannot make.
uint64_t object_argument(uint32_t id, uint64_t argument) {
    switch (id) {
        case da::DAC_ADD_LOCAL_COMPUTER:
        case da::DAC_REMOVE_COMPUTER:
        case da::DAC_ADD_COMPUTER_70:
        case da::DAC_ADD_REGISTERED_COMPUTER:
        case da::DAC_ADD_EMULATED_COMPUTER:
            return 0;  // computers are not made or removed here
        case da::DAC_SELECT_PARTITION_OF_DIRECTORY:
        case da::DAC_VOLUME_TYPE_OF_DIRECTORY:
            return 0;  // no directory objects
        case da::DAC_MRG_PARAM_LAST:
        case da::DAC_UI_OPERATION:
            return reinterpret_cast<uintptr_t>(&ui_object);
        case da::DAC_BACKUP_RUN:
        case da::DAC_BACKUP_SET_TARGET:
            return argument != 0 ? reinterpret_cast<uintptr_t>(&null_target) : 0;
        default:
            return argument;
    }
}

// A zero-filled block of at least 66 bytes, of an even size, holding the bytes: as a text of
// 16-bit units it ends in a zero unit.
uint64_t NewBlock(const std::vector<uint8_t>& bytes) {
    const size_t size = (std::max<size_t>(bytes.size(), 64) + 1) / 2 * 2 + 2;
    auto* block = static_cast<uint8_t*>(da_block_alloc(size));
    std::memset(block, 0, size);
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    return reinterpret_cast<uintptr_t>(block);
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
};

void WriteSeed(const std::string& folder, const std::string& name,
               const std::vector<uint8_t>& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The scripts of the command tests: a step with the argument as one byte or a property.
std::vector<uint8_t> Script(uint8_t live, std::initializer_list<std::vector<uint8_t>> steps) {
    std::vector<uint8_t> bytes = {live};
    for (const std::vector<uint8_t>& s : steps)
        bytes.insert(bytes.end(), s.begin(), s.end());
    return bytes;
}
std::vector<uint8_t> Small(uint8_t id, uint8_t value) {
    return {id, 1, value};
}
std::vector<uint8_t> Property(uint8_t id, uint8_t property) {
    return {id, 2, property};
}
std::vector<uint8_t> Text(uint8_t id, const char* text) {
    std::vector<uint8_t> bytes = {id, 3, static_cast<uint8_t>(2 * std::strlen(text))};
    for (const char* c = text; *c != 0; ++c) {
        bytes.push_back(static_cast<uint8_t>(*c));
        bytes.push_back(0);
    }
    return bytes;
}
std::vector<uint8_t> Get(uint16_t id) {
    return {0xF0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
}

void WriteSeeds(const std::string& folder) {
    WriteSeed(
        folder, "selections",
        Script(1, {Property(41, 41), Small(50, 0x81), Get(49), Small(49, 1), Small(48, 5), Get(61),
                   Small(17, 0), Small(19, 0), Small(19, 0), Small(85, 4), Get(148)}));
    WriteSeed(folder, "coalescing",
              Script(1, {Small(49, 1), Small(48, 1), Small(87, 7), Property(61, 61), Small(87, 11),
                         Get(261)}));
    WriteSeed(folder, "verify",
              Script(1, {Small(49, 1), Small(48, 1), Small(137, 1), Property(99, 99), Small(99, 1),
                         Get(148), Text(109, "verify"), Small(137, 0)}));
    WriteSeed(
        folder, "options",
        Script(0, {Small(119, 250), Get(208), Small(111, 2), Get(201), Small(173, 1), Small(99, 64),
                   Text(109, "label"), Small(120, 200), Small(31, 0), Get(196), Get(209)}));
    WriteSeed(folder, "save_stack",
              Script(1, {Small(163, 1), Small(34, 0), Small(163, 0), Small(74, 172), Small(75, 61),
                         Small(61, 0), Small(74, 61), Small(74, 0), Get(311)}));
    WriteSeed(folder, "paths",
              Script(1, {Small(49, 2), Property(83, 83), Small(49, 1), Small(48, 6),
                         Property(84, 84), Property(174, 174), Text(84, "\\local\\hd_num(9)")}));
    WriteSeed(folder, "blocks",
              Script(1, {Small(49, 1), Small(48, 2), Text(62, "NEW"), Text(55, "\\a"),
                         Text(56, "\\b"), Small(155, 1), Text(109, "x"), Small(155, 0), Small(0, 0),
                         Text(22, "rejected")}));
    WriteSeed(folder, "backup",
              Script(1, {Small(49, 1), Small(128, 1), Small(48, 2), Small(131, 3), Get(127),
                         Small(133, 4), Small(132, 1), Small(129, 1), Small(129, 0), Small(127, 1),
                         Get(148), Small(24, 0)}));
    WriteSeed(folder, "journal",
              Script(1, {Small(49, 1),
                         Small(48, 2),
                         Small(69, 1),
                         Small(87, 0x83),
                         Small(69, 2),
                         Small(2, 0),
                         {0xF1, 0},
                         {0xF2, 0},
                         {0xF3, 0},
                         {0xF2, 1},
                         {0xF4}}));
    WriteSeed(folder, "clone",
              Script(1, {Small(49, 2), Small(44, 1), Small(46, 1), {0xF1, 1}, Get(148), {0xF4}}));
    WriteSeed(folder, "wipe",
              Script(1, {Small(49, 1), Small(48, 3), Small(91, 2), Small(40, 0), {0xF4}}));
}

}  // namespace

// The content layer's stand-in for the planning jobs of the edits: the smallest and largest
// sizes they answer come from this table, chosen by bits 1 and 2 of the input's first byte.
struct PlanSizes {
    uint64_t smallest;
    uint64_t largest;
};
constexpr PlanSizes kPlanSizes[] = {{1, UINT64_MAX}, {2048, 8192}, {16065, 16064}, {1, 1}};
Fdisk::Testing::ContentStandIn* content = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Fdisk::Testing::ContentStandIn stand_in;
    content = &stand_in;
    MakeComputer();
    const char* seeds = std::getenv("CORVALEN_FUZZ_WRITE_SEEDS");
    if (seeds != nullptr && *seeds != 0)
        WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    Reader in{data, size};
    // The modes a script may leave set, then a second start, which rescans: a fresh state.
    (void)da_set_value(da::DAC_VERIFY_MODE, 0);
    (void)da_set_value(da::DAC_RECORDING, 0);
    (void)da_set_value(da::DAC_RECORD_VIEW, 0);
    (void)da_set_value(da::DAC_BACKUP_RECORD, 0);
    const uint8_t mode = in.byte();
    // What the stand-in recorded for the last input goes; its sizes are this input's.
    content->ClearRecords();
    content->planSmallest = kPlanSizes[(mode >> 1) & 3].smallest;
    content->planLargest = kPlanSizes[(mode >> 1) & 3].largest;
    da_init((mode & 1) != 0 ? kDaInitReal : 0);
    std::vector<void*> kept;  // blocks the commands do not own
    bool executed = false;
    int steps = 0;
    while (in.more() && steps++ < 64) {
        const uint8_t op = in.byte();
        if (op == 0xF0) {
            const uint32_t id = in.byte() | (uint32_t{in.byte()} << 8);
            (void)da_get_value(id);
            continue;
        }
        if (op >= 0xF1 && op <= 0xF3) {
            const uint8_t how = in.byte();
            if (op == 0xF1)
                da_rebuild(1 + (how & 1));
            else
                da_undo_redo(op == 0xF3, (how & 1) != 0, (how >> 1) & 3);
            continue;
        }
        if (op == 0xF4) {
            if ((mode & 1) == 0)
                continue;
            FuzzDa::writes_allowed = true;
            da_execute(nullptr);
            FuzzDa::writes_allowed = false;
            executed = true;
            break;
        }
        if (op > 0xF0)
            continue;
        uint64_t argument = 0;
        bool from_block = false;
        bool from_path = false;
        switch (in.byte() & 3) {
            case 0:
                for (int i = 0; i < 8; ++i)
                    argument |= uint64_t{in.byte()} << (8 * i);
                break;
            case 1:
                argument = in.byte();
                break;
            case 2: {
                const uint8_t property = in.byte();
                argument = da_get_value(property);
                from_path = property == da::DAV_COMPUTER_PATH || property == da::DAV_DISK_PATH ||
                            property == da::DAV_PART_PATH || property == da::DAV_SELECTION_PATH;
                break;
            }
            default: {
                const size_t length = in.byte();
                std::vector<uint8_t> bytes;
                for (size_t i = 0; i < length && in.more(); ++i)
                    bytes.push_back(in.byte());
                argument = NewBlock(bytes);
                from_block = true;
                break;
            }
        }
        // A caller passes real pointers: a command that takes a block, text or object gets a
        // block (or, for a path, the layer's own path text); one that owns its block, or the
        // backup state's option object, only a block.
        const bool owner = da_journal_owns_argument(op) || op == da::DAC_BACKUP_SET_OPTION_OBJECT;
        const bool needs_pointer = owner || da_command_needs_pointer(op);
        if (needs_pointer && argument != 0 && !from_block && !(from_path && !owner)) {
            argument = NewBlock({});
            from_block = true;
        }
        if (from_block && !(owner && needs_pointer))
            kept.push_back(reinterpret_cast<void*>(static_cast<uintptr_t>(argument)));
        // Clearing a disk (40) and wiping a partition (91) overwrite every sector once per
        // pass: two passes reach both fill patterns, more only cost time in the overlay.
        if (op == da::DAC_CLEAR_DISK || op == da::DAC_WIPE)
            argument = std::min<uint64_t>(argument, 2);
        (void)da_set_value(op, object_argument(op, argument));
    }
    da_manager().cancel = 0;
    da_rescan();                                  // the journal lets its blocks go
    (void)da_set_value(da::DAC_BACKUP_RESET, 0);  // the backup state's option object too
    for (void* block : kept)
        da_block_free(block);
    if (executed)
        RemakeComputer();
    return 0;
}
