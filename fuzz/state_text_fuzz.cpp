// Fuzz target: operation state texts read by da_read_state on an emulated computer over two small
// sfdisk images (the layer's local computer, real operations). The input is the text. Reading
// matches disks and partitions and replays commands into the journal; nothing is executed, so
// every write to an image stops the run. With CORVALEN_FUZZ_WRITE_SEEDS naming a folder, the
// start writes there the texts da_write_state wrote for a few real plans.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/computer/emulated_computer.h"
#include "disk_admin/computer/emulated_disk_record.h"
#include "disk_admin/computer/local_computer_access.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "fdisk/ver2/testing/sparse_disk.h"
#include "fuzz/da_image_computer.h"
#include "products/oss/state/da_state_text.h"

namespace FuzzDa {

void Fail(const std::string& what) {
    std::fprintf(stderr, "state_text fuzz: %s\n", what.c_str());
    std::abort();
}

}  // namespace FuzzDa

namespace {

using FuzzDa::Fail;
using FuzzDa::MemoryProvider;

std::unique_ptr<MemoryProvider> pending;

void MakeComputer() {
    FuzzDa::write_refusal = "reading a state text wrote to an image";
    pending = std::make_unique<MemoryProvider>();
    pending->images = FuzzDa::MakeImages("state_text_fuzz");
    (void)da_set_local_computer_maker(
        [](uint32_t) -> da_computer* { return new emulated_computer(std::move(pending)); });
    da_init(kDaInitReal);
    if (da_local_computer() == nullptr || da_local_computer()->first_disk() == nullptr)
        Fail("no computer over the images");
}

// The id of the n-th partition (1-based, in start order) of the n-th disk, 0 when none.
uint32_t PartitionId(uint32_t disk_number, uint32_t n) {
    stddisk* disk = da_local_computer()->first_disk();
    for (uint32_t i = 1; disk != nullptr && i < disk_number; ++i)
        disk = disk->next_disk();
    if (disk == nullptr)
        return 0;
    for (holder* h = disk->holders().first(); h != nullptr; h = h->next_holder)
        if (dynamic_cast<partition_holder*>(h) != nullptr && --n == 0)
            return h->id();
    return 0;
}

uint32_t DiskId(uint32_t n) {
    stddisk* disk = da_local_computer()->first_disk();
    for (uint32_t i = 1; disk != nullptr && i < n; ++i)
        disk = disk->next_disk();
    return disk != nullptr ? disk->serial_id() : 0;
}

uint64_t Block(const void* bytes, size_t size) {
    void* block = da_block_alloc(size);
    std::memcpy(block, bytes, size);
    return reinterpret_cast<uintptr_t>(block);
}

void WriteSeed(const std::string& folder, const std::string& name) {
    std::string text;
    if (da_write_state(text, false) != 0)
        Fail("no text for seed " + name);
    std::ofstream(folder + "/" + name, std::ios::binary) << text;
}

void WriteSeeds(const std::string& folder) {
    WriteSeed(folder, "empty");
    (void)da_set_value(da::DAC_SELECT_PARTITION, PartitionId(1, 2));
    (void)da_set_value(da::DAC_SET_PARTITION_TYPE, 0x83);
    (void)da_set_value(da::DAC_SELECT_PARTITION, PartitionId(1, 1));
    (void)da_set_value(da::DAC_SET_HIDDEN, 1);
    WriteSeed(folder, "type_and_hide");
    (void)da_set_value(da::DAC_SELECT_DISK, DiskId(2));
    (void)da_set_value(da::DAC_WIPE, 1);
    (void)da_set_value(da::DAC_SELECT_PARTITION, PartitionId(1, 3));
    uint8_t label[64] = {'N', 'E', 'W'};
    (void)da_set_value(da::DAC_SET_VOLUME_LABEL, Block(label, sizeof label));
    const char16_t path[] = u"\\dir\\file";
    (void)da_set_value(da::DAC_QUEUE_FILE_REPLACEMENT_FIRST, Block(path, sizeof path));
    (void)da_set_value(da::DAC_SAVE, da::DAV_PART_ID);
    (void)da_set_value(da::DAC_RESTORE, 0);
    WriteSeed(folder, "wipe_label_text");
    (void)da_set_value(da::DAC_SELECT_DISK, DiskId(2));
    (void)da_set_value(da::DAC_COPY_DISK, DiskId(1));
    WriteSeed(folder, "disk_copy");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Fdisk::Testing::ContentStandIn stand_in;
    MakeComputer();
    const char* seeds = std::getenv("CORVALEN_FUZZ_WRITE_SEEDS");
    if (seeds != nullptr && *seeds != 0)
        WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Common::Error error;
    (void)da_read_state(text.c_str(), error);
    // The next input starts from the disks as they are: no plan, no selection, no stop request.
    da_manager().cancel = 0;
    (void)da_set_value(da::DAC_MODEL_ONLY, 0);
    da_rescan();
    return 0;
}
