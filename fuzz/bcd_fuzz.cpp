// Fuzz target: the input as Boot\BCD beside bootmgr in a folder in memory. A first session only
// reads (every entry, its devices and texts, the default): the store must come out byte for byte
// as it went in. A second session runs every setter on every entry and saves and restores the
// default and the timeout; the hive written back must open again. A damaged store never
// crashes, hangs or overruns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "products/oss/cfg/vista_bmgr_parser.h"
#include "products/oss/testing/memory_dir.h"

namespace {

constexpr uint32_t kEntries = 64;

std::unique_ptr<oss::nt_boot_parser> open(oss_testing::memory_dir& dir) {
    std::unique_ptr<oss::nt_boot_parser> parser(oss::open_vista_bmgr_parser(&dir));
    if (!parser)
        std::abort();  // bootmgr and Boot\BCD are there
    return parser;
}

void read_entry(oss::nt_boot_entry& entry) {
    uint32_t number = 0;
    uint64_t sector = 0;
    (void)entry.description();
    (void)entry.location_text();
    (void)entry.system_root();
    (void)entry.boot_sector_file();
    (void)entry.is_nt_system();
    (void)entry.is_legacy_loader();
    (void)entry.is_dos_path();
    (void)entry.os_device_bios_disk(number);
    (void)entry.app_device_bios_disk(number);
    (void)entry.os_device_signature(number);
    (void)entry.app_device_signature(number);
    (void)entry.os_device_offset(sector);
    (void)entry.app_device_offset(sector);
    (void)entry.os_device_partition(number);
    (void)entry.app_device_partition(number);
}

void edit_entry(oss::nt_boot_entry& entry) {
    uint32_t number = 0;
    uint64_t sector = 0;
    if (entry.os_device_signature(number))
        (void)entry.set_os_device_signature(number ^ 0x5A5A5A5Au);
    (void)entry.set_app_device_signature(0x0BADF00D);
    if (entry.os_device_offset(sector))
        (void)entry.set_os_device_offset(sector + 2048);
    (void)entry.set_app_device_offset(63);
    if (entry.app_device_partition(number))
        (void)entry.set_app_device_partition(number + 1);
    (void)entry.set_os_device_partition(3);
    (void)entry.set_os_device_bios_disk(0x81);
    (void)entry.set_app_device_bios_disk(0x80);
    read_entry(entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    oss_testing::memory_dir dir;
    dir.put(u"bootmgr", "BOOTMGR");
    dir.put(u"Boot\\BCD", input);
    {
        std::unique_ptr<oss::nt_boot_parser> parser = open(dir);
        (void)parser->loader_generation();
        std::unique_ptr<oss::nt_boot_iterator> it(parser->entries());
        for (uint32_t n = 0; it && it->valid() && n < kEntries; it->next(), ++n) {
            std::unique_ptr<oss::nt_boot_entry> entry(it->current());
            if (entry)
                read_entry(*entry);
        }
        it.reset();
        std::unique_ptr<oss::nt_boot_entry> chosen(parser->default_entry());
    }
    if (dir.get(u"Boot\\BCD") != input)
        std::abort();  // a session that only read rewrote the store
    {
        std::unique_ptr<oss::nt_boot_parser> parser = open(dir);
        std::unique_ptr<oss::nt_boot_iterator> it(parser->entries());
        for (uint32_t n = 0; it && it->valid() && n < kEntries; it->next(), ++n) {
            std::unique_ptr<oss::nt_boot_entry> entry(it->current());
            if (!entry)
                continue;
            edit_entry(*entry);
            if (n == 1)
                (void)parser->save_default(entry.get());
        }
        it.reset();
        (void)parser->save_timeout(7);
        (void)parser->restore_timeout();
        (void)parser->restore_default();
        (void)parser->set_timeout(3);
    }
    // What was written is read again.
    std::unique_ptr<oss::nt_boot_parser> again = open(dir);
    std::unique_ptr<oss::nt_boot_iterator> it(again->entries());
    for (uint32_t n = 0; it && it->valid() && n < kEntries; it->next(), ++n) {
        std::unique_ptr<oss::nt_boot_entry> entry(it->current());
        if (entry)
            read_entry(*entry);
    }
    return 0;
}
