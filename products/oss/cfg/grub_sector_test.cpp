// The GRUB sector test: where "GRUB " may lie, the boot signature, case and short buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "products/oss/cfg/grub_sector.h"

namespace {
namespace CORVALEN_UNIT {

TEST(GrubSector, DetectedOnlyWithTheTextInsideTheCodeAreaAndTheSignature) {
    struct Case {
        const char* what;
        const char* text;
        size_t at;
        bool signature;
        size_t size;
        bool detected;
    };
    const Case cases[] = {
        {"first position", "GRUB ", 0x48, true, 512, true},
        {"last whole position", "GRUB ", 0x1B9, true, 512, true},
        {"below 0x48", "GRUB ", 0x47, true, 512, false},
        {"running into the partition table", "GRUB ", 0x1BA, true, 512, false},
        {"without 0xAA55", "GRUB ", 0x100, false, 512, false},
        {"lower case", "grub ", 0x100, true, 512, false},
        {"no blank after it", "GRUBX", 0x100, true, 512, false},
        {"a 4096-byte sector", "GRUB ", 0x100, true, 4096, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> sector(c.size, 0);
        std::memcpy(sector.data() + c.at, c.text, 5);
        if (c.signature) {
            sector[510] = 0x55;
            sector[511] = 0xAA;
        }
        EXPECT_EQ(oss::is_grub_sector(sector), c.detected) << c.what;
    }
    std::vector<uint8_t> shortBuffer(511, 0);
    std::memcpy(shortBuffer.data() + 0x100, "GRUB ", 5);
    EXPECT_FALSE(oss::is_grub_sector(shortBuffer));
}

}  // namespace CORVALEN_UNIT
}  // namespace
