// Fuzz target: the whole-disk copy of the Disk Clone (commands 44 and 46, rebuilt and executed)
// from a source disk whose sectors come from the input onto an in-memory target, on an emulated
// computer of the two. The input's first 32 KiB are the source's first sectors, the rest its last
// ones (where a GPT keeps its backup). Nothing may crash, write to the source, or write outside
// the target. With CORVALEN_FUZZ_WRITE_SEEDS naming a folder, the start writes there the first
// sectors of sfdisk and sgdisk layouts as seeds.
#include <unistd.h>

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

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/computer/emulated_computer.h"
#include "disk_admin/computer/local_computer_access.h"
#include "disk_admin/disk/meter_clock.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "fdisk/ver2/testing/sparse_disk.h"

namespace {

// The source is smaller than the target by 8192 sectors (4 MiB), so the whole source fits on the
// target with room to spare.
constexpr uint64_t kSourceSectors = 16384;  // 8 MiB
constexpr uint64_t kTargetSectors = 24576;  // 12 MiB
// The input is split at this offset, which is 64 sectors of 512 bytes. WriteSeeds lays out its
// files with the same split, so a seed puts its bytes back where they stood in the image.
constexpr size_t kHead = 32 * 1024;

// The abort is what makes libFuzzer report the input as a crash and keep it.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "da_disk_copy fuzz: %s\n", what.c_str());
    std::abort();
}

// True only while da_execute runs. MemoryDisk reads it at each write, so a write during start,
// rebuild or shutdown stops the run.
bool execute_writes = false;

// A disk in memory: the source refuses every write, the target takes those of an execution
// inside its range.
class MemoryDisk : public Fdisk::SimpleDisk {
public:
    // Size and geometry are taken over from the image; the range check in IoOp relies on the last
    // sector set here.
    MemoryDisk(std::shared_ptr<Fdisk::Testing::SparseDisk> image, bool writable)
        : image_(std::move(image)), writable_(writable) {
        SetSectorSize(image_->GetSectorSize());
        SetLastSector(image_->GetLastSector());
        SetGeometry(image_->GetGeometry());
    }
    Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) override {
        if (operation == kWrite) {
            if (!writable_)
                Fail("a write to the source");
            if (!execute_writes)
                Fail("a write outside an execution");
            // Testing first before subtracting keeps the unsigned difference from wrapping, and
            // count - 1 avoids the overflow of first + count. With last sector 24575, a write of 6
            // sectors at 24570 passes (5 > 5 is false) and one of 7 fails.
            if (count != 0 && (first > GetLastSector() || count - 1 > GetLastSector() - first))
                Fail("a write outside the target");
        }
        // The disk lives in memory, so there is no system view of its partitions to refresh and
        // success is enough.
        if (operation == kRereadPartitionTable)
            return Fdisk::Error();
        return image_->IoOp(operation, first, buffer, count);
    }

private:
    std::shared_ptr<Fdisk::Testing::SparseDisk> image_;
    bool writable_;
};

class MemoryProvider : public da_disk_provider {
public:
    uint32_t disk_count() override { return 2; }
    // Numbers start at 1. Each call makes a new wrapper around the shared image, so what one
    // handle writes the next one reads.
    std::shared_ptr<Fdisk::SimpleDisk> open_disk(uint32_t number) override {
        if (number == 1)
            return std::make_shared<MemoryDisk>(source, false);
        if (number == 2)
            return std::make_shared<MemoryDisk>(target, true);
        return nullptr;
    }
    Fdisk::Error disk_info(uint32_t number, emulated_disk_record* record) override {
        *record = emulated_disk_record();
        // Disk 1 becomes 0x80 and disk 2 becomes 0x81.
        record->set_bios_number(static_cast<uint8_t>(0x7F + number));
        record->set_address(3, 0, number, 0);
        return Fdisk::Error();
    }
    std::shared_ptr<Fdisk::Testing::SparseDisk> source;
    std::shared_ptr<Fdisk::Testing::SparseDisk> target;
};

// Filled anew by each run and moved into the emulated computer by the maker set in
// LLVMFuzzerInitialize, which leaves it null. It must be filled before da_init.
std::unique_ptr<MemoryProvider> pending;

// Grows by 100 ms a reading and is never reset between runs, so a timed disk measurement ends
// after a few reads however fast the memory is.
uint64_t stepping_ms = 0;
uint64_t SteppingClock() {
    return stepping_ms += 100;
}

std::shared_ptr<Fdisk::Testing::SparseDisk> Disk(uint64_t sectors) {
    return std::make_shared<Fdisk::Testing::SparseDisk>(sectors, 512, Fdisk::Geometry{63, 15, 0});
}

// Cuts the bytes into sectors; the last piece may be short. 1000 bytes become 512 in sector first
// and 488 in the next.
void PutBytes(Fdisk::Testing::SparseDisk& disk, uint64_t first, const uint8_t* data, size_t size) {
    for (size_t offset = 0; offset < size; offset += 512) {
        const size_t n = std::min<size_t>(512, size - offset);
        disk.Put(first + offset / 512, std::vector<uint8_t>(data + offset, data + offset + n));
    }
}

void WriteSeeds(const std::string& folder) {
    char temp[] = "/tmp/da_disk_copy_fuzz.XXXXXX";
    if (::mkdtemp(temp) == nullptr)
        return;
    const std::string base(temp);
    const std::string image = base + "/disk.img";
    const std::pair<const char*, std::string> layouts[] = {
        {"mbr",
         "printf 'label: dos\\n2048,4096,6,*\\n6144,,f\\n8192,2048,83\\n12288,,c\\n' | "
         "sfdisk -q " +
             image},
        {"gpt", "sgdisk -o -n 1:2048:+2M -t 1:ef00 -n 2:0:+3M -t 2:0700 " + image},
    };
    for (const auto& [name, command] : layouts) {
        // Each layout starts from a fresh file of 8 MiB, the size of the source disk.
        const std::string make = "rm -f " + image + " && truncate -s 8M " + image + " && " +
                                 command + " >/dev/null 2>&1";
        // Seeds are optional: a layout whose tool is absent or fails is skipped.
        if (std::system(make.c_str()) != 0)
            continue;
        std::ifstream in(image, std::ios::binary);
        // 33 sectors hold a GPT's backup: 32 of entries and the header in the last.
        std::vector<char> head(kHead), tail(33 * 512);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // Sector 16351, which is also where the run puts a tail of 33 sectors (16384 - 33).
        in.seekg(static_cast<std::streamoff>(kSourceSectors * 512 - tail.size()));
        in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(head.data(), static_cast<std::streamsize>(head.size()));
        out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
    // The folder must be empty before rmdir can remove it.
    std::remove(image.c_str());
    ::rmdir(temp);
}

Fdisk::Testing::ContentStandIn* content = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Static, so the pointer in content stays valid for every later run.
    static Fdisk::Testing::ContentStandIn stand_in;
    content = &stand_in;
    da_set_meter_clock(&SteppingClock);
    (void)da_set_local_computer_maker(
        [](uint32_t) -> da_computer* { return new emulated_computer(std::move(pending)); });
    const char* seeds = std::getenv("CORVALEN_FUZZ_WRITE_SEEDS");
    if (seeds != nullptr && *seeds != 0)
        WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pending = std::make_unique<MemoryProvider>();
    pending->source = Disk(kSourceSectors);
    pending->target = Disk(kTargetSectors);
    const size_t head = std::min(size, kHead);
    PutBytes(*pending->source, 0, data, head);
    if (size > head) {
        // Capped at the 16320 sectors behind the head, so the tail cannot overwrite it; input
        // beyond that is ignored.
        const size_t tail = std::min<size_t>(size - head, (kSourceSectors - kHead / 512) * 512);
        // Rounded up to whole sectors so that the tail ends in the disk's last one: 600 bytes take
        // two sectors, from 16382.
        PutBytes(*pending->source, kSourceSectors - (tail + 511) / 512, data + head, tail);
    }
    content->ClearRecords();
    da_init(kDaInitReal);
    da_computer* computer = da_local_computer();
    if (computer == nullptr || computer->first_disk() == nullptr ||
        computer->first_disk()->next_disk() == nullptr)
        Fail("no computer over the disks");
    // The first disk listed is taken as the source and the next as the target. Were they swapped,
    // the copy's first write would hit the read-only disk and stop the run.
    const uint32_t source = computer->first_disk()->serial_id();
    const uint32_t target = computer->first_disk()->next_disk()->serial_id();
    (void)da_set_value(da::DAC_SELECT_DISK, target);
    (void)da_set_value(da::DAC_COPY_DISK, source);
    (void)da_set_value(da::DAC_COPY_MBR, source);
    da_rebuild(1);
    // Opened only after the rebuild and closed before the shutdown, so that only the execution
    // itself may write.
    execute_writes = true;
    da_execute(nullptr);
    execute_writes = false;
    da_shutdown();
    return 0;
}
