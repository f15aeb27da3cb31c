// The two medium probes: partition entries picked from boot-record sectors that sfdisk wrote,
// and the recordable-drive answer over scripted capability masks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/cdrom.h>

#include <map>
#include <set>
#include <string>

#include "file/filesys/ext2/ext2_backup_obj.h"
#include "platform/testing/scripted_devices.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

// The index (0..3) of the entry returned, or -1 for null.
int Pick(const std::string& sector, uint8_t wantExtended) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(sector.data());
    const uint8_t* entry = FindMbrPrimaryEntry(bytes, wantExtended);
    // The table starts at byte 446 and each entry takes 16 bytes, so a pointer to byte 462 gives
    // slot 1.
    return entry == nullptr ? -1 : static_cast<int>((entry - bytes - 446) / 16);
}

// Runs the probe over tables made by a real partitioning tool, so the expected slots do not rest
// on bytes laid out by the test itself.
TEST(FindMbrPrimaryEntry, PicksFromSectorsSfdiskWrote) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    TestSupport::Sandbox box;
    struct Case {
        const char* what;
        const char* script;  // sfdisk input: start, size, type per line
        int plain;           // entry for want-extended 0
        int extended;        // entry for want-extended 1
    };
    // In the last case the second entry starts earlier on the disk, yet slot 0 is expected: table
    // order decides, not the start sector. The 0x85 case gives -1 for the extended question
    // because that type counts as ordinary.
    const Case cases[] = {
        {"extended first, linux second", "2048,4096,5\n6144,4096,83\n", 1, 0},
        {"extended 0x0F after NTFS", "2048,4096,7\n6144,8192,f\n", 0, 1},
        {"0x85 is not extended", "2048,4096,85\n", 0, -1},
        {"two data entries: the first in table order", "8192,2048,c\n2048,2048,b\n", 0, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own 16 MiB image; the largest layout ends at sector 14336, which is 7
        // MiB.
        const std::string image = box.MakeImage("d" + std::to_string(n++) + ".img", 16 << 20);
        std::string out;
        ASSERT_EQ(TestSupport::Shell(
                      TestSupport::ToolCommand("printf 'label: dos\\n" + std::string(c.script) +
                                               "' | sfdisk -q '" + image + "'") +
                          " 2>&1",
                      &out),
                  0)
            << out;
        // The boot record is the first 512 bytes, all that the probe needs.
        const std::string sector = TestSupport::ReadFile(image).substr(0, 512);
        EXPECT_EQ(Pick(sector, 0), c.plain);
        EXPECT_EQ(Pick(sector, 1), c.extended);
    }
}

TEST(FindMbrPrimaryEntry, SignatureZeroTypesAndZeroCounts) {
    std::string sector(512, '\0');
    // Fills only the two fields the probe reads: the type at byte 4 of the entry and the sector
    // count, little-endian, at bytes 12 to 15.
    const auto set = [&sector](int slot, uint8_t type, uint32_t count) {
        char* entry = sector.data() + 446 + slot * 16;
        entry[4] = static_cast<char>(type);
        for (int i = 0; i < 4; ++i) {
            entry[12 + i] = static_cast<char>(count >> (8 * i));
        }
    };
    EXPECT_EQ(Pick(sector, 0), -1);  // four empty entries
    EXPECT_EQ(Pick(sector, 1), -1);
    set(0, 0x07, 0);
    set(1, 0x0C, 100);
    // Slot 1 would already qualify, so only the absent signature can give -1 here.
    EXPECT_EQ(Pick(sector, 0), -1);  // no signature
    sector[510] = 0x55;
    sector[511] = static_cast<char>(0xAA);
    EXPECT_EQ(Pick(sector, 0), 1);  // the first entry has no sectors
    // Neither used type is an extended one, so the extended question finds nothing even with the
    // signature in place.
    EXPECT_EQ(Pick(sector, 1), -1);
}

// Capability masks answered as the request's result, by node; counts opens and closes.
class CapabilityDevices : public Platform::ScriptedDevices {
public:
    // Keys are matched against the end of the opened path, so "/dev/cdr" finds the node wherever
    // the sandbox lies.
    std::map<std::string, int> masks;  // by sandbox-resolved path; -1 refuses the request
    // Counts successful opens only, so a missing node leaves it unchanged.
    int opened = 0;
    int closed = 0;

    int Open(const char* path, int flags, mode_t mode) override {
        const int handle = ScriptedDevices::Open(path, flags, mode);
        if (handle >= 0) {
            ++opened;
            // Ioctl receives just a handle; this map leads it back to the node and so to the mask.
            paths_[handle] = path;
            // Checks on every successful open that the probe asked for read-only, non-blocking
            // access.
            EXPECT_EQ(flags & (O_ACCMODE | O_NONBLOCK), O_RDONLY | O_NONBLOCK);
        }
        return handle;
    }
    int Close(int handle) override {
        ++closed;
        // Dropped before the handle is closed, so a later open that reuses the number cannot
        // inherit the old path.
        paths_.erase(handle);
        return ScriptedDevices::Close(handle);
    }
    int Ioctl(int handle, unsigned long request, void* argument) override {
        const auto path = paths_.find(handle);
        // Only the capability request on a known handle is scripted; everything else goes to the
        // base class.
        if (request == CDROM_GET_CAPABILITY && path != paths_.end()) {
            for (const auto& [suffix, mask] : masks) {
                // The length test must come first: with a path shorter than the suffix, the
                // subtraction below would wrap around.
                if (path->second.size() >= suffix.size() &&
                    path->second.compare(path->second.size() - suffix.size(), suffix.size(),
                                         suffix) == 0) {
                    if (mask < 0) {
                        errno = EINVAL;
                    }
                    return mask;
                }
            }
            // A node without a scripted mask answers as a device that does not know the request.
            errno = ENOTTY;
            return -1;
        }
        return ScriptedDevices::Ioctl(handle, request, argument);
    }

private:
    std::map<int, std::string> paths_;
};

TEST(IsRecordableDrive, AnswersByTheCapabilityMaskAndClosesTheNode) {
    TestSupport::Sandbox box;
    TestSupport::ScopedRoot root(box.path());
    struct Case {
        const char* node;
        int mask;  // -1: the request fails
        bool recordable;
    };
    // The "dev/cdr" mask carries an unrelated bit beside the recording one, which must not disturb
    // the answer. "dev/dvdrom" can read DVDs but record nothing, and "dev/sda" refuses the
    // request.
    const Case cases[] = {
        {"dev/cdrw", CDC_CD_RW, true},  {"dev/cdr", CDC_CD_R | CDC_OPEN_TRAY, true},
        {"dev/dvdr", CDC_DVD_R, true},  {"dev/dvdram", CDC_DVD_RAM, true},
        {"dev/dvdrom", CDC_DVD, false}, {"dev/plain", 0, false},
        {"dev/sda", -1, false},
    };
    CapabilityDevices devices;
    for (const Case& c : cases) {
        // The nodes are empty ordinary files in the sandbox; they only have to open, since the
        // masks supply the answers.
        box.WriteFile(c.node, "");
        devices.masks["/" + std::string(c.node)] = c.mask;
    }
    Platform::ScopedDeviceSeam seam(devices);
    for (const Case& c : cases) {
        EXPECT_EQ(IsRecordableDrive("/" + std::string(c.node)), c.recordable) << c.node;
    }
    EXPECT_FALSE(IsRecordableDrive("/dev/missing"));
    // One open for each case; the missing node adds none.
    EXPECT_EQ(devices.opened, static_cast<int>(std::size(cases)));
    // Holds for the refused request too, so that early return must also have closed its handle.
    EXPECT_EQ(devices.closed, devices.opened);
}

}  // namespace CORVALEN_UNIT
}  // namespace
