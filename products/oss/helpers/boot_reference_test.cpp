/*
 * Runs resolve_boot_reference over a table of device references against a made-up computer with
 * three disks. A fake entry hands out whichever items a case gives it, and a fake disk is the
 * starting point. The partition that comes back is recognised by its start sector. A last call
 * repeats a working reference under another numbering scheme.
 */
#include "products/oss/helpers/boot_reference.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "products/oss/boot/nt_boot_entry.h"
#include "products/oss/testing/fake_workspace.h"

namespace {
namespace CORVALEN_UNIT {

using oss_testing::computer_record;
using oss_testing::fake_disk;

// The items of one device reference, in the order the case table fills them. An empty item makes
// its getter return false, as if the entry did not store it.
struct device {
    std::optional<uint32_t> bios;
    std::optional<uint32_t> signature;
    std::optional<uint64_t> offset;
    std::optional<uint32_t> partition;
};

// An entry whose two device references are given items.
class fake_entry : public oss::nt_boot_entry {
public:
    // Both references are copied, so the entry does not depend on the case it was made from. The
    // setters all refuse, since resolving only reads.
    fake_entry(device os, device app) : os_(os), app_(app) {}
    UString description() override { return u"entry"; }
    bool os_device_bios_disk(uint32_t& v) override { return get(os_.bios, v); }
    bool set_os_device_bios_disk(uint32_t) override { return false; }
    bool app_device_bios_disk(uint32_t& v) override { return get(app_.bios, v); }
    bool set_app_device_bios_disk(uint32_t) override { return false; }
    bool os_device_signature(uint32_t& v) override { return get(os_.signature, v); }
    bool set_os_device_signature(uint32_t) override { return false; }
    bool app_device_signature(uint32_t& v) override { return get(app_.signature, v); }
    bool set_app_device_signature(uint32_t) override { return false; }
    bool os_device_offset(uint64_t& v) override { return get(os_.offset, v); }
    bool set_os_device_offset(uint64_t) override { return false; }
    bool app_device_offset(uint64_t& v) override { return get(app_.offset, v); }
    bool set_app_device_offset(uint64_t) override { return false; }
    bool os_device_partition(uint32_t& v) override { return get(os_.partition, v); }
    bool set_os_device_partition(uint32_t) override { return false; }
    bool app_device_partition(uint32_t& v) override { return get(app_.partition, v); }
    bool set_app_device_partition(uint32_t) override { return false; }
    std::string location_text() override { return {}; }
    UString system_root() override { return {}; }
    UString boot_sector_file() override { return {}; }
    bool is_nt_system() override { return true; }
    bool is_legacy_loader() override { return false; }
    bool is_dos_path() override { return false; }

private:
    // Leaves out unchanged when the item is absent.
    template <typename T>
    static bool get(const std::optional<T>& item, T& out) {
        if (item)
            out = *item;
        return item.has_value();
    }
    device os_;
    device app_;
};

// Partition numbers in scheme 0 as the records hold them; scheme 1 has none.
const computer_record kComputer = {{
    {0x80, 0xAAAA0001, {{63, 1000, 1, 0, 0}, {2048, 4096, 2, 0, 0}}},
    {0x81, 0xAAAA0002, {{63, 5000, 1, 0, 0}, {8192, 4096, 2, 0, 0}}},
    {0x82, 0xAAAA0003, {{(1ull << 32) + 63, 5000, 1, 0, 0}}},
}};

TEST(ResolveBootReference, DiskBySignatureOrBiosNumberAndPartitionByStartOrNumber) {
    struct Case {
        const char* what;
        device os;
        device app;
        int reference;
        size_t startDisk;
        // Signed so that -1 can mean that no partition is expected.
        int64_t start;  // -1: none
    };
    // Start 63 occurs on two disks, so the cases that find a partition expect 8192, 2048 or 2^32 +
    // 63, each found on one disk only; the right start therefore proves the right disk too. In the
    // second case BIOS number 0x82 would lead to a disk without partition 2, while the signature
    // leads to 2048. In the 2^32 case number 9 does not exist, and a start cut to 32 bits would be
    // 63, which that disk lacks. In the last case the OS reference would give 63.
    const std::vector<Case> cases = {
        {"signature and number", {0x80, 0xAAAA0002, {}, 2}, {}, oss::kOsDevice, 0, 8192},
        {"signature wins over BIOS number", {0x82, 0xAAAA0001, {}, 2}, {}, oss::kOsDevice, 1, 2048},
        {"unknown signature", {0x80, 0xBBBB0000, {}, 1}, {}, oss::kOsDevice, 0, -1},
        {"0x80 is the starting disk", {0x80, {}, {}, 2}, {}, oss::kOsDevice, 1, 8192},
        {"another BIOS number", {0x82, {}, {}, 1}, {}, oss::kOsDevice, 0, (1ll << 32) + 63},
        {"unknown BIOS number", {0x85, {}, {}, 1}, {}, oss::kOsDevice, 0, -1},
        {"start sector past 2^32",
         {{}, 0xAAAA0003, (1ull << 32) + 63, 9},
         {},
         oss::kOsDevice,
         0,
         (1ll << 32) + 63},
        {"start sector wins over number", {{}, 0xAAAA0001, 2048, 1}, {}, oss::kOsDevice, 1, 2048},
        {"start sector of no partition", {{}, 0xAAAA0001, 2049, {}}, {}, oss::kOsDevice, 1, -1},
        {"number of no partition", {{}, 0xAAAA0001, {}, 7}, {}, oss::kOsDevice, 1, -1},
        {"no partition item", {{}, 0xAAAA0001, {}, {}}, {}, oss::kOsDevice, 1, -1},
        {"application device",
         {{}, 0xAAAA0001, {}, 1},
         {0x81, {}, {}, 2},
         oss::kAppDevice,
         0,
         8192},
    };
    for (const Case& c : cases) {
        fake_entry entry(c.os, c.app);
        // Built anew for each case, since the starting disk varies: it matters wherever a case has
        // BIOS number 0x80 and no signature.
        fake_disk start(kComputer.disks[c.startDisk], kComputer);
        std::unique_ptr<oss::partition_info> p =
            oss::resolve_boot_reference(entry, c.reference, start, 0);
        if (c.start < 0) {
            EXPECT_EQ(p, nullptr) << c.what;
        } else {
            ASSERT_NE(p, nullptr) << c.what;
            EXPECT_EQ(p->start(), static_cast<uint64_t>(c.start)) << c.what;
        }
    }
    // The numbering scheme is passed through: scheme 1 numbers nothing here.
    fake_entry entry({{}, 0xAAAA0001, {}, 1}, {});
    fake_disk start(kComputer.disks[0], kComputer);
    EXPECT_EQ(oss::resolve_boot_reference(entry, oss::kOsDevice, start, 1), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
