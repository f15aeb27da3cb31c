// Fuzz target: the input as boot.ini in a folder in memory: every entry with its getters and
// setters, the default and the timeout saved and restored. The editor must neither read past its
// text nor leave boot.ini short, and each save must leave exactly boot.ini in the folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "products/oss/cfg/bootini_parser.h"
#include "products/oss/testing/memory_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    oss_testing::memory_dir dir;
    dir.put(u"boot.ini", std::string(reinterpret_cast<const char*>(data), size));
    dir.put(u"ntldr", "OS Loader V5.1");
    std::unique_ptr<oss::nt_boot_parser> parser(oss::open_bootini_parser(&dir));
    if (!parser)
        std::abort();  // the file is there
    (void)parser->loader_generation();
    std::unique_ptr<oss::nt_boot_iterator> it(parser->entries());
    uint32_t steps = 0;
    for (; it && it->valid() && steps < 64; it->next(), ++steps) {
        std::unique_ptr<oss::nt_boot_entry> entry(it->current());
        if (!entry)
            std::abort();  // a valid iterator always gives an entry
        uint32_t number = 0;
        (void)entry->description();
        (void)entry->location_text();
        (void)entry->system_root();
        (void)entry->boot_sector_file();
        (void)entry->is_nt_system();
        (void)entry->is_dos_path();
        if (entry->os_device_bios_disk(number))
            (void)entry->set_os_device_bios_disk(number + 1);
        if (entry->os_device_signature(number))
            (void)entry->set_os_device_signature(number ^ 0x5A5A5A5Au);
        if (entry->os_device_partition(number))
            (void)entry->set_os_device_partition(number + 10);
        if (steps == 1)
            (void)parser->save_default(entry.get());
    }
    (void)parser->save_timeout(7);
    (void)parser->restore_timeout();
    (void)parser->restore_default();
    std::unique_ptr<oss::nt_boot_entry> chosen(parser->default_entry());
    if (dir.store().files.size() != 2)
        std::abort();  // a temporary file was left beside boot.ini
    return 0;
}
