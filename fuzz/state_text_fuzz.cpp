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
#include "disk_admin/api/da_journal.h"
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
#include "fdisk/ver2/testing/content_stand_in.h"
#include "fdisk/ver2/testing/sparse_disk.h"
#include "fuzz/sparse_image.h"
#include "products/oss/state/da_state_text.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "state_text fuzz: %s\n", what.c_str());
    std::abort();
}

// An image in memory whose writes stop the run.
class ReadOnlyImage : public Fdisk::SimpleDisk {
public:
    explicit ReadOnlyImage(std::shared_ptr<Fdisk::Testing::SparseDisk> image) : image_(image) {
        SetSectorSize(image->GetSectorSize());
        SetLastSector(image->GetLastSector());
        SetGeometry(image->GetGeometry());
    }
    Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) override {
        if (operation == kWrite)
            Fail("reading a state text wrote to an image");
        if (operation == kRereadPartitionTable)
            return Fdisk::Error();
        return image_->IoOp(operation, first, buffer, count);
    }

private:
    std::shared_ptr<Fdisk::Testing::SparseDisk> image_;
};

class MemoryProvider : public da_disk_provider {
public:
    uint32_t disk_count() override { return static_cast<uint32_t>(images.size()); }
    std::shared_ptr<Fdisk::SimpleDisk> open_disk(uint32_t number) override {
        if (number == 0 || number > images.size())
            return nullptr;
        return std::make_shared<ReadOnlyImage>(images[number - 1]);
    }
    Fdisk::Error disk_info(uint32_t number, emulated_disk_record* record) override {
        *record = emulated_disk_record();
        record->set_bios_number(static_cast<uint8_t>(0x7F + number));
        record->set_address(3, 0, number, 0);
        return Fdisk::Error();
    }
    std::vector<std::shared_ptr<Fdisk::Testing::SparseDisk>> images;
};

std::unique_ptr<MemoryProvider> pending;

void MakeComputer() {
    char folder[] = "/tmp/state_text_fuzz.XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        Fail("no temporary folder");
    const std::string base(folder);
    const std::string scripts[] = {
        "label: dos\nlabel-id: 0x1a2b3c4d\nstart=2048, size=2048, type=6, bootable\n"
        "start=4096, size=2048, type=7\nstart=6144, size=8192, type=5\n"
        "start=8192, size=2048, type=83\nstart=12288, size=2048, type=c\n",
        "label: dos\nlabel-id: 0x55667788\nstart=2048, size=4096, type=b\n"};
    pending = std::make_unique<MemoryProvider>();
    for (int i = 0; i < 2; ++i) {
        const std::string image = base + "/" + std::to_string(i) + ".img";
        const std::string script = image + ".txt";
        std::ofstream(script) << scripts[i];
        const std::string command = "truncate -s 8M " + image + " && sfdisk -q " + image + " < " +
                                    script + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            Fail("sfdisk failed");
        std::shared_ptr<Fdisk::Testing::SparseDisk> device = ReadSparseImage(image);
        if (!device)
            Fail("short image " + image);
        pending->images.push_back(device);
        std::remove(script.c_str());
        std::remove(image.c_str());
    }
    ::rmdir(folder);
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
    (void)da_set_value(61, PartitionId(1, 2));
    (void)da_set_value(87, 0x83);
    (void)da_set_value(61, PartitionId(1, 1));
    (void)da_set_value(59, 1);
    WriteSeed(folder, "type_and_hide");
    (void)da_set_value(49, DiskId(2));
    (void)da_set_value(91, 1);
    (void)da_set_value(61, PartitionId(1, 3));
    uint8_t label[64] = {'N', 'E', 'W'};
    (void)da_set_value(62, Block(label, sizeof label));
    const char16_t path[] = u"\\dir\\file";
    (void)da_set_value(55, Block(path, sizeof path));
    (void)da_set_value(75, 61);
    (void)da_set_value(74, 0);
    WriteSeed(folder, "wipe_label_text");
    (void)da_set_value(49, DiskId(2));
    (void)da_set_value(44, DiskId(1));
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
    (void)da_set_value(175, 0);
    da_rescan();
    return 0;
}
